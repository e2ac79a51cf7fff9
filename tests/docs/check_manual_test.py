#!/usr/bin/python3
"""The manual checker catches what it is there for: a missing image, a broken anchor, a picture
that is no PNG, a status text the manual leaves out, a header without status texts."""
import pathlib
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import check_manual  # noqa: E402

PNG = b"\x89PNG\r\n\x1a\n" + b"\0" * 4000
CHAPTERS = "".join(f"<h2>{c}</h2>" for c in check_manual.CHAPTERS)


def run(body, header_text, images=("a.png",)):
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        (root / "docs/manual").mkdir(parents=True)
        (root / "src").mkdir()
        (root / "src/status.h").write_text(header_text, encoding="utf-8")
        (root / "docs/manual/status-text-headers.txt").write_text("# list\nsrc/status.h\n")
        out = root / "out"
        out.mkdir()
        for name in images:
            (out / name).write_bytes(PNG)
        (out / "plain.png").write_bytes(b"not a picture" * 400)
        manual = out / "index.html"
        manual.write_text(f"<html><body>{CHAPTERS}{body}</body></html>", encoding="utf-8")
        return check_manual.check(manual, root)


HEADER = ('inline const QString kLostText = QStringLiteral("通信中断");\n'
          'inline const QString kBusyText = QStringLiteral("串口%1忙");\n'
          'inline const QString kTornText =\n    QStringLiteral("话单文件末尾不完整");\n'
          'inline QString recoveredText(int count) {\n'
          '    return QStringLiteral("已补写话单%1条").arg(count);\n}\n')
GOOD = ('<p id="top">通信中断 串口n忙 话单文件末尾不完整 已补写话单n条</p>'
        '<a href="#top">up</a><img src="a.png">')

LOCKED = 'inline const QString kLockedText = QStringLiteral("串口%1被锁定（%2，进程已不在）");\n'

CASES = [
    ("a good manual passes", GOOD, HEADER, []),
    ("a missing image", GOOD + '<img src="gone.png">', HEADER, ["missing image: gone.png"]),
    ("an image that is no PNG", GOOD + '<img src="plain.png">', HEADER,
     ["image is no real screenshot: plain.png"]),
    ("a broken anchor", GOOD + '<a href="#nowhere">x</a>', HEADER,
     ["link to a missing anchor: #nowhere"]),
    ("a missing file link", GOOD + '<a href="other.html">x</a>', HEADER,
     ["link to a missing file: other.html"]),
    ("a status text left out", GOOD.replace("串口n忙", ""), HEADER,
     ["status text kBusyText (串口n忙) of src/status.h is not in the manual"]),
    ("a text on the next line left out", GOOD.replace("话单文件末尾不完整", ""), HEADER,
     ["status text kTornText (话单文件末尾不完整) of src/status.h is not in the manual"]),
    ("a text made by a function left out", GOOD.replace("已补写话单n条", ""), HEADER,
     ["status text recoveredText (已补写话单n条) of src/status.h is not in the manual"]),
    ("a header without status texts", GOOD, "// nothing here\n",
     ["src/status.h lists no status texts"]),
    ("a named text given by example", GOOD + "串口n被锁定（LCK..ttyS0，进程已不在）",
     HEADER + LOCKED, []),
    ("a named text left out", GOOD + "串口n被锁定", HEADER + LOCKED,
     ["status text kLockedText (串口n被锁定（%2，进程已不在）) of src/status.h is not in the manual"]),
]


def main():
    failures = 0
    for name, body, header, expected in CASES:
        got = run(body, header)
        if got != expected:
            failures += 1
            print(f"FAIL {name}: got {got}, expected {expected}")
        else:
            print(f"ok   {name}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
