#!/usr/bin/env python3
"""Every text the program's code asks of a language-file section is in that
section, in every language of the edition; and the languages of one file
have the same sections with the same keys, so that no language lacks a
caption, hint or message that another has.

A text the code asks for is a "Msg..." or "Txt..." literal handed to a
look-up: a form's own Text/List/GetTextW (its section is the form's object
name, or the name the form sets), a function that reads one fixed section
(GetLngTextW with a literal section, directly or as its body), or the
element texts (ObjectsText: FBOBJECTS). Look-ups with computed keys are not
seen; they are few and read keys that the first rule covers."""
import collections
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
tools = root / "edition" / "tools"
code_dirs = ["core", "platform", "graphics", "document", "controls", "editors", "orders", "workspace", "app",
             "checkout"]
# The language files as make_edition.sh joins them: one source per language.
families = {"main": "volumbra.lng", "custom": "volumbra.custom.lng", "checkout": "checkout.lng"}


def read_language(path):
    """Section (upper case) -> {key (lower case): line number}."""
    sections = {}
    current = None
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        stripped = line.strip()
        if stripped.startswith("$"):
            continue
        if stripped.startswith("[") and stripped.endswith("]"):
            current = sections.setdefault(stripped[1:-1].upper(), {})
        elif "=" in line and current is not None:
            current.setdefault(line.split("=", 1)[0].strip().lower(), number)
    return sections


languages = {}
for family, stem in families.items():
    languages[family] = {path.name[len(stem) + 1:]: read_language(path)
                         for path in sorted(tools.glob(stem + ".*"))}

failed = 0


def fault(message):
    global failed
    failed += 1
    print(message, file=sys.stderr)


# 1. The languages of a file agree on sections and keys.
for family, stem in families.items():
    by_language = languages[family]
    for section in sorted(set().union(*(set(s) for s in by_language.values()))):
        keys = {language: set(sections.get(section, {})) for language, sections in by_language.items()}
        every = set().union(*keys.values())
        for language, have in sorted(keys.items()):
            if section not in by_language[language]:
                fault(f"edition/tools/{stem}.{language}: no [{section}]")
                continue
            for key in sorted(every - have):
                other = next(lang for lang, k in keys.items() if key in k)
                line = by_language[other][section][key]
                fault(f"edition/tools/{stem}.{language}: [{section}] has no {key} "
                      f"({stem}.{other}:{line} has it)")

# 2. The code's look-ups.
sources = {}
for folder in code_dirs:
    for path in sorted((root / folder).rglob("*.cpp")):
        rel = path.relative_to(root)
        if "tests" in rel.parts or path.name.endswith(("_tests.cpp", "_gui_driver.cpp", "_fuzzer.cpp",
                                                       "_benchmark.cpp")):
            continue
        sources[rel] = path.read_text(encoding="utf-8")

# Forms: the object name of the top widget of each class's .ui file.
ui_names = {}
for folder in code_dirs:
    for path in (root / folder).rglob("*.ui"):
        match = re.search(r'<class>(\w+)</class>\s*<widget class="[^"]+" name="(\w+)"',
                          path.read_text(encoding="utf-8"))
        if match:
            ui_names[match.group(1)] = match.group(2)

literal = r'(?:QStringLiteral|QLatin1String)\("(\w+)"\)'
# The whole argument: a key with a number or name added to it is computed.
key_literal = r'(?:(?:QStringLiteral|QLatin1String)\("((?:Msg|Txt)[A-Z0-9]\w*)"\)|"((?:Msg|Txt)[A-Z0-9]\w*)")\s*(?=[,)])'
definition = re.compile(r"^[\w:<>*& ]*?\b(T\w+)::(~?\w+)\(", re.M)


def family_of(rel, text):
    if rel.parts[0] == "checkout":
        return "checkout"
    return "custom" if "{customlng}" in text else "main"


# Class -> (family, section) of the language source it owns.
class_sections = {}
for rel, text in sources.items():
    for match in re.finditer(r"new TLanguageSource\(this\)", text):
        owners = [m for m in definition.finditer(text, 0, match.start()) if m.group(1) == m.group(2)]
        if not owners:
            continue
        cls = owners[-1].group(1)
        body = text[owners[-1].start():]
        body = body[:body.find("\n}\n") + 1 if "\n}\n" in body else len(body)]
        named = re.search(r"SetSectionName\(\s*" + literal, body)
        own = re.search(r"(?<![>.\w])setObjectName\(\s*" + literal + r"\s*\);", body.split("TLanguageSource")[0])
        section = named.group(1) if named else ui_names.get(cls) or (own.group(1) if own else None)
        if section:
            class_sections[cls] = (family_of(rel, body), section.upper())

# Functions that read one fixed section: Name(key) -> (family, section).
readers = {"ObjectsText": ("main", "FBOBJECTS"), "ObjectsTextFmt": ("main", "FBOBJECTS")}
for rel, text in sources.items():
    for match in re.finditer(r"\nQString (\w+)\(const QString &\w+\)[^{;]*\{\s*(?:return|const QString \w+ =)"
                             r"\s*GetLngTextW(?:Def)?\(([^;]*?),\s*" + literal + r",\s*\w+\);", text):
        readers.setdefault(match.group(1), ("custom" if "{customlng}" in match.group(2) else "main",
                                            match.group(3).upper()))

asked = collections.defaultdict(dict)  # (family, section) -> {key: where}
for rel, text in sources.items():
    line_of = lambda pos: text.count("\n", 0, pos) + 1
    for match in re.finditer(r"GetLngTextW(?:Def)?\(([^;]*?),\s*" + literal + r",\s*" + key_literal, text):
        fam = "custom" if "{customlng}" in match.group(1) else ("checkout" if rel.parts[0] == "checkout" else "main")
        asked[(fam, match.group(2).upper())].setdefault(match.group(3) or match.group(4),
                                                         f"{rel}:{line_of(match.start())}")
    for name, place in readers.items():
        for match in re.finditer(r"\b" + name + r"\(\s*" + key_literal, text):
            asked[place].setdefault(match.group(1) or match.group(2), f"{rel}:{line_of(match.start())}")
    # A form's own look-ups, inside its methods.
    methods = list(definition.finditer(text))
    lookup = r"(?<![\w.>])(?:Text|List|(?:lng_|lngSource_|LNGSource)->GetTextW(?:Alt)?)\(\s*"
    # One key, or one of two by a condition.
    for match in re.finditer(lookup + r"(?:[^;?()]*\?\s*" + key_literal[:-8] + r"\s*:\s*)?" + key_literal, text):
        owner = [m for m in methods if m.start() < match.start()]
        cls = owner[-1].group(1) if owner else None
        if cls in class_sections:
            for key in filter(None, match.groups()):
                asked[class_sections[cls]].setdefault(key, f"{rel}:{line_of(match.start())}")

if sum(len(keys) for keys in asked.values()) < 100:
    fault(f"only {sum(len(k) for k in asked.values())} look-ups found in the code")
for (family, section), keys in sorted(asked.items()):
    for language, sections in sorted(languages[family].items()):
        have = sections.get(section, {})
        for key, where in sorted(keys.items()):
            if key.lower() not in have:
                fault(f"{where}: {key} is not in [{section}] of edition/tools/{families[family]}.{language}")

print(f"{sum(len(k) for k in asked.values())} texts asked of {len(asked)} sections, {failed} faults")
sys.exit(1 if failed else 0)
