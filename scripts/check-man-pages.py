#!/usr/bin/env python3
"""Checks each manual page against the --help of its program: every option
--help names needs an entry of its own (a .TP tag) under OPTIONS, and every
exit status --help names an entry under EXIT STATUS.

    check-man-pages.py PROGRAM=PAGE [PROGRAM=PAGE ...]

A page that only points at another (".so man1/other.1") is read as that
one, from the same folder. Prints one line per thing missing, naming the
page, the program and what to add, and exits 1; silent and 0 when every
page is complete."""
import pathlib
import re
import subprocess
import sys

OPTION = re.compile(r"--[a-z][a-z0-9-]*")
# An entry of --help: indented, the option(s) first, then two spaces or more
# before what they do ("  --pre N, --post N   cycles before ..."). Options
# named elsewhere (a udevadm command, a note) are not the program's own.
HELP_ENTRY = re.compile(r"^ {2,}(-.*?)(?: {2,}|$)")
# "(status 3 when ...)", "status 2.", "Exit status: 0 ...; 2 usage error; ..."
STATUS = re.compile(r"(?:\bstatus:?|;)\s+(\d+)\b")


def help_text(program):
    try:
        run = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=30)
    except OSError as error:
        sys.exit(f"check-man-pages: cannot run {program}: {error.strerror}")
    if run.returncode != 0:
        sys.exit(f"check-man-pages: {program} --help ended with status {run.returncode}: {run.stderr.strip()}")
    return run.stdout


def read_page(page):
    """The page's lines and the file they come from, after any ".so"."""
    lines = page.read_text(encoding="utf-8").splitlines()
    for line in lines:
        if line.startswith(".so "):
            return read_page(page.parent / pathlib.Path(line[4:].strip()).name)
    return lines, page


def plain(roff):
    """The text of a roff line as it reads: no font changes, no escaped dashes."""
    text = re.sub(r"\\f(\[[^]]*\]|.)", "", roff)
    return text.replace("\\-", "-").replace("\\(em", "-")


def section_tags(lines, title):
    """The tag lines (the line after each .TP) of one .SH section, as plain text."""
    tags, inside = [], False
    for i, line in enumerate(lines):
        if line.startswith(".SH"):
            inside = plain(line[3:]).strip().strip('"') == title
        elif inside and line.startswith(".TP") and i + 1 < len(lines):
            tags.append(plain(lines[i + 1]))
    return tags


def missing_from(program, page):
    shown = help_text(program)
    lines, source = read_page(page)
    where = str(source) if source == page else f"{source} (which {page.name} points to)"
    option_tags = " ".join(section_tags(lines, "OPTIONS"))
    documented = set(OPTION.findall(option_tags))
    status_tags = {tag.split()[-1] for tag in section_tags(lines, "EXIT STATUS") if tag.split()}
    name = pathlib.Path(program).name
    problems = []
    entries = [m.group(1) for m in map(HELP_ENTRY.match, shown.splitlines()) if m]
    listed = set(OPTION.findall(" ".join(entries)))
    if not listed:
        sys.exit(f"check-man-pages: found no option entries in '{name} --help'")
    for option in sorted(listed - documented):
        problems.append(f"{where}: no entry for {option} under OPTIONS, which '{name} --help' lists")
    for status in sorted(set(STATUS.findall(" ".join(shown.split()))) - status_tags, key=int):
        problems.append(f"{where}: no entry for status {status} under EXIT STATUS, which '{name} --help' names")
    return problems


def main(pairs):
    if not pairs:
        sys.exit(__doc__)
    problems = []
    for pair in pairs:
        program, _, page = pair.partition("=")
        if not page:
            sys.exit(f"check-man-pages: '{pair}' is not PROGRAM=PAGE")
        problems += missing_from(program, pathlib.Path(page))
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
