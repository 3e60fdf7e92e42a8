#!/bin/bash
# Runs a command beside a system bus and a polkit service of its own, for a machine that runs
# neither. Call it inside a private mount namespace (unshare -m --propagation private): the bus's
# folder is a tmpfs seen by this namespace only.
set -u
mkdir -p /run/dbus && mount -t tmpfs tmpfs /run/dbus || exit 90
bus=$(dbus-daemon --system --fork --nopidfile --print-pid) || exit 91
/usr/lib/polkit-1/polkitd --no-debug > /dev/null 2>&1 &
pk=$!
for _ in $(seq 50); do
  dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.ListNames 2>/dev/null | grep -q PolicyKit1 && break
  sleep 0.2
done
"$@"
rc=$?
kill "$pk" "$bus"
exit $rc
