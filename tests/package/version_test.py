#!/usr/bin/python3
"""The build's version from real checkouts made here: a release, builds after it, changes not
committed, a new release, a tarball (also unpacked inside another checkout), shallow clones and no
git; Debian orders the versions as an upgrade should go; the version files change only with the
version; the manual pages and the changelog get the version of the build.

    version_test.py SOURCE_ROOT
"""
import email.utils
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2])
VERSION_SCRIPT = ROOT / "cmake/version.cmake"
PACKAGING_SCRIPT = ROOT / "packaging/versioned_files.cmake"
GIT = shutil.which("git")
PROJECT_LINE = "project(DispatchConsole VERSION {} LANGUAGES CXX)\n"

failures = 0


def expect(what, condition, detail=""):
    global failures
    if condition:
        print(f"ok   {what}")
    else:
        failures += 1
        print(f"FAIL {what} {detail}")


def git(repo, *args):
    env = dict(os.environ, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@example.org",
               GIT_COMMITTER_NAME="t", GIT_COMMITTER_EMAIL="t@example.org",
               GIT_AUTHOR_DATE="2027-01-05T10:00:00+00:00", GIT_COMMITTER_DATE="2027-01-05T10:00:00+00:00")
    return subprocess.run([GIT, "-C", str(repo), *args], check=True, capture_output=True, text=True,
                          env=env).stdout.strip()


def commit(repo, name, text, message="change"):
    (repo / name).write_text(text, encoding="utf-8")
    git(repo, "add", name)
    git(repo, "commit", "-q", "-m", message)
    return git(repo, "rev-parse", "--short=7", "HEAD")


def version_of(source, out, release="8.0.0", git_executable=None):
    """Runs the version script; (version, note, the console_version.cmake variables)."""
    subprocess.run(["cmake", f"-DSOURCE_DIR={source}", f"-DOUTPUT_DIR={out}", f"-DRELEASE={release}",
                    f"-DGIT_EXECUTABLE={GIT if git_executable is None else git_executable}",
                    "-P", str(VERSION_SCRIPT)], check=True, capture_output=True, text=True)
    values = {}
    for line in (pathlib.Path(out) / "console_version.cmake").read_text(encoding="utf-8").splitlines():
        if line.startswith("set("):
            name, _, value = line[4:-1].partition(" ")
            values[name] = value.strip('"')
    version = (pathlib.Path(out) / "version.txt").read_text(encoding="utf-8").strip()
    header = (pathlib.Path(out) / "console_version.h").read_text(encoding="utf-8")
    if f'#define CONSOLE_VERSION "{version}"' not in header or values["CONSOLE_VERSION"] != version:
        raise AssertionError(f"the version files disagree: {version}, {values}, {header}")
    return version, values["CONSOLE_VERSION_NOTE"], values


def sorts_before(a, b):
    return subprocess.run(["dpkg", "--compare-versions", a, "lt", b]).returncode == 0


