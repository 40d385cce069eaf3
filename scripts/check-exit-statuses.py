#!/usr/bin/env python3
"""Checks README's table of exit statuses against the code's one table of
them (kExitStatuses in src/station/exit_status.h): the same rows, in the same
order, with the same meaning and the same status for each program.

    check-exit-statuses.py HEADER README

Each table lies between two marker lines ("// exit-statuses" in the header,
"<!-- exit-statuses -->" in README). Prints one line per row that differs,
naming both files, and exits 1; silent and 0 when the tables agree."""
import pathlib
import re
import sys

CODE_ROW = re.compile(r'\{\s*Failure::\w+,\s*(-?\d+),\s*(-?\d+),\s*"([^"]*)"\s*\}')
# "—": that program never ends so (-1 in the code).
NEVER = "—"


def between(text, marker, path):
    parts = text.split(marker)
    if len(parts) != 3:
        sys.exit(f"check-exit-statuses: {path} needs exactly two lines with {marker!r} around its table")
    return parts[1]


def status(value):
    return NEVER if value == "-1" else value


def code_rows(path):
    section = between(path.read_text(encoding="utf-8"), "// exit-statuses", path)
    return [(meaning, status(window), status(logger)) for window, logger, meaning in CODE_ROW.findall(section)]


def readme_rows(path):
    rows = []
    for line in between(path.read_text(encoding="utf-8"), "<!-- exit-statuses -->", path).splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 3 or set(cells[1]) <= {"-"} or cells[1] == "window":
            continue
        rows.append(tuple(cells))
    return rows


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    header, readme = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    code, documented = code_rows(header), readme_rows(readme)
    if not code:
        sys.exit(f"check-exit-statuses: no rows found in {header}")
    problems = []
    for i in range(max(len(code), len(documented))):
        want = code[i] if i < len(code) else None
        have = documented[i] if i < len(documented) else None
        if want != have:
            problems.append(f"row {i + 1}: {header.name} has {want}, {readme.name} has {have}")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
