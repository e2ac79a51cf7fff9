#!/usr/bin/python3
"""Renders the operator manual from Markdown into one HTML page (python3-markdown), with the
build's version (the one line of VERSION.txt) in place of {{version}}.

    render_manual.py SOURCE.md OUT.html VERSION.txt
"""
import pathlib
import sys

import markdown

TEMPLATE = """<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title}</title>
<style>
{css}
</style>
</head>
<body>
{body}
</body>
</html>
"""


def main(source, out, version_file):
    source = pathlib.Path(source)
    version = pathlib.Path(version_file).read_text(encoding="utf-8").strip()
    text = source.read_text(encoding="utf-8")
    if "{{version}}" not in text:
        sys.exit(f"{source} has no {{{{version}}}} to put the version in")
    text = text.replace("{{version}}", version)
    title = next((line[2:].strip() for line in text.splitlines() if line.startswith("# ")),
                 "Manual")
    body = markdown.markdown(text, extensions=["tables", "toc", "attr_list", "sane_lists", "md_in_html"],
                             extension_configs={"toc": {"slugify": slug}})
    css = (source.parent / "manual.css").read_text(encoding="utf-8")
    out = pathlib.Path(out)
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text(TEMPLATE.format(title=title, css=css, body=body), encoding="utf-8")


def slug(value, separator):
    """Keeps Chinese headings as readable anchors: words joined by the separator."""
    import re
    value = re.sub(r"[^\w\s-]", "", value, flags=re.UNICODE).strip().lower()
    return re.sub(r"[\s_-]+", separator, value)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3])
