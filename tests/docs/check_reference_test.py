#!/usr/bin/python3
"""The reference checker catches what it is there for: an option of --help left out of a manual
page or README, a key the code reads left out of a table or of the manual page (or put under the
wrong section), a data file left out of FILES; and it takes neither a media type for a key nor a
longer option for a shorter one."""
import os
import pathlib
import stat
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import check_reference  # noqa: E402

SOURCE = '''
const QString kFile = QStringLiteral("journal.db");
QString device(int n) { return ini.value(QStringLiteral("serial/port%1").arg(n)).toString(); }
QString days() { return iniText(path, QStringLiteral("journal/keepDays")); }
const QString kType = QStringLiteral("image/png");  // a media type, no key
'''

CONSOLE_PAGE = r'''.TH DISPATCH-CONSOLE 1 "@CONSOLE_DATE@" "dispatch-console @CONSOLE_VERSION@"
.SH OPTIONS
.TP
.BI \-\-data\-dir " DIR"
Keep the data in DIR.
.TP
.BR \-h ", " \-\-help
Show the usage.
.SH FILES
.TP
.I console.ini
.B [serial]
port1 .. port8: devices.
.B [journal]
keepDays.
.TP
.I journal.db
The journal.
.SH SEE ALSO
'''

SIM_PAGE = r'''.TH SWITCH-SIM 1
.SH OPTIONS
.TP
.BI \-\-link\-dir " DIR"
Links.
.SH SEE ALSO
'''

README = '''# Console

## The program

    dispatch-console [--data-dir DIR] | --help

### console.ini (in the data directory)

| Section | Key | Meaning |
|---|---|---|
| `[serial]` | `port1` .. `port8` | devices |
| `[journal]` | `keepDays` | days kept |

## Next
'''

SIM_README = '''# switch-sim

## Options

| Option | Meaning |
|---|---|
| `--link-dir DIR` | links |
'''

MANUAL = '''# Manual

### 7.3 console.ini keys

| Section | Key | Meaning |
|---|---|---|
| `[serial]` | `port1` … `port8` | devices |
| `[journal]` | `keepDays` | days kept |

### 7.4 Next
'''

PROGRAMS = {"dispatch-console": ["--data-dir", "--help"], "switch-sim": ["--link-dir"]}


def run(programs=PROGRAMS, source=SOURCE, console_page=CONSOLE_PAGE, sim_page=SIM_PAGE,
        readme=README, sim_readme=SIM_README, manual=MANUAL):
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        files = {"src/store/settings.cpp": source, "packaging/dispatch-console.1": console_page,
                 "packaging/switch-sim.1": sim_page, "README.md": readme,
                 "tools/sim/README.md": sim_readme, "docs/manual/index.md": manual}
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text, encoding="utf-8")
        return check_reference.check(root, programs)


