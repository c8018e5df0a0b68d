#!/usr/bin/env python3
"""Every settings-form file of the demo edition reads with Python's strict
configparser: no key twice in a section, no section twice. The program's
own reader takes the first of two keys silently, so a repeated key hides
the value that was meant."""
import configparser
import pathlib
import sys

top = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".") / "edition"
suffixes = (".ini", ".dat", ".data", ".lng")
failed = 0
checked = 0
for path in sorted(top.rglob("*")):
    if not path.is_file() or not (path.suffix in suffixes or ".lng." in path.name):
        continue
    raw = path.read_bytes()
    try:
        text = raw.decode("utf-8-sig")
    except UnicodeDecodeError:
        continue  # a file of the ANSI code page or a binary table
    lines = text.splitlines()
    # Language files begin with their language's name before any section.
    if lines and lines[0].startswith("$"):
        lines = lines[1:]
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str.lower
    try:
        parser.read_string("\n".join(lines), source=str(path))
        checked += 1
    except configparser.MissingSectionHeaderError:
        continue  # not a settings file
    except configparser.Error as error:
        failed += 1
        print(f"{path.relative_to(top.parent)}: {error}".splitlines()[0], file=sys.stderr)

# The program reads the built language files; each must be its sources, each
# language block in its own code page with CR LF, as make_edition.sh makes it.
tools = top / "tools"
built = {
    "program/volumbra.lng": [("volumbra.lng.english", "cp1252"), ("volumbra.lng.hebrew", "cp1255")],
    "program/volumbra.VLB-DEMO.lng": [("volumbra.custom.lng.english", "cp1252"),
                                      ("volumbra.custom.lng.hebrew", "cp1255")],
    "data/checkout.lng": [("checkout.lng.english", "cp1252"), ("checkout.lng.hebrew", "cp1255")],
}
for target, sources in built.items():
    expected = b"".join(
        (tools / name).read_text(encoding="utf-8").replace("\n", "\r\n").encode(code) for name, code in sources)
    if (top / target).read_bytes() != expected:
        failed += 1
        print(f"edition/{target}: differs from its sources in edition/tools (run make_edition.sh's lng step)",
              file=sys.stderr)
print(f"{checked} files read, {failed} with faults")
sys.exit(1 if failed or checked == 0 else 0)
