#!/usr/bin/env bash
# How scripts/soak judges its samples, on made-up runs of a known shape: a
# pool that fills in steps and stays passes, a leak fails however slow it
# is against the run, and a run that never settles fails.
# Usage: soak_judge_test.sh SOAK_SCRIPT
set -u
soak=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/fbjudge.XXXXXX")
trap 'rm -rf "$dir"' EXIT
failures=0

# A run of $1 seconds sampled every 10 s, switching every 5 s, its memory,
# threads and open files given as awk expressions of t (seconds), sw
# (switches so far), i (the sample's number), procs (the processors) and
# pool (the threads of Qt's pool, $6, or 4; each holds an eventfd, and two
# more are the program's own); all six combinations of source and trigger
# come round in the first six switches unless $5 says how many ever do.
samples() {
  awk -v secs="$1" -v combos="${5:-6}" -v procs="$(nproc)" "BEGIN {
    for (t = 10; t <= secs; t += 10) {
      i++; sw = int(t / 5); co = sw < combos ? sw : combos; pool = ${6:-4}
      print t, $2, $3, $4, sw, co, pool, pool + 2
    }
  }"
}

# Expects the judgement of the samples on stdin to end with status $2 and
# to say $3 (a fixed string; an empty one for none): case name $1.
expect() {
  local name=$1 status=$2 says=$3 out code
  cat >"$dir/samples"
  out=$("$soak" --judge "$dir/samples" 2>&1)
  code=$?
  if [ "$code" -ne "$status" ] || { [ -n "$says" ] && ! grep -qF -- "$says" <<<"$out"; }; then
    echo "FAIL: $name: status $code (wanted $status), wanted '$says' in:"
    sed 's/^/  /' <<<"$out"
    failures=$((failures + 1))
  fi
}

flat=100000
# A clip's decoder threads and its open file, caught by every third sample.
burst='(i % 3 == 0)'

# The pool of a 15-processor machine filling on a loaded one: open files
# 17, then 21 at 130 s, 22 at 230 s, 23 at 490 s, 23-24 to the end.
samples 6000 $flat "16 + 15 * $burst" \
  "t < 130 ? 17 : t < 230 ? 21 : t < 490 ? 22 : 23 + i % 2" |
  expect "a pool filling for 8 minutes, over 100 minutes" 0 ""
# The same in three minutes: 18 for the first minute, 20 after it.
samples 180 $flat "16 + 15 * $burst" "(t <= 60 ? 18 : t < 100 ? 19 : 20) + $burst" |
  expect "a pool filling, over three minutes" 0 ""
# The pool growing all through a run on a loaded machine, each of its
# threads with its eventfd, the rest flat.
samples 180 $flat "8 + pool + 15 * $burst" "12 + pool + $burst" 6 "t < 50 ? 5 : t < 90 ? 7 : t < 130 ? 9 : 12" |
  expect "Qt's pool filling all through three minutes" 0 ""
samples 180 $flat "8 + pool" "12 + pool" 6 "procs + (i % 4 == 0)" |
  expect "an expired thread of a full pool still ending as the next starts" 0 ""
samples 180 $flat "8 + pool" "12 + pool" 6 "procs + 1" |
  expect "Qt's pool beyond the processors" 1 "FAIL: Qt's pool holds more threads"
samples 180 $flat "16 + 15 * $burst" "17 + sw" |
  expect "a descriptor per switch" 1 "FAIL: open files grow"
samples 180 $flat "16 + int(sw / 3) + 15 * $burst" "17 + $burst" |
  expect "a thread per camera switch" 1 "FAIL: threads grow"
samples 7200 $flat 16 "20 + int(t / 600) + $burst" |
  expect "a descriptor every ten minutes, over two hours" 1 "FAIL: open files grow"
samples 7200 "$flat + t * 2 * 1024 / 3600" 16 20 |
  expect "memory growing 2 MB an hour" 1 "FAIL: memory grows"
samples 180 $flat 16 20 4 |
  expect "the camera never coming round" 1 "FAIL: never settled: 4 of the 6"
samples 60 $flat 16 20 |
  expect "too short to judge" 1 "FAIL: too few samples once settled"

[ "$failures" -eq 0 ] && echo "all judgements as expected"
exit $((failures > 0))
