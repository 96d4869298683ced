#!/bin/sh
# Runs a test program on an X server of its own, so that it meets the X11
# platform's key bindings and clipboards. Xvfb picks a free display itself
# and names it once it takes clients.
fifo=$(mktemp -u) || exit 1
mkfifo "$fifo" || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
server=$!
read -r display <"$fifo"
rm -f "$fifo"
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@"
status=$?
kill "$server"
wait "$server" 2>/dev/null
exit $status
