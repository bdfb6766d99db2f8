#!/usr/bin/env bash
# Synthesises two Verilog machines to BLIF as a user would, merges them with
# fsmfuse and proves the result (merge_and_check.sh), then has fsmfuse read
# its own output back by merging it with a machine that shares no name, and
# checks its merge report against the merge (report_check.py).
#   synth_merge_check.sh FSMFUSE A.v FLOW_A B.v FLOW_B
# FLOW is `yosys` (flip-flops as clocked latches, Yosys's names; the flow the
# README gives), `yosys-raw` (the same without opt_clean, as a first try
# would be: `abc` leaves buffers and a net that nothing drives) or `abc`
# (that file through ABC's strash: latches without a clock, ABC's names,
# initial value 2 for a register without a reset value).
set -u
fsmfuse=$1; a=$2; flow_a=$3; b=$4; flow_b=$5
here=$(cd "$(dirname "$0")" && pwd)
abc=$(command -v berkeley-abc || command -v abc)
yosys=$(command -v yosys)
[ -n "$abc" ] && [ -n "$yosys" ] || { echo "SKIP: yosys or berkeley-abc is not installed"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/fsmfuse-synth-XXXXXX")
trap 'rm -rf "$work"' EXIT

# synth VERILOG FLOW OUT.blif
synth() {
  # dfflegalize leaves only positive-edge flip-flops with an initial value
  # of 0 or 1 or none, which write_blif writes as `.latch D Q re clk INIT`;
  # without it they are `.subckt $_DFF..._` cells (yosys_flow_check.sh merges those).
  local clean="opt_clean;"
  [ "$2" = yosys ] || clean=
  if ! "$yosys" -q -p "read_verilog $1; synth -flatten -auto-top; dfflegalize -cell \$_DFF_P_ 01; \
                       abc -g AND,OR,XOR; $clean write_blif $work/yosys.blif" >"$work/synth.out" 2>&1; then
    echo "yosys could not synthesise $1:"; cat "$work/synth.out"; exit 2
  fi
  case $2 in
    yosys|yosys-raw) mv "$work/yosys.blif" "$3" ;;
    abc)
      if ! "$abc" -c "read_blif $work/yosys.blif; strash; write_blif $3" >"$work/synth.out" 2>&1 \
         || [ ! -s "$3" ]; then
        echo "ABC could not rewrite $1:"; cat "$work/synth.out"; exit 2
      fi ;;
    *) echo "unknown flow $2"; exit 2 ;;
  esac
}
synth "$a" "$flow_a" "$work/a.blif"
synth "$b" "$flow_b" "$work/b.blif"
"$here/merge_and_check.sh" "$fsmfuse" "$work/a.blif" "$work/b.blif" "$here/data/buffer.blif" || exit $?
# What the report says of the pair is what the merge made of it.
python3 "$here/report_check.py" "$fsmfuse" "$work/a.blif" "$work/b.blif"
status=$?
[ $status -eq 0 ] || [ $status -eq 77 ] || exit 1
echo "PASS: $(basename "$a") ($flow_a) + $(basename "$b") ($flow_b)"
