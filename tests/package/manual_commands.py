#!/usr/bin/python3
"""The administrator's commands of the rendered manual, in the order the manual gives them: every code block that
follows a `<!-- run -->` comment (which a browser does not show). Read from the HTML, not the Markdown, so that
what runs is what the reader sees, after the renderer has had its say on indentation and lists.

    manual_commands.py MANUAL_HTML OUT_DIR   writes OUT_DIR/01.sh, 02.sh, ... and prints, one a line,
                                             the file and the section it comes from (tab-separated)
    manual_commands.py --apt MANUAL_HTML     prints the packages the commands install from the archive by name
"""
import html.parser
import pathlib
import re
import sys

MARK = "run"
HEADINGS = ("h1", "h2", "h3", "h4")


class ManualError(Exception):
    pass


class Blocks(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.blocks = []          # (section, text)
        self.section = ""
        self._heading = None      # text of the heading being read
        self._waiting = False     # a mark was seen, its block not yet
        self._code = None         # text of the marked block being read

    def handle_comment(self, data):
        if data.strip() != MARK:
            return
        if self._waiting:
            raise ManualError(f"two marks in a row in {self.section}")
        self._waiting = True

    def handle_starttag(self, tag, attrs):
        if tag in HEADINGS:
            self._heading = []
        if not self._waiting:
            return
        if tag != "pre":
            raise ManualError(f"a mark in {self.section} is followed by <{tag}>, not by a command block")
        self._waiting = False
        self._code = []

    def handle_endtag(self, tag):
        if self._heading is not None and tag in HEADINGS:
            self.section = "".join(self._heading).strip()
            self._heading = None
        if tag == "pre" and self._code is not None:
            text = "".join(self._code)
            # Every line indented: the block was written inside a list item that the renderer did not take for
            # one, and the list around it came out as loose text.
            lines = [line for line in text.splitlines() if line.strip()]
            if lines and all(line[0].isspace() for line in lines):
                raise ManualError(f"a block in {self.section} is rendered indented: {lines[0].strip()}")
            self.blocks.append((self.section, text))
            self._code = None

    def handle_data(self, data):
        if self._heading is not None:
            self._heading.append(data)
        if self._code is not None:
            self._code.append(data)
        elif self._waiting and data.strip():
            raise ManualError(f"a mark in {self.section} is followed by text, not by a command block")

    def close(self):
        super().close()
        if self._waiting:
            raise ManualError(f"the last mark, in {self.section}, has no command block")


def blocks(page):
    """(section heading, commands) of every marked block of the HTML page, in order."""
    parser = Blocks()
    parser.feed(page)
    parser.close()
    return parser.blocks


INSTALL = re.compile(r"^\s*(?:sudo\s+)?apt(?:-get)?\s+install\s+(.*)$", re.MULTILINE)


def apt_names(page):
    """Packages that the commands install from the archive by name (not the local .deb files), sorted."""
    names = set()
    for _, text in blocks(page):
        for match in INSTALL.finditer(text):
            names.update(word for word in match.group(1).split()
                         if not word.startswith(("-", ".", "/")) and not word.endswith(".deb"))
    return sorted(names)


def main(argv):
    if len(argv) == 3 and argv[1] == "--apt":
        print("\n".join(apt_names(pathlib.Path(argv[2]).read_text(encoding="utf-8"))))
        return 0
    if len(argv) != 3:
        sys.exit(__doc__)
    found = blocks(pathlib.Path(argv[1]).read_text(encoding="utf-8"))
    if not found:
        sys.exit(f"no marked command blocks in {argv[1]}")
    out = pathlib.Path(argv[2])
    out.mkdir(parents=True, exist_ok=True)
    for number, (section, text) in enumerate(found, 1):
        name = out / f"{number:02d}.sh"
        name.write_text(text, encoding="utf-8")
        print(f"{name}\t{section}")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except ManualError as error:
        sys.exit(f"manual_commands: {error}")
