#!/usr/bin/env python3
"""Checks that every file under src/ includes only the folders its own folder
may include, by the one table in HACKING.md ("Folders and their arrows").
Prints each offending include with both folders and exits 1; silent and 0
when every arrow is allowed."""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
table_text = (root / "HACKING.md").read_text(encoding="utf-8")
section = table_text.split("<!-- arrows -->")[1]

allowed = {}
for line in section.splitlines():
    cells = [c.strip() for c in line.strip().strip("|").split("|")]
    if len(cells) != 2 or not cells[0].startswith("`"):
        continue
    folders = re.findall(r"`([\w.]+)/?`", cells[0])
    targets = set(re.findall(r"`([\w.]+)/?`", cells[1]))
    if "everything" in cells[1]:
        targets = {"*"}
    for folder in folders:
        allowed[folder] = targets
if not allowed:
    sys.exit("check-arrows: no table found in HACKING.md")

source = root / "src"
ours = {p.name for p in source.iterdir() if p.is_dir()}
include = re.compile(r'^\s*#\s*include\s+"([\w]+)/')
problems = []
for path in sorted(source.rglob("*")):
    if path.suffix not in {".h", ".cpp"}:
        continue
    rel = path.relative_to(source)
    folder = rel.parts[0] if len(rel.parts) > 1 else rel.name
    if folder not in allowed:
        problems.append(f"{rel}: the folder {folder}/ has no row in the table of HACKING.md")
        continue
    for number, text in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        m = include.match(text)
        if not m or m.group(1) not in ours or m.group(1) == folder:
            continue
        if "*" not in allowed[folder] and m.group(1) not in allowed[folder]:
            problems.append(f"src/{rel}:{number}: {folder}/ may not include {m.group(1)}/ ({text.strip()})")

for p in problems:
    print(p)
sys.exit(1 if problems else 0)
