#!/usr/bin/env python3
"""Writes [integrity] checksum of license.dat: the MD5 of the decimal sum
(unsigned 32 bits) of the sizes of the files its numbered items name."""
import hashlib, os, re, sys

data = sys.argv[1]
lic = os.path.join(data, "license.dat")
text = open(lic, encoding="utf-8").read()
section = re.search(r"^\[integrity\]\r?\n(.*?)(?=^\[|\Z)", text, re.S | re.M).group(1)
values = dict(l.split("=", 1) for l in section.splitlines() if "=" in l)
total = 0
for n in range(int(values.get("count", "0"))):
    item = values[str(n)]
    if "." in item:
        p = os.path.join(data, item)
        total += os.path.getsize(p) if os.path.isfile(p) else -1
    else:
        for f in sorted(os.listdir(data)):
            full = os.path.join(data, f)
            ext = os.path.splitext(f)[1][1:].upper()
            if os.path.isfile(full) and not f.startswith(".") and (item == "*" or (ext and ext in item.upper())):
                total += os.path.getsize(full)
digest = hashlib.md5(str(total & 0xFFFFFFFF).encode()).hexdigest()
text = re.sub(r"^checksum=.*$", "checksum=" + digest, text, flags=re.M)
open(lic, "w", encoding="utf-8", newline="").write(text)
print("checksum", digest)
