#!/usr/bin/env bash
# Runs a command under a private Xvfb server (Mesa's software GL) on a display that Xvfb
# picks itself (-displayfd), so parallel tests never share or fight over a display.
# The server is torn down when the command ends, whatever its outcome. It never resets when its
# last client leaves (-noreset): a test that starts one program after another would otherwise
# race the reset, and a program connecting during it is refused and ends before its window.
# It never auto-repeats a key (-r): a key that tests press and release through XTEST stays down
# as long as the machine's load keeps it there, and past the repeat delay a busy machine would
# turn one typed character into several.
set -u
XVFB_SCREEN=${VT_XVFB_SCREEN:-1280x1024x24}
fifo_dir=$(mktemp -d /tmp/vt_xvfb.XXXXXX)
mkfifo "$fifo_dir/fd"
Xvfb -displayfd 3 -screen 0 "$XVFB_SCREEN" -noreset -r -nolisten tcp +extension GLX +extension RANDR \
     3>"$fifo_dir/fd" >"$fifo_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
cleanup() { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -rf "$fifo_dir"; }
trap cleanup EXIT
display=""
read -r -t 30 display <"$fifo_dir/fd" || true
if [ -z "$display" ]; then
  echo "with_xvfb: Xvfb did not start:"; cat "$fifo_dir/xvfb.log"
  exit 1
fi
export DISPLAY=":$display"
export LIBGL_ALWAYS_SOFTWARE=1
"$@"
