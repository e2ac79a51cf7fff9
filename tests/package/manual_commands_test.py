#!/usr/bin/python3
"""The marked command blocks of the manual: the reader gets them whole and in order, a mark that no block follows
is an error rather than a step silently left out, and the built manual's blocks are shell that runs as it stands
(no placeholder to fill in), in the sections the administrator follows.

    manual_commands_test.py MANUAL_HTML
"""
import pathlib
import re
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import manual_commands  # noqa: E402

failures = 0


def expect(what, condition):
    global failures
    print(("ok   " if condition else "FAIL ") + what)
    failures += not condition


def error_of(page):
    try:
        manual_commands.blocks(page)
    except manual_commands.ManualError as error:
        return str(error)
    return None


# Read as a browser shows them: entities undone, in page order, each under its heading; other comments ignored.
PAGE = ("<h3>7.1 Package</h3><!-- a note for editors --><p>x</p><!-- run -->\n<pre><code>sudo apt install ./a_*.deb\n"
        "</code></pre><h3>7.5 Kiosk</h3><p>then</p><!--run--><pre><code>sudo tee f &gt;/dev/null &lt;&lt;'EOF'\n"
        "a &amp;&amp; b\nEOF\n</code></pre><pre><code>not marked\n</code></pre>")
expect("marked blocks in order, under their headings, entities undone",
       manual_commands.blocks(PAGE) == [("7.1 Package", "sudo apt install ./a_*.deb\n"),
                                        ("7.5 Kiosk", "sudo tee f >/dev/null <<'EOF'\na && b\nEOF\n")])
expect("apt names only what comes from the archive",
       manual_commands.apt_names("<!-- run --><pre><code>apt install sudo\nsudo apt install ./x_*.deb lightdm\n"
                                 "sudo apt-get install -y --no-install-recommends /tmp/y.deb foo\n</code></pre>")
       == ["foo", "lightdm", "sudo"])

# A mark whose block the renderer lost (a list swallowed it, text came between) stops the reader.
for case, page in [
        ("followed by a paragraph", "<h3>7.2</h3><!-- run --><p>sudo addgroup g</p>"),
        ("followed by text", "<!-- run -->sudo addgroup g<pre><code>x</code></pre>"),
        ("at the end of the page", "<p>x</p><!-- run -->"),
        ("twice before one block", "<!-- run --><!-- run --><pre><code>x</code></pre>"),
        ("on a block the renderer took out of its list", "<!-- run --><pre><code>  sudo addgroup g\n</code></pre>")]:
    expect(f"a mark {case} is an error: {error_of(page)}", error_of(page) is not None)

# The built manual.
manual = pathlib.Path(sys.argv[1]).read_text(encoding="utf-8")
found = manual_commands.blocks(manual)
sections = [section.split()[0] for section, _ in found]
numbers = [tuple(int(part) for part in re.findall(r"\d+", section)) for section in sections]
expect(f"the manual's commands come in section order: {sections}", numbers == sorted(numbers) and len(found) > 0)
# The administrator's day, named by heading rather than by number, which moves as sections come in.
for wanted in ("Package", "Locations", "Start at login", "Removing"):
    expect(f"the section on {wanted} has commands to run", any(wanted in section for section, _ in found))
for number, (section, text) in enumerate(found, 1):
    syntax = subprocess.run(["bash", "-n"], input=text, capture_output=True, text=True)
    expect(f"block {number} ({section}) is shell: {syntax.stderr.strip()}", syntax.returncode == 0)
    # Placeholders are written in capitals (SERVER, PASSWORD) or <angle brackets>; a heredoc's EOF is no placeholder.
    holes = sorted(set(re.findall(r"\b[A-Z][A-Z_]{2,}\b|<[a-z][a-z-]*>", text)) - {"EOF"})
    expect(f"block {number} ({section}) has nothing to fill in: {holes}", not holes)

if failures:
    sys.exit(f"{failures} failures")
