#!/usr/bin/env python3
"""The dialogs' side pictures that every language shows (no copy of them in
a language's data/lang/<language>/ folder) are drawn by make_edition.sh
without words: a word on them would stand in English in a Hebrew window."""
import pathlib
import re
import sys

top = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".") / "edition"
script = (top / "tools" / "make_edition.sh").read_text(encoding="utf-8")
# One command a line: continuation lines joined.
commands = re.sub(r"\\\n", " ", script).splitlines()
languages = [p.name for p in (top / "data" / "lang").iterdir() if p.is_dir()]
failed = 0
for picture in ("upload.jpg", "cdburn.jpg", "share.jpg", "assistant.jpg"):
    if all((top / "data" / "lang" / language / picture).exists() for language in languages):
        continue  # every language has its own
    made = [c for c in commands if c.startswith("convert ") and c.rstrip().endswith('/data/%s"' % picture)]
    if len(made) != 1:
        failed += 1
        print(f"edition/data/{picture}: make_edition.sh makes it {len(made)} times", file=sys.stderr)
        continue
    words = re.findall(r"-annotate \S+ '([^']*)'|(?:label|caption):'?([^' ]*)", made[0])
    # The program's own name is no word of a language.
    words = [w for pair in words for w in pair if w and w != "Volumbra"]
    if words:
        failed += 1
        print(f"edition/data/{picture}: shown in every language but drawn with the words {words}", file=sys.stderr)
print(f"side pictures: {failed} with faults")
sys.exit(1 if failed else 0)