CASES = [
    ("documentation that follows the programs passes", {}, []),
    ("an option left out of the manual page",
     {"programs": {"dispatch-console": ["--data-dir", "--help", "--check"], "switch-sim": ["--link-dir"]},
      "readme": README.replace("| --help", "| --help | --check")},
     ["option --check of dispatch-console --help is not in packaging/dispatch-console.1 OPTIONS"]),
    ("an option left out of the README",
     {"programs": {"dispatch-console": ["--data-dir", "--help"], "switch-sim": ["--link-dir", "--mode"]},
      "sim_page": SIM_PAGE.replace(".SH SEE ALSO", ".TP\n.BI \\-\\-mode \" NAME\"\nMode.\n.SH SEE ALSO")},
     ["option --mode of switch-sim --help is not in tools/sim/README.md '## Options'"]),
    ("a longer option does not stand for a shorter one",
     {"programs": {"dispatch-console": ["--data-dir", "--help"], "switch-sim": ["--link"]}},
     ["option --link of switch-sim --help is not in packaging/switch-sim.1 OPTIONS",
      "option --link of switch-sim --help is not in tools/sim/README.md '## Options'"]),
    ("a key read by the code left out everywhere",
     {"source": SOURCE + 'int wait() { return value(QStringLiteral("attention/waitSeconds")).toInt(); }\n'},
     ["key [attention] waitSeconds is not in packaging/dispatch-console.1 FILES",
      "key [attention] waitSeconds is not in the table of README.md '### console.ini (in the data directory)'",
      "key [attention] waitSeconds is not in the table of docs/manual/index.md '### 7.3 console.ini keys'"]),
    ("a key under the wrong section of the manual page",
     {"console_page": CONSOLE_PAGE.replace(".B [serial]\nport1 .. port8: devices.\n.B [journal]\nkeepDays.",
                                           ".B [journal]\nport1 .. port8.\n.B [serial]\nkeepDays.")},
     ["key [journal] keepDays is not in packaging/dispatch-console.1 FILES",
      "key [serial] port%1 is not in packaging/dispatch-console.1 FILES"]),
    ("a key left out of the manual's table only",
     {"manual": MANUAL.replace("| `[journal]` | `keepDays` | days kept |\n", "")},
     ["key [journal] keepDays is not in the table of docs/manual/index.md '### 7.3 console.ini keys'"]),
    ("a key outside the table does not count",
     {"readme": README.replace("| `[journal]` | `keepDays` | days kept |\n", "") + "`[journal]` `keepDays`\n"},
     ["key [journal] keepDays is not in the table of README.md '### console.ini (in the data directory)'"]),
    ("a data file left out of FILES",
     {"source": SOURCE + 'const QString kPending = QStringLiteral("journal.pending");\n'},
     ["data file journal.pending is not in packaging/dispatch-console.1 FILES"]),
    ("a missing key table is named",
     {"manual": "# Manual\n"},
     ["docs/manual/index.md has no part '### 7.3 console.ini keys'"]),
]


def fake_program(directory, help_text):
    program = pathlib.Path(directory) / "program"
    program.write_text("#!/bin/sh\ncat <<'EOF'\n" + help_text + "EOF\n", encoding="utf-8")
    program.chmod(program.stat().st_mode | stat.S_IXUSR)
    return str(program)


def help_cases():
    """The options read from --help texts as the two programs print them."""
    console_help = ("usage: dispatch-console [--data-dir DIR]\n"
                    "       dispatch-console --help | --version\n\n"
                    "  --data-dir DIR              where the files live\n"
                    "                              (default: -- not an option --)\n"
                    "  -h, --help                  show this text\n"
                    "  -v, --version               show the version (8.0.0)\n")
    qt_help = ("Usage: switch-sim [options]\nPlays the switch.\n"
               "  console-side: /dev/pts/N\n  send HEX...    send these bytes\n\n"
               "Options:\n  -h, --help                  Displays help on commandline options.\n"
               "  --help-all                  Displays help including Qt specific options.\n"
               "  -v, --version               Displays version information.\n"
               "  --device <PATH>             Use this existing device instead of a new\n"
               "                              pseudo-terminal --not-this.\n"
               "  --heartbeat-ms <N>          Heartbeat interval; 0 sends none.\n")
    return [("the console's own help", console_help, ["--data-dir", "--help", "--version"]),
            ("Qt's help", qt_help, ["--help", "--help-all", "--version", "--device", "--heartbeat-ms"])]


def main():
    failures = 0
    for name, changes, expected in CASES:
        got = run(**changes)
        if got != expected:
            failures += 1
            print(f"FAIL {name}: got {got}, expected {expected}")
        else:
            print(f"ok   {name}")
    with tempfile.TemporaryDirectory() as tmp:
        for name, text, expected in help_cases():
            got = check_reference.help_options(fake_program(tmp, text))
            if got != expected:
                failures += 1
                print(f"FAIL {name}: got {got}, expected {expected}")
            else:
                print(f"ok   {name}")
        failing = pathlib.Path(tmp) / "failing"
        failing.write_text("#!/bin/sh\nexit 3\n", encoding="utf-8")
        os.chmod(failing, 0o755)
        try:
            check_reference.help_options(str(failing))
            failures += 1
            print("FAIL a program whose --help fails is taken for one without options")
        except RuntimeError:
            print("ok   a program whose --help fails is named")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
