#!/usr/bin/env python3
"""Every gate-level cell of the installed Yosys, read by fsmfuse as Yosys
itself reads it.

    cells_check.py FSMFUSE

The cells come from Yosys (`help -cells`), their pins from its help text of
each cell, so that the list owes nothing to fsmfuse's own table. For each
cell, a file with one instance of it (every pin an input or the output of
the model, named after the pin) is merged by fsmfuse with a machine that
shares nothing with it, and the result proven (equiv_check.py) against the
file as Yosys reads it and makes it flat: `async2sync`, then `dfflegalize`
to plain flip-flops on the cell's clock edge, `techmap` for the gates.
Cells fsmfuse does not read (latches, the wide multiplexers, the tri-state
buffer) must be refused with status 1 and a message naming the file.

Exit status: 0 all agree, 1 a cell does not, 77 without Yosys or ABC.
"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

YOSYS = shutil.which("yosys")
ABC = shutil.which("berkeley-abc") or shutil.which("abc")
HERE = os.path.dirname(os.path.abspath(__file__))
REFUSED = re.compile(r"^\$_(DLATCH|DLATCHSR|SR|TBUF|MUX4|MUX8|MUX16)_")

OTHER = ".model other\n.inputs fsmfuse_x\n.outputs fsmfuse_y\n.names fsmfuse_x fsmfuse_y\n0 1\n.end\n"


def run(cmd, cwd):
    p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return p.returncode, p.stdout.decode("latin-1")


def cells():
    _, text = run([YOSYS, "-p", "help -cells"], ".")
    return sorted(set(re.findall(r"\$_[A-Z0-9_]+_", text)))


def pins(cell):
    _, text = run([YOSYS, "-p", "help %s" % cell], ".")
    m = re.search(re.escape(cell) + r" \(([^)]*)\)", text)
    if not m:
        return None
    names = [p.strip() for p in m.group(1).split(",")]
    # The truth table's columns, where the pin list leaves one out ($_AOI4_
    # and $_OAI4_ are listed as (A, B, C, Y)).
    t = re.search(r"Truth table:\s+([^|\n]*)\|\s*(\w+)", text)
    if t:
        for p in t.group(1).split():
            if p not in names:
                names.insert(len(names) - 1, p)
    return names


def check(fsmfuse, cell, root):
    work = tempfile.mkdtemp(prefix="cell-", dir=root)
    names = pins(cell)
    if not names:
        return "%s: no pins in Yosys's help" % cell
    out = "Q" if "Q" in names else "Y"
    ins = [p for p in names if p != out]
    with open(os.path.join(work, "cell.blif"), "w") as f:
        f.write(".model cell\n.inputs %s\n.outputs %s\n" % (" ".join(ins), out))
        f.write(".subckt %s %s\n.end\n" % (cell, " ".join("%s=%s" % (p, p) for p in names)))
    with open(os.path.join(work, "other.blif"), "w") as f:
        f.write(OTHER)
    rc, text = run([fsmfuse, "cell", "other"], work)
    if REFUSED.match(cell):
        if rc == 1 and "cell.blif:4: " in text:
            return None
        return "%s: should be refused with a message on line 4, status %d:\n%s" % (cell, rc, text)
    if rc != 0:
        return "%s: fsmfuse failed (%d):\n%s" % (cell, rc, text)
    legalize = "" if cell == "$_FF_" else \
        "async2sync; dfflegalize -cell $_DFF_P_ 01 -cell $_DFF_N_ 01; "
    rc, text = run([YOSYS, "-q", "-p", "read_blif cell.blif; %stechmap; opt_clean -purge; "
                    "write_blif -noalias ref.blif" % legalize], work)
    if rc != 0:
        return "%s: Yosys could not make the reference:\n%s" % (cell, text)
    rc, text = run([sys.executable, os.path.join(HERE, "equiv_check.py"), "ref.blif",
                    "other.blif", "cell_other.blif", "--open-inits-alike"], work)
    if rc != 0:
        return "%s: not proven (%d):\n%s" % (cell, rc, text)
    shutil.rmtree(work, ignore_errors=True)
    return None


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    if not YOSYS or not ABC:
        print("SKIP: yosys or berkeley-abc is not installed")
        return 77
    fsmfuse = os.path.abspath(argv[1])
    root = tempfile.mkdtemp(prefix="fsmfuse-cells-")
    all_cells = cells()
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        faults = [f for f in pool.map(lambda c: check(fsmfuse, c, root), all_cells) if f]
    for f in faults:
        print(f)
    read = [c for c in all_cells if not REFUSED.match(c)]
    print("%d cells read and proven, %d refused, %d faults" %
          (len(read), len(all_cells) - len(read), len(faults)))
    if not faults:
        shutil.rmtree(root, ignore_errors=True)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
