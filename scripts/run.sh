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
# The install step: the three programs in build/install/bin, the documents in
# build/install/share/flowmill-v2; as root also FlowmillV2's rights for ping rows and the
# automation server's port, and the machine-wide settings every user reads (help page table,
# guide date, the programs' paths). As another user it prints the commands for root.
cmake --install build --prefix build/install
install=$(cd build/install && pwd)
program=$install/bin/FlowmillV2

# Another user: the machine-wide settings for this install through sudo when they are not
# there yet and sudo is installed; else the one command for root, and on.
if [ "$(id -u)" -ne 0 ]; then
  docs=$install/share/flowmill-v2
  guide=(install "$docs/FlowmillV2Standard_UserGuide.pdf" "$docs/FlowmillV2Standard_UserGuide.pages" "$install/bin")
  system_dirs=${XDG_CONFIG_DIRS:-/etc/xdg}
  settings=${system_dirs%%:*}/Orvane/FlowmillV2.ini
  guide_date=$(date -u -r "$docs/FlowmillV2Standard_UserGuide.pdf" +%Y%m%d)
  if ! { grep -qxF "FMV2Path=$program" "$settings" && grep -qxF "AcroReadInfo=$guide_date" "$settings"; } 2>/dev/null; then
    if command -v sudo >/dev/null 2>&1; then
      sudo --preserve-env=XDG_CONFIG_DIRS "$install/libexec/flowmill-v2/flowmill-guide" "${guide[@]}" ||
        echo "Help stays unavailable until root runs: $install/libexec/flowmill-v2/flowmill-guide ${guide[*]}"
    else
      echo "Help and the Automation Tool menu need the machine-wide settings; as root run:"
      echo "  $install/libexec/flowmill-v2/flowmill-guide ${guide[*]}"
    fi
  fi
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
