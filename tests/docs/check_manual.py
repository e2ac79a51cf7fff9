#!/usr/bin/python3
"""Checks the rendered operator manual: its links and images resolve, its images are real
pictures, it has its chapters, and it mentions every status text defined in the headers listed in
docs/manual/status-text-headers.txt.

    check_manual.py MANUAL_HTML SOURCE_ROOT
"""
import html.parser
import pathlib
import re
import sys
import urllib.parse

CHAPTERS = ["日常调度", "系统管理", "端口设置", "通话记录", "故障处理", "For installers"]
# A constant "inline const QString k<Name>Text = QStringLiteral(...)" (the value may stand on the
# next line) or a function "inline QString <name>Text(...) { return QStringLiteral(...)".
STATUS_TEXT = re.compile(
    r'inline\s+(?:const\s+QString\s+(k\w+Text)\s*=|QString\s+(\w+Text)\([^)]*\)\s*\{\s*return)'
    r'\s*QStringLiteral\("([^"]+)"\)')


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.links, self.images, self.ids, self.text = [], [], set(), []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if "id" in attrs:
            self.ids.add(attrs["id"])
        if tag == "a" and "href" in attrs:
            self.links.append(attrs["href"])
        if tag == "img":
            self.images.append(attrs.get("src", ""))

    def handle_data(self, data):
        self.text.append(data)


def status_texts(root):
    """(header, name, text as the manual writes it) for every status text of the listed headers."""
    listing = root / "docs/manual/status-text-headers.txt"
    for line in listing.read_text(encoding="utf-8").splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        header = root / line
        found = STATUS_TEXT.findall(header.read_text(encoding="utf-8"))
        if not found:
            yield line, "(none)", None
        for constant, function, text in found:
            yield line, constant or function, text.replace("%1", "n")


def mentions(text, status):
    """Whether the manual's text holds the status text, %2 and later matching any example name."""
    parts = re.split(r"%[2-9]", status)
    return re.search("[^ ]+?".join(re.escape(part) for part in parts), text) is not None


def check(manual, root):
    problems = []
    page = Page()
    page.feed(manual.read_text(encoding="utf-8"))
    text = re.sub(r"\s+", " ", "".join(page.text))
    base = manual.parent

    for href in page.links:
        target = urllib.parse.urlparse(href)
        if target.scheme in ("http", "https", "mailto"):
            continue
        if not target.path:
            if target.fragment not in page.ids:
                problems.append(f"link to a missing anchor: {href}")
        elif not (base / urllib.parse.unquote(target.path)).is_file():
            problems.append(f"link to a missing file: {href}")
    if not page.images:
        problems.append("no screenshots in the manual")
    for src in page.images:
        image = base / urllib.parse.unquote(src)
        if not image.is_file():
            problems.append(f"missing image: {src}")
        elif not image.read_bytes().startswith(b"\x89PNG\r\n\x1a\n") or image.stat().st_size < 2000:
            problems.append(f"image is no real screenshot: {src}")
    for chapter in CHAPTERS:
        if chapter not in text:
            problems.append(f"chapter missing: {chapter}")
    for header, name, status in status_texts(root):
        if status is None:
            problems.append(f"{header} lists no status texts")
        elif not mentions(text, status):
            problems.append(f"status text {name} ({status}) of {header} is not in the manual")
    return problems


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    manual, root = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    if not manual.is_file():
        sys.exit(f"manual not built: {manual}")
    problems = check(manual, root)
    for problem in problems:
        print("FAIL", problem)
    if problems:
        sys.exit(1)
    print("ok   manual links, images, chapters and status texts")


if __name__ == "__main__":
    main()