def main():
    if GIT is None or shutil.which("cmake") is None or shutil.which("dpkg") is None:
        print("SKIP: git, cmake or dpkg missing")
        sys.exit(77)
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        repo = tmp / "repo"
        repo.mkdir()
        git(repo, "init", "-q", "-b", "main")
        commit(repo, "README", "before the first release\n")
        release_hash = commit(repo, "CMakeLists.txt", PROJECT_LINE.format("8.0.0"), "release 8.0.0")
        out = tmp / "out"
        seen = []

        v, note, _ = version_of(repo, out)
        expect("the release commit is the release number", v == "8.0.0" and note == "", f"{v} {note}")
        seen.append(v)

        commit(repo, "a.txt", "1\n")
        # A change of CMakeLists.txt beside the project line is no release.
        h2 = commit(repo, "CMakeLists.txt", PROJECT_LINE.format("8.0.0") + "add_subdirectory(src)\n")
        v, note, values = version_of(repo, out)
        expect("two commits later: the count and the commit", v == f"8.0.0+2.g{h2}" and note == "", v)
        expect("the commit's date goes with it", values["CONSOLE_COMMIT_DATE"] == "2027-01-05"
               and values["CONSOLE_COMMIT_DATE_RFC2822"].endswith("Jan 2027 10:00:00 +0000"), str(values))
        seen.append(v)

        stamp = (out / "console_version.h").stat().st_mtime_ns
        (repo / "untracked.txt").write_text("not in the repository\n")
        v, _, _ = version_of(repo, out)
        expect("an untracked file leaves the version clean", v == f"8.0.0+2.g{h2}", v)
        expect("an unchanged version leaves the header untouched",
               (out / "console_version.h").stat().st_mtime_ns == stamp)

        (repo / "a.txt").write_text("2\n")
        v, _, _ = version_of(repo, out)
        expect("a change not committed is marked", v == f"8.0.0+2.g{h2}.dirty", v)
        expect("a changed version rewrites the header",
               f'"{v}"' in (out / "console_version.h").read_text())
        seen.append(v)
        git(repo, "checkout", "-q", "--", "a.txt")

        h3 = commit(repo, "b.txt", "3\n")
        v, _, _ = version_of(repo, out)
        expect("the next commit counts one more", v == f"8.0.0+3.g{h3}", v)
        seen.append(v)

        commit(repo, "CMakeLists.txt", PROJECT_LINE.format("8.1.0") + "add_subdirectory(src)\n",
               "release 8.1.0")
        v, _, _ = version_of(repo, out, release="8.1.0")
        expect("a new release is its number", v == "8.1.0", v)
        seen.append(v)
        h5 = commit(repo, "c.txt", "5\n")
        v, _, _ = version_of(repo, out, release="8.1.0")
        expect("and counts from there", v == f"8.1.0+1.g{h5}", v)
        seen.append(v)

        # A tarball: the files without .git, also when unpacked inside another checkout.
        tarball = tmp / "tarball"
        shutil.copytree(repo, tarball, ignore=shutil.ignore_patterns(".git"))
        v, note, _ = version_of(tarball, tmp / "out-tar", release="8.1.0")
        expect("a tree without .git is the release and unknown", v == "8.1.0+~unknown", v)
        expect("and says why", "history" in note, note)
        inner = repo / "vendor" / "console"
        shutil.copytree(tarball, inner)
        v, _, _ = version_of(inner, tmp / "out-inner", release="8.1.0")
        expect("a tarball inside another checkout does not take its history", v == "8.1.0+~unknown", v)
        shutil.rmtree(repo / "vendor")
        v, note, _ = version_of(repo, tmp / "out-nogit", release="8.1.0", git_executable="")
        expect("no git: unknown, and says why", v == "8.1.0+~unknown" and "git" in note, f"{v} {note}")

        # Shallow clones: one that ends after the release cannot count; one that holds it can.
        shallow = tmp / "shallow"
        subprocess.run([GIT, "clone", "-q", "--depth", "1", f"file://{repo}", str(shallow)], check=True)
        v, note, _ = version_of(shallow, tmp / "out-shallow", release="8.1.0")
        expect("a shallow clone after the release: unknown count, known commit",
               v == f"8.1.0+~unknown.g{h5}" and "shallow" in note, f"{v} {note}")
        deeper = tmp / "deeper"
        subprocess.run([GIT, "clone", "-q", "--depth", "3", f"file://{repo}", str(deeper)], check=True)
        v, _, _ = version_of(deeper, tmp / "out-deeper", release="8.1.0")
        expect("a shallow clone that holds the release counts", v == f"8.1.0+1.g{h5}", v)

        # A full clone (what CI builds) agrees with the checkout it came from.
        clone = tmp / "clone"
        subprocess.run([GIT, "clone", "-q", f"file://{repo}", str(clone)], check=True)
        v, _, _ = version_of(clone, tmp / "out-clone", release="8.1.0")
        expect("a fresh clone has the checkout's version", v == f"8.1.0+1.g{h5}", v)

        # The order an upgrade takes: 8.0.0, an unknown build after it, the counted builds, 8.1.0, ...
        order = [seen[0], "8.0.0+~unknown", f"8.0.0+~unknown.g{h3}", *seen[1:]]
        for a, b in zip(order, order[1:]):
            expect(f"dpkg sorts {a} before {b}", sorts_before(a, b))
        expect("a hundred commits sort after nine", sorts_before("8.0.0+9.gfffffff", "8.0.0+100.g0000000"))

        check_packaging_files(tmp, release_hash)
    sys.exit(1 if failures else 0)


