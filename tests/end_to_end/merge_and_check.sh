#!/usr/bin/env bash
# Merges two machines with fsmfuse and proves the result equivalent to an
# independent reference composition (see equiv_check.py).
#   merge_and_check.sh FSMFUSE A.blif B.blif [C.blif]
# With a third machine, the merged machine of A and B is merged again with C
# and checked against the reference composition of (A with B) with C; that
# reading of fsmfuse's own output must not warn.
set -u
fsmfuse=$1; a=$2; b=$3; c=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
# A checkout without the benchmark circuits beside it skips (ctest: 77).
for f in "$a" "$b" ${c:+"$c"}; do
  [ -f "$f" ] || { echo "SKIP: $f not found"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/fsmfuse-e2e-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$a" "$work/first.blif"
cp "$b" "$work/second.blif"
cd "$work"
if ! "$fsmfuse" first second >run.out 2>run.err; then
  echo "fsmfuse first second failed:"; cat run.out run.err; exit 1
fi
python3 "$here/equiv_check.py" first.blif second.blif first_second.blif || exit $?
[ -n "$c" ] || { echo "PASS: $(basename "$a") + $(basename "$b")"; exit 0; }
cp "$c" "$work/third.blif"
if ! "$fsmfuse" first_second third >run3.out 2>run3.err; then
  echo "fsmfuse first_second third failed:"; cat run3.out run3.err; exit 1
fi
# fsmfuse reads its own output as it reads any clean file. What the merge
# says of the two machines (outputs both drive, no wire between them) is no
# complaint about reading.
merge_notes='^warning: ([0-9]+ outputs? (is|are) driven by both|no signal is wired between) '
if grep -i warning run3.err | grep -qv -E "$merge_notes"; then
  echo "fsmfuse warns on reading its own output:"; cat run3.err; exit 1
fi
# The reference for the three-way merge: the checked two-way merge with C.
python3 "$here/equiv_check.py" first_second.blif third.blif first_second_third.blif || exit $?
echo "PASS: $(basename "$a") + $(basename "$b") + $(basename "$c")"
