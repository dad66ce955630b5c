#!/usr/bin/env bash
# A short soak of a driver that leaks one descriptor and one thread at
# every switch (FB_SOAK_LEAK, the driver's own, never the program's) must
# fail on both, and on nothing else: the program still ends cleanly.
# Usage: soak_leak_test.sh SOAK_SCRIPT DRIVER
set -u
out=$(FB_SOAK_SWITCH_MS=300 FB_SOAK_SAMPLE_S=1 FB_SOAK_LEAK="files threads" "$1" 30 "$2" 2>&1)
code=$?
echo "$out"
fails=$(grep '^FAIL' <<<"$out")
wanted=$'FAIL: threads grow: their level rose from each of 4 parts to the next\nFAIL: open files grow: their level rose from each of 4 parts to the next'
if [ "$code" -ne 1 ] || [ "$fails" != "$wanted" ]; then
  echo "FAIL: wanted status 1 and exactly these failures:"
  echo "$wanted"
  exit 1
fi
echo "both leaks caught"