def check_packaging_files(tmp, release_hash):
    """The manual pages and the changelog from the version of a counted build, a release and an
    unknown build; each changelog as Debian wants it: the build's entry on top, dated after the
    release's, lines within 80 columns."""
    source = tmp / "packaging"
    source.mkdir()
    for page in ("dispatch-console.1", "switch-sim.1"):
        shutil.copy(ROOT / "packaging" / page, source / page)
    shutil.copy(ROOT / "packaging/changelog", source / "changelog")
    release_version, release_date = entries(source / "changelog")[0]

    def make(what, values, env=None):
        version_file = tmp / "console_version.cmake"
        version_file.write_text("".join(f'set({k} "{v}")\n' for k, v in values.items()))
        out = tmp / "packaging-out"
        shutil.rmtree(out, ignore_errors=True)
        subprocess.run(["cmake", f"-DVERSION_FILE={version_file}", f"-DSOURCE_DIR={source}",
                        f"-DOUTPUT_DIR={out}", "-P", str(PACKAGING_SCRIPT)], check=True,
                       capture_output=True, text=True, env=dict(os.environ, **(env or {})))
        found = entries(out / "changelog")
        long_lines = [line for line in (out / "changelog").read_text().splitlines()
                      if line.startswith("  ") and len(line) > 80]
        expect(f"{what}: no changelog line over 80 columns", not long_lines, str(long_lines))
        if values["CONSOLE_VERSION"] != release_version:
            expect(f"{what}: the build's entry on top, dated after the release's",
                   found[0][0] == values["CONSOLE_VERSION"] and found[1] == (release_version, release_date)
                   and found[0][1] > release_date, str(found))
        return out, found

    def header(out, page="dispatch-console.1"):
        return (out / page).read_text(encoding="utf-8").splitlines()[0]

    base = {"CONSOLE_RELEASE": release_version, "CONSOLE_VERSION_NOTE": ""}
    counted = f"{release_version}+3.gabc1234"
    for dirty in ("", ".dirty"):
        out, found = make(f"a counted build{dirty}",
                          {**base, "CONSOLE_VERSION": counted + dirty, "CONSOLE_COMMITS": "3",
                           "CONSOLE_COMMIT": "abc1234", "CONSOLE_COMMIT_DATE": "2027-01-05",
                           "CONSOLE_COMMIT_DATE_RFC2822": "Tue, 5 Jan 2027 10:00:00 +0000"})
        expect(f"a counted build{dirty}'s entry has its commit's date",
               found[0][1] == email.utils.parsedate_to_datetime("Tue, 5 Jan 2027 10:00:00 +0000"), str(found))
    for page in ("dispatch-console.1", "switch-sim.1"):
        expect(f"{page} names the build's version and its commit's date",
               header(out, page).startswith(".TH ") and f' "2027-01-05" ' in header(out, page)
               and f' {counted}.dirty" ' in header(out, page), header(out, page))

    out, _ = make("a release", {**base, "CONSOLE_VERSION": release_version, "CONSOLE_COMMITS": "0",
                                "CONSOLE_COMMIT": release_hash, "CONSOLE_COMMIT_DATE": "2027-01-05",
                                "CONSOLE_COMMIT_DATE_RFC2822": "Tue, 5 Jan 2027 10:00:00 +0000"})
    expect("a release's changelog is the hand-written one",
           (out / "changelog").read_text() == (source / "changelog").read_text())

    # Without a commit the files are dated when made, or at SOURCE_DATE_EPOCH (2027-03-04 05:06:07).
    out, found = make("an unknown build",
                      {**base, "CONSOLE_VERSION": f"{release_version}+~unknown", "CONSOLE_COMMITS": "",
                       "CONSOLE_COMMIT": "", "CONSOLE_COMMIT_DATE": "", "CONSOLE_COMMIT_DATE_RFC2822": "",
                       "CONSOLE_VERSION_NOTE":
                           "built without the repository's history: git finds no checkout of the source tree"},
                      env={"SOURCE_DATE_EPOCH": "1804136767"})
    expect("an unknown build's entry is dated at SOURCE_DATE_EPOCH",
           found[0][1] == email.utils.parsedate_to_datetime("Thu, 4 Mar 2027 05:06:07 +0000"), str(found))
    expect("and so is its manual page", ' "2027-03-04" ' in header(out), header(out))


def entries(changelog):
    """[(version, date)] of a Debian changelog's entries, newest first."""
    text = subprocess.run(["dpkg-parsechangelog", "-l", str(changelog), "--format", "rfc822", "--all"],
                          check=True, capture_output=True, text=True).stdout
    versions = [line.split(": ", 1)[1] for line in text.splitlines() if line.startswith("Version: ")]
    dates = [email.utils.parsedate_to_datetime(line.split(": ", 1)[1])
             for line in text.splitlines() if line.startswith("Date: ")]
    return list(zip(versions, dates))


if __name__ == "__main__":
    main()
