#!/usr/bin/env bash
# Installs the packages, builds and installs the suite and starts FlowmillV2: on the display when
# there is one, else under Xvfb with a loopback demo context (receiver #1 and sender #1 on
# 127.0.0.1, both statistics exports on) for a few seconds, then a session-end close (SIGTERM),
# and prints the export lines. Arguments go to FlowmillV2 when it runs on the display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"${FLOWMILL_JOBS:-$(nproc)}" --target FlowmillV2 Reruzoziz Uplifter flowmill-guide flowmill-ctx
# The demo install: the three programs in build/install/bin, the documents in
# build/install/share/flowmill-v2; as root also FlowmillV2's rights for ping rows and the
# automation server's port (as another user the install step prints the one command for root).
# The machine-wide settings every user reads are left as they are: only an install into a
# prefix writes them (README, "Installing the suite").
FLOWMILL_DEMO_INSTALL=1 cmake --install build --prefix "$PWD/build/install"
program=$PWD/build/install/bin/FlowmillV2

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program" "$@"
fi

seconds=${FLOWMILL_DEMO_SECONDS:-5}
demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
# Settings and data of the demo stay in its own folder; the user's are not touched.
export XDG_CONFIG_HOME="$demo/config" XDG_DATA_HOME="$demo/data" FLOWMILL_PRESENCE_NAME="fmv2-demo-$$"
mkdir -p "$XDG_CONFIG_HOME/Orvane" "$demo/export"
port=$(( 20000 + $$ % 20000 ))
rpc=$(( port + 1 ))
printf '[Settings]\nRPCPort=%s\nCheckNewVersion=0\nStartingMode=1\n' "$rpc" > "$XDG_CONFIG_HOME/Orvane/FlowmillV2.ini"
build/tools/flowmill-ctx/flowmill-ctx loopback "$demo/demo.Ctx" "$port" "$demo/export"

echo "FlowmillV2 under Xvfb: receiver #1 and sender #1 on 127.0.0.1:$port for $seconds s"
xvfb-run -a "$program" "-CONTEXT:$demo/demo.Ctx" -R -S01 &
runner=$!
sleep "$seconds"
# The session ends: the program closes without prompts (xvfb-run passes SIGTERM on).
pkill -TERM -P "$runner" -x FlowmillV2 2>/dev/null || kill -TERM "$runner" 2>/dev/null || true
status=0
wait "$runner" || status=$?
for side in sender receiver; do
  file="$demo/export/$side-export.txt"
  echo "--- $side export ($file)"
  if [ -f "$file" ]; then cat "$file"; else echo "(no export file written)"; fi
done
echo "FlowmillV2 ended with exit code $status"
exit "$status"
