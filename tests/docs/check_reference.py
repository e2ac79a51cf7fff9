#!/usr/bin/python3
"""Checks that the reference documentation follows the programs: every option a program's --help
lists is in its manual page's OPTIONS and in its README; every console.ini key the code reads is in
the manual page's FILES (under its section), in the README's console.ini table and in the key table
of the operator manual; every file of the data directory the code names is in the manual page's
FILES. Each thing missing is named.

    check_reference.py SOURCE_ROOT NAME=PROGRAM...

NAME is dispatch-console or switch-sim; PROGRAM the built program, run with --help.
"""
import os
import pathlib
import re
import subprocess
import sys
import tempfile

# Where each program's options are described besides its manual page (packaging/NAME.1): a file
# and the heading of the part of it that does.
README_PARTS = {
    "dispatch-console": ("README.md", "## The program"),
    "switch-sim": ("tools/sim/README.md", "## Options"),
}
# The tables of console.ini keys: (file, heading).
KEY_TABLES = [("README.md", "### console.ini (in the data directory)"),
              ("docs/manual/index.md", "### 7.3 console.ini keys")]
# The manual page whose FILES names the keys and the files of the data directory.
KEY_PAGE = "packaging/dispatch-console.1"

# A string the code writes as QStringLiteral("..."), QLatin1String("...") and the like.
LITERAL = re.compile(r'\b(?:QStringLiteral|QLatin1String|QLatin1StringView)\(\s*"((?:[^"\\]|\\.)*)"\s*\)')
# A key as QSettings takes it: "section/name", "serial/port%1" for port1, port2, ...
KEY = re.compile(r"^([a-z][A-Za-z]*)/([A-Za-z][A-Za-z0-9]*)(%1)?$")
# "image/png" and the like are media types, never keys.
MEDIA_TYPES = {"application", "audio", "font", "image", "message", "model", "multipart", "text",
               "video"}
# A file the console keeps in its data directory.
DATA_FILE = re.compile(r"^[A-Za-z_]+\.(?:dat|bak|pending|ini|db|jsonl)$")
# An option line of --help: two spaces, then the option's names ("-h, --help", "--data-dir DIR",
# "--device <PATH>"), then its description after two spaces or more.
HELP_LINE = re.compile(r"^ {1,4}(-[^ ].*?)(?: {2,}|$)")


def help_options(program):
    """The long options of the program's --help, run with a scratch home and no display."""
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home, QT_QPA_PLATFORM="offscreen",
                   XDG_DATA_HOME=os.path.join(home, ".local/share"))
        result = subprocess.run([program, "--help"], env=env, capture_output=True, text=True,
                                timeout=60, check=False)
    if result.returncode != 0:
        raise RuntimeError(f"{program} --help exited with {result.returncode}: {result.stderr}")
    options = []
    for line in result.stdout.splitlines():
        m = HELP_LINE.match(line)
        if not m:
            continue
        for name in m.group(1).split(","):
            word = name.strip().split(" ")[0].split("=")[0]
            if word.startswith("--") and word not in options:
                options.append(word)
    return options


