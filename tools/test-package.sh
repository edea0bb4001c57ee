#!/usr/bin/env bash
# Builds the Debian package (tools/build-deb.sh) and checks it as a Debian user meets it:
# lintian finds no error nor warning and its dependencies can be installed; installed, the
# programs, manual pages, desktop entry, AppStream data and file type work; removed, it
# leaves no file behind.
# Installing changes the system, so that part runs only as root and only when asked:
# in CI (CI=true) or with XKT_TEST_INSTALL=1. It refuses to touch an xktcut package that
# is already installed.
set -euo pipefail
cd "$(dirname "$0")/.."

deb=$(bash tools/build-deb.sh)
package=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)
echo "== $deb"

echo "== lintian"
lintian --fail-on error,warning "$deb"

echo "== dependencies can be installed"
apt-get install --simulate -q "$deb" >/dev/null

if [ "$(id -u)" -ne 0 ] || { [ "${CI:-}" != true ] && [ "${XKT_TEST_INSTALL:-0}" != 1 ]; }; then
  echo "Not installing the package (needs root, and CI=true or XKT_TEST_INSTALL=1)."
  exit 0
fi
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'installed'; then
  echo "$package is installed already; remove it first (dpkg -r $package)." >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/xkt-package.XXXXXX")
removed=false
cleanup() {
  $removed || dpkg -r "$package" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# Every file and folder where a package or its triggers could leave something.
snapshot() {
  local roots=() dir
  for dir in /usr /etc /opt /srv /var/lib; do [ -d "$dir" ] && roots+=("$dir"); done
  find "${roots[@]}" \
       \( -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/lib/systemd \) -prune -o -print |
    LC_ALL=C sort
}
snapshot > "$work/before"

if grep -rqs '^path-exclude=/usr/share/man' /etc/dpkg/dpkg.cfg.d/; then
  echo "Note: dpkg is set to leave out manual pages (/etc/dpkg/dpkg.cfg.d), so man -w will fail." >&2
fi
echo "== dpkg -i"
dpkg -i "$deb"
failed=0
check() {  # check DESCRIPTION COMMAND...: runs the command, reports and counts a failure
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; failed=1; fi
}
equals() { [ "$1" = "$2" ] || { echo "  got '$1', expected '$2'" >&2; return 1; }; }

check "xktcut-batch --version" equals "$(xktcut-batch --version)" "xktcut-batch $version"
check "man -w xktcut-batch" equals "$(man -w xktcut-batch)" /usr/share/man/man1/xktcut-batch.1.gz
check "man -w XKTCut" equals "$(man -w XKTCut)" /usr/share/man/man1/XKTCut.1.gz
cp examples/Pelkor.xkt "$work/"
check "xktcut-batch analyses the sample capture" \
  bash -c "cd '$work' && xktcut-batch --defaults -q Pelkor.xkt && test -s REGISTR.TXT"
mkdir "$work/window" && cp examples/Pelkor.xkt "$work/window/"
# The desktop entry passes the chosen captures as arguments (%F). The window stays open
# after its run, so it is closed once its outputs equal those of xktcut-batch (or after 20 s).
same_outputs() {
  local f
  for f in REGISTR.TXT UE_RAM.NVR UE_RAM.TXT; do cmp -s "$work/$f" "$work/window/$f" || return 1; done
}
analysed_by_window() {
  (cd "$work/window" && XDG_CONFIG_HOME="$work/window" QT_QPA_PLATFORM=offscreen \
     exec XKTCut Pelkor.xkt) &
  local pid=$! i
  for i in $(seq 200); do same_outputs && break; sleep 0.1; done
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  same_outputs
}
check "XKTCut analyses a capture named on its command line, as xktcut-batch does" analysed_by_window
check "desktop-file-validate" desktop-file-validate /usr/share/applications/xktcut.desktop
for metainfo in $(dpkg -L "$package" | grep '^/usr/share/metainfo/.*\.xml$'); do
  check "appstreamcli validate $metainfo" appstreamcli validate --no-net "$metainfo"
done
# The shared-mime-info trigger has built the database that xdg-mime reads.
: > "$work/capture.xkt"
: > "$work/capture.VYR"
check "xdg-mime: .xkt" equals "$(xdg-mime query filetype "$work/capture.xkt")" text/x-xktcut-capture
check "xdg-mime: .VYR" equals "$(xdg-mime query filetype "$work/capture.VYR")" text/x-xktcut-capture
# Where an icon cache is kept, the hicolor-icon-theme trigger has added the icon to it.
icon_cache=/usr/share/icons/hicolor/icon-theme.cache
if [ -e "$icon_cache" ]; then
  check "the icon cache holds xktcut" grep -qa xktcut "$icon_cache"
fi
# The desktop-file-utils trigger has listed the entry for the type, so file managers offer it.
check "mimeinfo.cache offers xktcut.desktop" \
  grep -q '^text/x-xktcut-capture=.*xktcut\.desktop' /usr/share/applications/mimeinfo.cache
check "xdg-mime: default application" \
  equals "$(xdg-mime query default text/x-xktcut-capture)" xktcut.desktop

echo "== dpkg -r"
dpkg -r "$package"
removed=true
snapshot > "$work/after"
# Files that appeared meanwhile and belong to another package (another apt run on a
# shared machine) are not ours.
left=$(comm -13 "$work/before" "$work/after" | while read -r path; do
         dpkg -S "$path" >/dev/null 2>&1 || echo "$path"
       done)
gone=$(comm -23 "$work/before" "$work/after")
check "dpkg -r leaves no file behind" equals "$left" ""
check "dpkg -r removes no file it did not install" equals "$gone" ""
check "no dpkg records left" equals "$(ls /var/lib/dpkg/info/ | grep "^$package[.:]" || true)" ""
check "the file type has left the MIME database" \
  test ! -e /usr/share/mime/text/x-xktcut-capture.xml
if [ -e "$icon_cache" ]; then
  check "the icon cache no longer holds xktcut" bash -c "! grep -qa xktcut '$icon_cache'"
fi
check "mimeinfo.cache no longer offers xktcut.desktop" \
  bash -c '! grep -qs xktcut /usr/share/applications/mimeinfo.cache'

[ "$failed" = 0 ] && echo "== the package installs, works and removes cleanly"
exit "$failed"
