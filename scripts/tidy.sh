#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy at the root) on our sources; fails on any finding.
#
#   scripts/tidy.sh              the files changed against a base (below)
#   scripts/tidy.sh --all        every source under src/, tests/ and tools/
#   scripts/tidy.sh --base REF   the files changed against REF
#
# The base, when none is given: on a branch, the point where it left
# origin/main (or main where there is no remote), so the whole branch is
# checked; on main itself (a clean clone in CI) the parent of the last
# commit, so the commit being tested is checked; with no parent (a shallow
# clone of one commit), the whole tree.
# Changes not yet committed and new files count as changed too. A changed
# header is checked through its own .cpp, or else through one source that
# includes it.
#
# clang-tidy reads a compile database: build-tidy/ is configured for it alone
# (clang's flags, no precompiled headers, which clang cannot read from GCC)
# and nothing is ever compiled there.
# TIDY_JOBS sets how many files are checked at once (2 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="$root/build-tidy"
jobs="${TIDY_JOBS:-2}"

mode=changed base=""
case "${1:-}" in
  --all) mode=all ;;
  --base) base="${2:?--base needs a git revision}" ;;
  "") ;;
  *)
    echo "usage: scripts/tidy.sh [--all | --base REF]" >&2
    exit 2
    ;;
esac

# No source of ours includes moc's output, and the one generated header
# (version.h) is made when CMake configures: configuring is all it takes.
# Later runs configure again only where a CMakeLists.txt or a suite's list of
# test files has changed.
if [[ ! -f "$build/build.ninja" ]]; then
  CC=clang CXX=clang++ nice -n 10 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCURRENTSENSE_TEST_PCH=OFF -DCURRENTSENSE_UNITY=OFF \
    -DCURRENTSENSE_BUILD_BENCH=OFF >/dev/null
fi
nice -n 10 cmake --build "$build" --target build.ninja >/dev/null

# The sources the compile database knows, relative to the root.
known="$(python3 -c '
import json, os, sys
for entry in json.load(open(sys.argv[1])):
    print(os.path.relpath(os.path.join(entry["directory"], entry["file"]), sys.argv[2]))
' "$build/compile_commands.json" "$root" | grep -E '^(src|tests|tools)/' | sort -u)"

changed_files() {
  if [[ -z "$base" ]]; then
    local main ref
    for ref in origin/main main; do
      if git rev-parse -q --verify "$ref^{commit}" >/dev/null; then
        main="$ref"
        break
      fi
    done
    if [[ -n "${main:-}" ]] && ! git merge-base --is-ancestor HEAD "$main"; then
      base="$(git merge-base HEAD "$main")"
    elif git rev-parse -q --verify HEAD~1 >/dev/null; then
      base=HEAD~1
    else
      return 1
    fi
  fi
  echo "clang-tidy: files changed since $(git rev-parse --short "$base")" >&2
  { git diff --name-only --diff-filter=d "$base" -- src tests tools
    git ls-files --others --exclude-standard -- src tests tools; } | sort -u
}

# The files that include a header: a header of src/ or tests/ is named from
# there (core/x.h, panel/form_view.h), any header by its bare name from its
# own folder.
includers() {
  local header="$1" named="${1#src/}"
  named="${named#tests/}"
  { git grep -l -F "#include \"$named\"" -- src tests tools
    git grep -l -F "#include \"${header##*/}\"" -- "${header%/*}/"; } | sort -u
}

# The source clang-tidy reads for a changed file: itself, or for a header its
# own .cpp, or else the first source that includes it, directly or through
# other headers of ours.
source_for() {
  local file="$1" header user seen=" " queue=("$1")
  if [[ "$file" == *.cpp ]]; then
    grep -qxF "$file" <<<"$known" && echo "$file"
    return 0
  fi
  [[ "$file" == *.h ]] || return 0
  while ((${#queue[@]})); do
    header="${queue[0]}"
    queue=("${queue[@]:1}")
    [[ "$seen" != *" $header "* ]] || continue
    seen+="$header "
    if grep -qxF "${header%.h}.cpp" <<<"$known"; then
      echo "${header%.h}.cpp"
      return 0
    fi
    for user in $(includers "$header"); do
      if [[ "$user" == *.h ]]; then
        queue+=("$user")
      elif grep -qxF "$user" <<<"$known"; then
        echo "$user"
        return 0
      fi
    done
  done
}

if [[ "$mode" == all ]] || ! list="$(changed_files)"; then
  files="$known"
else
  files="$(for f in $list; do source_for "$f"; done | sort -u)"
fi
if [[ -z "$files" ]]; then
  echo "clang-tidy: no source to check"
  exit 0
fi
echo "clang-tidy: $(wc -l <<<"$files") source(s), $jobs at once"
# clang-tidy counts the warnings it hid in Qt's and the system's headers on
# stderr; a finding and its notes go to stdout.
status=0
xargs -P "$jobs" -n 1 nice -n 10 clang-tidy -p "$build" --quiet <<<"$files" \
  2> >(grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' >&2) || status=$?
if ((status != 0)); then
  echo "clang-tidy: findings above (fix them, or mark a line that is right as it stands with // NOLINT(check): why)"
  exit 1
fi
echo "clang-tidy: no findings"
