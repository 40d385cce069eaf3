#!/usr/bin/env bash
# Builds the Debian package and checks it as a user would meet it: lintian,
# install with apt, the installed files and programs, then purge. The machine
# is left as it was, also when a check fails: the package and whatever the
# install pulled in are purged again on the way out.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# Another apt run on the machine holds the lock for a while; wait for it.
apt=($sudo env DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=600)
step() { printf '\n== %s\n' "$*"; }
fail() { echo "package-check: $*" >&2; exit 1; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

installed currentsense && fail "currentsense is installed already; this check installs and purges it, so remove it first"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

step "Building the package"
deb="$(bash scripts/package.sh)"
echo "$deb"
version="$(dpkg-deb -f "$deb" Version)"

step "lintian"
lintian --fail-on error,warning --display-info "$deb"

# What the install adds: the package and those of its dependencies that are not
# there yet (an "Inst" line without the [version] of an upgrade). Taken from
# apt's plan rather than from a before/after listing, so that packages another
# job installs meanwhile are left alone.
apt-get install -s "$deb" | awk '/^Inst / && $3 !~ /^\[/ { print $2 }' >"$work/added"
grep -qx currentsense "$work/added" || fail "apt does not plan to install the package: $(cat "$work/added")"

purge() {
  local status=$? present=()
  step "Purging"
  local p
  while read -r p; do installed "$p" && present+=("$p"); done <"$work/added"
  ((${#present[@]} == 0)) || "${apt[@]}" purge "${present[@]}" >/dev/null || status=1
  if installed currentsense || [ -e /usr/bin/currentsense ]; then
    echo "package-check: currentsense is still installed after the purge" >&2
    status=1
  fi
  rm -rf "$work"
  [ -z "${made_etc:-}" ] || $sudo rm -rf /etc/currentsense
  echo "purged: ${present[*]:-nothing}"
  exit "$status"
}
trap purge EXIT

step "Installing with apt"
"${apt[@]}" install "$deb" >/dev/null
dpkg-query -W -f='${Package} ${Version} ${Status}\n' currentsense

step "Installed files"
dpkg -L currentsense >"$work/files"
expected=(
  /usr/bin/currentsense
  /usr/bin/currentsense-logger
  /usr/bin/evk21-sim
  /usr/lib/currentsense/libcurrentsense-net.so
  /usr/lib/udev/rules.d/60-evk21.rules
  /usr/share/applications/currentsense.desktop
  /usr/share/metainfo/com.example.currentsense.metainfo.xml
  /usr/share/man/man1/currentsense.1.gz
  /usr/share/man/man1/currentsense-logger.1.gz
  /usr/share/man/man1/evk21-sim.1.gz
  /usr/share/doc/currentsense/README.md
  /usr/share/doc/currentsense/changelog.gz
  /usr/share/doc/currentsense/copyright
)
for size in 16 32 64 128; do expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/currentsense.png"); done
for f in "${expected[@]}"; do
  grep -qx "$f" "$work/files" && [ -f "$f" ] || fail "$f is not installed"
done
# An icon theme folder promises its size; the picture has to keep it.
for size in 16 32 64 128; do
  file -b "/usr/share/icons/hicolor/${size}x${size}/apps/currentsense.png" | grep -q "PNG image data, $size x $size," ||
    fail "the ${size}x${size} icon is $(file -b "/usr/share/icons/hicolor/${size}x${size}/apps/currentsense.png")"
done
echo "${#expected[@]} files in place"
desktop-file-validate /usr/share/applications/currentsense.desktop
appstreamcli validate --no-net /usr/share/metainfo/com.example.currentsense.metainfo.xml

# The service set-up as docs/lab.md gives it, on the installed package: its
# install command copied from the installed guide as a user copies it, then
# where the unit starts the logger (--remote-dir's default is the working
# folder, which must be the writable state folder, not /).
step "The lab guide's service set-up"
lab=/usr/share/doc/currentsense/lab.md
unit=/usr/lib/systemd/system/currentsense@.service
setup="$(awk '/^sudo install .*example\.conf/ { copying = 1 } copying { print; if ($0 !~ /\\$/) exit }' "$lab")"
[ -n "$setup" ] || fail "$lab has no 'sudo install ... example.conf' command"
[ -e /etc/currentsense ] && fail "/etc/currentsense exists already; this check creates and removes it"
made_etc=yes
$sudo bash -c "${setup#sudo }" || fail "the guide's command failed: $setup"
conf=/etc/currentsense/FT4ABCD.conf
[ "$(stat -c '%a %G' "$conf")" = "640 currentsense" ] || fail "$conf is $(stat -c '%a %G' "$conf"), not 640 currentsense"
cmp -s "$conf" /usr/share/doc/currentsense/example.conf || fail "$conf is not the example"
state="$(sed -n 's/^StateDirectory=//p' "$unit")"
working="$(sed -n 's/^WorkingDirectory=//p' "$unit")"
[ "$working" = "%S/$state" ] ||
  fail "the unit starts the logger in '${working:-/}', not in its state folder %S/$state: --remote's file names would go to a read-only folder"
echo "$setup"
echo "$conf: 640 currentsense; the logger starts in %S/$state"

step "currentsense --version"
shown="$(/usr/bin/currentsense --version)"
echo "$shown"
[ "$shown" = "currentsense $version" ] || fail "expected 'currentsense $version'"
[ "$(/usr/bin/currentsense-logger --version)" = "currentsense $version" ] ||
  fail "currentsense-logger --version does not say 'currentsense $version'"
/usr/bin/evk21-sim --help >/dev/null || fail "evk21-sim --help failed"

step "currentsense-logger loads none of the window's libraries"
libraries="$(ldd /usr/bin/currentsense-logger)"
grep -q libQt6Core <<<"$libraries" || fail "ldd names no libQt6Core: $libraries"
! grep -E 'libQt6(Gui|Widgets|PrintSupport|Network)|qcustomplot|libEGL|libGLX' <<<"$libraries" ||
  fail "currentsense-logger loads a library of the window, or Qt Network before it is asked for"
echo "$(wc -l <<<"$libraries") libraries, none of the window's, no Qt Network"

# The installed logger finds its network module in its private folder.
step "currentsense-logger --remote loads the network module"
port="$((20000 + RANDOM % 20000))"
status=0
timeout 60 /usr/bin/currentsense-logger --simulate --duration 1 --remote "127.0.0.1:$port" \
  >/dev/null 2>"$work/stderr" || status=$?
((status == 0)) || { cat "$work/stderr" >&2; fail "currentsense-logger --remote ended with status $status"; }
echo "listened on 127.0.0.1:$port"

# currentsense --headless becomes currentsense-logger (the same process).
step "Headless logger on the simulated board, 3 s of circuit 1 to stdout"
status=0
timeout 60 /usr/bin/currentsense --headless --simulate --circuits 1 --duration 3 --record - \
  >"$work/csv" 2>"$work/stderr" || status=$?
((status == 0)) || { cat "$work/stderr" >&2; fail "the headless logger ended with status $status"; }
# After the "#" lines of the header, the first line names the columns (two or
# more, none of them a number); the rows after it have as many fields.
awk -F, '/^#/ { next }
         !seen { seen = 1; columns = NF; named = NF >= 2; for (i = 1; i <= NF; i++) if ($i ~ /^[-+0-9.eE ]*$/) named = 0; next }
         NF == columns { rows++ }
         END { exit !(named && rows >= 1) }' "$work/csv" ||
  { head -n 15 "$work/csv" >&2; fail "no column line with a row after it"; }
grep -v '^#' "$work/csv" | head -n 1
echo "$(($(grep -vc '^#' "$work/csv") - 1)) rows"
