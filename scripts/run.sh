#!/usr/bin/env bash
# Installs the packages, builds FlowmillV2 and starts it: on the display when there is one, else
# under Xvfb with a loopback demo context (receiver #1 and sender #1 on 127.0.0.1, both
# statistics exports on) for a few seconds, then a session-end close (SIGTERM), and prints the
# export lines. Arguments go to FlowmillV2 when it runs on the display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"${FLOWMILL_JOBS:-$(nproc)}" --target FlowmillV2 flowmill-ctx
# The install step: as root it gives the installed program the rights for ping rows and the
# automation server's port (file capabilities); as another user it prints the command.
cmake --install build --prefix build/install
program=build/install/bin/FlowmillV2

# The install step: the user guide's page table and date, and the version server's settings, go
# into FlowmillV2's system-scope settings (a file readable by its owner only).
guide=build/src/flowmill/FlowmillV2Standard_UserGuide
if [ "$(id -u)" -eq 0 ]; then
  build/tools/flowmill-guide/flowmill-guide install "$guide.pdf" "$guide.pages"
else
  sudo --preserve-env=XDG_CONFIG_DIRS build/tools/flowmill-guide/flowmill-guide install "$guide.pdf" "$guide.pages"
fi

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
