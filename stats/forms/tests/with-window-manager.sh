#!/bin/sh
# Runs a command on the X server of xvfb-run with openbox managing its windows, as
# on a user's desktop: windows get their frames and title bars, and the screen's
# available area leaves room for them. Used by the ctest entries run under xvfb-run.
ready="$(mktemp -u)"
openbox --startup "touch $ready" >/dev/null 2>&1 &
wm=$!
# The command starts once openbox manages the screen (at most about ten seconds).
tries=0
while [ ! -e "$ready" ] && [ "$tries" -lt 100 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
rm -f "$ready"
"$@"
rc=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit "$rc"
