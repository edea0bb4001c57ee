#!/usr/bin/env bash
# Installs what is missing (Debian 12), builds the program (Release) and starts XKTCut.
# Without a graphical display it runs the batch command on the sample capture instead.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash tools/install-deps.sh

cmake -S . -B build/program -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DXKT_BUILD_TESTS=OFF -DXKT_BUILD_BENCH=OFF >/dev/null
cmake --build build/program -j "$(nproc)"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
  exec "$root/build/program/ui/XKTCut" "$@"
fi

echo "XKTCut needs a graphical display (X11 or Wayland); running xktcut-batch on examples/Pelkor.xkt instead."
work=$(mktemp -d "${TMPDIR:-/tmp}/xktcut-sample.XXXXXX")
# The outputs land beside the capture, so work on a copy.
cp examples/Pelkor.xkt "$work/"
status=0
(cd "$work" && "$root/build/program/cli/xktcut-batch" --defaults Pelkor.xkt) || status=$?
echo "Files in $work:"
ls -l "$work"
exit "$status"
