#!/usr/bin/env bash
# Two Verilog machines turned into BLIF by the shortest Yosys flow, merged by
# fsmfuse as they come (Yosys's cells, hierarchies, .conn lines), and the
# merge proven equivalent to the same pair through Yosys's own flat flow.
#   yosys_flow_check.sh FSMFUSE A.v B.v FLOW [wrong]
# Each file's top module is named as the file. FLOW:
#   default  synth -top T; write_blif            (a hierarchy stays one)
#   conn     synth -top T; write_blif -conn      (connections as .conn lines)
#   flat     synth -flatten -top T; write_blif
#   icells   synth -top T; write_blif -icells -cname  (gates as cells too, named instances)
# The reference: synth -flatten, async2sync, dfflegalize to plain flip-flops
# on the design's clock edge, abc -g AND,OR,XOR, opt_clean; equiv_check.py
# proves the merge against the composition of the two by name (latches
# matched by name where Yosys's names and fsmfuse's agree). Then fsmfuse
# reads its own output back without a warning.
# With `wrong`, the first cell of A has its last polarity turned over: the
# check must then fail (status 1), which proves the checker sees a fault.
set -u
fsmfuse=$1; a=$2; b=$3; flow=$4; wrong=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
abc=$(command -v berkeley-abc || command -v abc)
yosys=$(command -v yosys)
[ -n "$abc" ] && [ -n "$yosys" ] || { echo "SKIP: yosys or berkeley-abc is not installed"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/fsmfuse-flow-XXXXXX")
trap 'rm -rf "$work"' EXIT

# yosys_run SCRIPT: runs Yosys, shows its output and stops if it fails.
yosys_run() {
  if ! "$yosys" -q -p "$1" >"$work/yosys.out" 2>&1; then
    echo "yosys failed on: $1"; cat "$work/yosys.out"; exit 2
  fi
}

# make VERILOG NAME: NAME.blif by the flow, ref_NAME.blif by the reference.
make() {
  local top; top=$(basename "$1" .v)
  case $flow in
    default) yosys_run "read_verilog $1; synth -top $top; write_blif $work/$2.blif" ;;
    conn) yosys_run "read_verilog $1; synth -top $top; write_blif -conn $work/$2.blif" ;;
    flat) yosys_run "read_verilog $1; synth -flatten -top $top; write_blif $work/$2.blif" ;;
    icells) yosys_run "read_verilog $1; synth -top $top; write_blif -icells -cname $work/$2.blif" ;;
    *) echo "unknown flow $flow"; exit 2 ;;
  esac
  # The reference keeps the design's clock edge.
  local cell='$_DFF_P_'
  grep -q '^\.subckt \$_[A-Z]*DFF[A-Z]*_N\|^\.latch .* fe ' "$work/$2.blif" && cell='$_DFF_N_'
  yosys_run "read_verilog $1; synth -flatten -top $top; async2sync; dfflegalize -cell $cell 01;
             abc -g AND,OR,XOR; opt_clean; write_blif $work/ref_$2.blif"
}
make "$a" first
make "$b" second
if [ -n "$wrong" ]; then
  python3 - "$work/first.blif" <<'PY' || exit 2
import re, sys
text = open(sys.argv[1]).read()
m = re.search(r"^\.subckt \$_[A-Z]*DFF[A-Z]*_[PN01]*([PN])_ ", text, re.M)
if not m:
    sys.exit("no flip-flop cell to turn over")
flip = "N" if m.group(1) == "P" else "P"
open(sys.argv[1], "w").write(text[:m.start(1)] + flip + text[m.end(1):])
PY
fi
cd "$work"
if ! "$fsmfuse" first second >run.out 2>run.err; then
  echo "fsmfuse first second failed:"; cat run.out run.err; exit 1
fi
python3 "$here/equiv_check.py" ref_first.blif ref_second.blif first_second.blif --workdir equiv \
  --latches-by-name --undriven-from first.blif second.blif || exit $?
# fsmfuse reads its own output as it reads any clean file.
cp "$here/data/buffer.blif" third.blif
# The merge's own notes (outputs both drive, nothing wired) are no
# complaint about the file.
merge_notes='^warning: ([0-9]+ outputs? (is|are) driven by both|no signal is wired between) '
if ! "$fsmfuse" first_second third >run3.out 2>run3.err ||
   grep -i warning run3.err | grep -qv -E "$merge_notes"; then
  echo "fsmfuse does not read its own output cleanly:"; cat run3.out run3.err; exit 1
fi
echo "PASS: $(basename "$a") + $(basename "$b") ($flow)"