def code_keys_and_files(root):
    """({(section, key)}, {file name}) of the literals in the sources under src/."""
    keys, files = set(), set()
    for path in sorted((root / "src").rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        for literal in LITERAL.findall(path.read_text(encoding="utf-8")):
            m = KEY.match(literal)
            if m and m.group(1) not in MEDIA_TYPES:
                keys.add((m.group(1), m.group(2) + (m.group(3) or "")))
            elif DATA_FILE.match(literal):
                files.add(literal)
    return keys, files


def roff_text(text):
    """A manual page's sections as plain text: {"OPTIONS": "...", ...}."""
    sections, current = {}, None
    for line in text.splitlines():
        if line.startswith(".SH"):
            current = line[3:].strip().strip('"')
            sections[current] = ""
            continue
        if line.startswith(('.\\"', "'\\\"")):
            continue
        if line.startswith("."):
            # A macro: its arguments are text ("B \-\-help" and ".BR a b" alike).
            parts = line.split(None, 1)
            line = parts[1] if len(parts) > 1 else ""
            line = line.replace('"', "")
        line = re.sub(r"\\f[BIRP]|\\f\(..|\\&|\\e", "", line).replace("\\-", "-")
        if current:
            sections[current] += line + "\n"
    return sections


def markdown_part(text, heading):
    """The lines under a heading, up to the next heading of the same or a higher level; None when
    the heading is not there."""
    level = len(heading) - len(heading.lstrip("#"))
    lines, inside = [], False
    for line in text.splitlines():
        if line.strip() == heading:
            inside = True
            continue
        if inside and re.match(r"^#{1,%d} " % level, line):
            break
        if inside:
            lines.append(line)
    return "\n".join(lines) if inside else None


def names_option(text, option):
    return re.search(r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", text) is not None


def key_pattern(key):
    """"port%1" stands for port1, port2, ...; any other key for itself."""
    if key.endswith("%1"):
        return re.escape(key[:-2]) + r"\d+"
    return re.escape(key)


def table_keys(part):
    """{(section, key-as-written)} of the rows of the Markdown tables in part."""
    rows = set()
    for line in part.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) < 2:
            continue
        section = re.fullmatch(r"`\[([a-z][A-Za-z]*)\]`", cells[0])
        if section:
            for key in re.findall(r"`([^`]+)`", cells[1]):
                rows.add((section.group(1), key))
    return rows


def man_sections_text(files_text):
    """{section: text} of FILES: what follows each "[section]" up to the next one."""
    chunks = {}
    marks = list(re.finditer(r"\[([a-z][A-Za-z]*)\]", files_text))
    for i, mark in enumerate(marks):
        end = marks[i + 1].start() if i + 1 < len(marks) else len(files_text)
        chunks[mark.group(1)] = chunks.get(mark.group(1), "") + files_text[mark.end():end] + "\n"
    return chunks


def check(root, programs):
    """programs: {name: list of the long options of its --help}. The problems found, each a line."""
    problems = []
    for name, options in programs.items():
        page_path = root / "packaging" / f"{name}.1"
        page = roff_text(page_path.read_text(encoding="utf-8"))
        page_options = page.get("OPTIONS")
        readme_file, heading = README_PARTS[name]
        readme = markdown_part((root / readme_file).read_text(encoding="utf-8"), heading)
        if page_options is None:
            problems.append(f"packaging/{name}.1 has no OPTIONS section")
        if readme is None:
            problems.append(f"{readme_file} has no part '{heading}'")
        if not options:
            problems.append(f"{name} --help lists no options")
        for option in options:
            if page_options is not None and not names_option(page_options, option):
                problems.append(f"option {option} of {name} --help is not in packaging/{name}.1 OPTIONS")
            if readme is not None and not names_option(readme, option):
                problems.append(f"option {option} of {name} --help is not in {readme_file} '{heading}'")

    keys, files = code_keys_and_files(root)
    if not keys:
        problems.append("no console.ini keys found under src/")
    page = roff_text((root / KEY_PAGE).read_text(encoding="utf-8"))
    files_text = page.get("FILES")
    if files_text is None:
        problems.append(f"{KEY_PAGE} has no FILES section")
        files_text = ""
    chunks = man_sections_text(files_text)
    for section, key in sorted(keys):
        pattern = re.compile(r"(?<![\w-])" + key_pattern(key) + r"(?![\w-])")
        if not pattern.search(chunks.get(section, "")):
            problems.append(f"key [{section}] {key} is not in {KEY_PAGE} FILES")
    for table_file, heading in KEY_TABLES:
        part = markdown_part((root / table_file).read_text(encoding="utf-8"), heading)
        if part is None:
            problems.append(f"{table_file} has no part '{heading}'")
            continue
        rows = table_keys(part)
        for section, key in sorted(keys):
            pattern = re.compile(key_pattern(key))
            if not any(s == section and pattern.fullmatch(k) for s, k in rows):
                problems.append(f"key [{section}] {key} is not in the table of {table_file} '{heading}'")
    for name in sorted(files):
        if not names_option(files_text, name):
            problems.append(f"data file {name} is not in {KEY_PAGE} FILES")
    return problems


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    root = pathlib.Path(sys.argv[1])
    programs = {}
    for argument in sys.argv[2:]:
        name, _, program = argument.partition("=")
        if name not in README_PARTS or not program:
            sys.exit(f"not NAME=PROGRAM with NAME one of {', '.join(README_PARTS)}: {argument}")
        programs[name] = help_options(program)
    problems = check(root, programs)
    for problem in problems:
        print("FAIL", problem)
    if problems:
        sys.exit(1)
    for name, options in programs.items():
        print(f"ok   {name}: {' '.join(options)}")
    print("ok   console.ini keys and data files in the manual page, the README and the manual")


if __name__ == "__main__":
    main()
