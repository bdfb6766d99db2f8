#!/usr/bin/env bash
# Opens the real message box of `fsmfuse -v` in a virtual X server, checks
# that its window appears, closes it with Return and checks the exit status.
set -u
fsmfuse=$1
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "SKIP: Xvfb or xdotool is not installed"; exit 77
fi
display=""
for n in $(seq 91 120); do
  if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "SKIP: no free display number"; exit 77; }
# -noreset: without it the server resets each time its last client leaves,
# and a connection made during that reset (fsmfuse's, right after the probes
# below) is refused, so the run would fall back to the terminal.
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
out=""
trap 'kill $fsm $xvfb 2>/dev/null; wait 2>/dev/null; [ -z "$out" ] || rm -f "$out"' EXIT
fsm=""
for _ in $(seq 200); do
  DISPLAY=$display xdotool getmouselocation >/dev/null 2>&1 && break
  sleep 0.1
done
if ! DISPLAY=$display xdotool getmouselocation >/dev/null 2>&1; then
  echo "SKIP: Xvfb did not start"; exit 77
fi
out=$(mktemp)
DISPLAY=$display "$fsmfuse" -v >"$out" 2>&1 &
fsm=$!
window=""
# A sanitizer build on a loaded machine can take many seconds to map its box.
for _ in $(seq 600); do
  window=$(DISPLAY=$display xdotool search --onlyvisible --class . 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  kill -0 "$fsm" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "FAIL: no message box window appeared"
  kill -0 "$fsm" 2>/dev/null || { echo "fsmfuse had ended:"; cat "$out"; }
  exit 1
fi
echo "window $window, class $(DISPLAY=$display xdotool getwindowclassname "$window" 2>/dev/null), $(DISPLAY=$display xdotool getwindowgeometry "$window" | tr "\n" " ")"
if [ -s "$out" ]; then echo "FAIL: the text went to the terminal:"; cat "$out"; exit 1; fi
sleep 0.3
DISPLAY=$display xdotool windowactivate --sync "$window" key Return 2>/dev/null ||
  DISPLAY=$display xdotool key --window "$window" Return
for _ in $(seq 300); do kill -0 "$fsm" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$fsm" 2>/dev/null; then echo "FAIL: the box did not close on Return"; exit 1; fi
wait "$fsm"; status=$?
fsm=""
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; exit 1; }
echo "PASS: box opened and closed, exit status 0"
