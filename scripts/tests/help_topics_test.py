#!/usr/bin/env python3
"""Every help topic the program opens is in the demo edition's help, in
every language it ships: a topic is an element id of the start page
(index.html, index_<language>.html), read with Python's HTML parser; the
quick-start guide is a page of its own. Topics are the text literals given
to ShowHelp and, as the help topic, to ShowBrowser in the program's code."""
import html.parser
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
help_dir = root / "edition" / "help"
code_dirs = ["core", "platform", "graphics", "document", "controls", "editors", "orders", "workspace", "app"]

literal = r'QStringLiteral\("([^"]*)"\)'
show_help = re.compile(r"\bShowHelp\(\s*" + literal)
# ShowBrowser(caption, help topic, ...): the caption may itself be a call.
show_browser = re.compile(r"\bShowBrowser\(\s*(?:[^,()]|\([^()]*(?:\([^()]*\))?[^()]*\))*,\s*" + literal)

topics = {}
for folder in code_dirs:
    for path in sorted((root / folder).rglob("*.cpp")):
        if "tests" in path.relative_to(root).parts or path.name.endswith(("_tests.cpp", "_gui_driver.cpp")):
            continue
        text = path.read_text(encoding="utf-8")
        for pattern in (show_help, show_browser):
            for match in pattern.finditer(text):
                if match.group(1):
                    topics.setdefault(match.group(1), str(path.relative_to(root)))


class Ids(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.ids = set()

    def handle_starttag(self, tag, attrs):
        self.ids.update(value for name, value in attrs if name == "id" and value)


languages = ["english", "hebrew"]
failed = 0
if len(topics) < 2:
    print("no help topics found in the code", file=sys.stderr)
    failed += 1
for language in languages:
    start = help_dir / f"index_{language}.html"
    if not start.is_file():
        start = help_dir / "index.html"
    parser = Ids()
    parser.feed(start.read_text(encoding="utf-8"))
    for topic, source in sorted(topics.items()):
        if topic == "quickstart":
            page = help_dir / f"quickstart_{language}.html"
            found = page.is_file() or (help_dir / "quickstart.html").is_file()
        else:
            found = topic in parser.ids
        if not found:
            failed += 1
            print(f"{source}: help topic \"{topic}\" is not in {start.relative_to(root)} ({language})",
                  file=sys.stderr)
print(f"{len(topics)} topics in {len(languages)} languages, {failed} missing")
sys.exit(1 if failed else 0)
