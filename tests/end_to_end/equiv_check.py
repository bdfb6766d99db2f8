#!/usr/bin/env python3
"""Independent check of a merged machine.

    equiv_check.py A.blif B.blif MERGED.blif [--workdir DIR]

Builds a reference composition of A and B with Yosys (both files as modules
of a generated top model that wires every input of one machine to the output
of the other machine bearing its name, shares inputs of equal names, and ORs
outputs that both machines drive), then proves MERGED sequentially equivalent
to it with ABC (`dsec`, or `cec` when neither has latches). Also checks that
ABC and Yosys read MERGED without errors or warnings.

Exit status: 0 equivalent and clean, 1 not equivalent or a read complaint,
77 when Yosys or ABC is not installed, 2 usage or tool failure.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

ABC = shutil.which("berkeley-abc") or shutil.which("abc")
YOSYS = shutil.which("yosys")


def logical_lines(path):
    """Lines of a BLIF file with comments removed and continuations joined."""
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    out, pending = [], ""
    for raw in text.splitlines():
        line = raw.split("#", 1)[0].rstrip()
        if line.endswith("\\"):
            pending += line[:-1] + " "
            continue
        out.append(pending + line)
        pending = ""
    if pending:
        out.append(pending)
    return out


def interface(path):
    inputs, outputs, latches = [], [], 0
    for line in logical_lines(path):
        words = line.split()
        if not words:
            continue
        if words[0] == ".inputs":
            inputs += words[1:]
        elif words[0] == ".outputs":
            outputs += words[1:]
        elif words[0] == ".latch":
            latches += 1
    return inputs, outputs, latches


def renamed_copy(src, dst, model):
    """A copy of one BLIF model under another model name."""
    done = False
    with open(src, "rb") as f, open(dst, "wb") as g:
        for raw in f:
            if not done and raw.lstrip().startswith(b".model"):
                g.write(b".model " + model.encode() + b"\n")
                done = True
            else:
                g.write(raw)


def write_top(path, ins_a, outs_a, ins_b, outs_b):
    def net_out(k, name):
        return "fsmfuse_ref_m%d_%s" % (k, name)

    top_inputs, top_outputs, drivers = [], [], {}
    conns = []
    for k, (ins, outs, other_outs) in enumerate(
            [(ins_a, outs_a, outs_b), (ins_b, outs_b, outs_a)]):
        pins = []
        wired_outs = set()
        for i in ins:
            if i in other_outs:
                pins.append("%s=%s" % (i, net_out(1 - k, i)))
            else:
                pins.append("%s=%s" % (i, i))
                if i not in top_inputs:
                    top_inputs.append(i)
        for o in outs:
            pins.append("%s=%s" % (o, net_out(k, o)))
        conns.append(pins)
    for k, (outs, other_ins) in enumerate([(outs_a, ins_b), (outs_b, ins_a)]):
        for o in outs:
            if o in other_ins:
                continue  # a wire: internal to the composition
            if o not in top_outputs:
                top_outputs.append(o)
            drivers.setdefault(o, []).append(net_out(k, o))
    with open(path, "w") as f:
        f.write(".model fsmfuse_ref_top\n")
        f.write(".inputs %s\n" % " ".join(top_inputs))
        f.write(".outputs %s\n" % " ".join(top_outputs))
        f.write(".subckt fsmfuse_ref_a %s\n" % " ".join(conns[0]))
        f.write(".subckt fsmfuse_ref_b %s\n" % " ".join(conns[1]))
        for o in top_outputs:
            nets = drivers[o]
            f.write(".names %s %s\n" % (" ".join(nets), o))
            if len(nets) == 1:
                f.write("1 1\n")
            else:
                f.write("1- 1\n-1 1\n")
        f.write(".end\n")


def run(cmd, cwd):
    p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return p.returncode, p.stdout.decode("latin-1")


def complaints(text):
    return [l for l in text.splitlines() if re.search(r"warning|error", l, re.I)]


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    workdir = None
    if "--workdir" in argv:
        workdir = argv[argv.index("--workdir") + 1]
        args.remove(workdir)
    if len(args) != 3:
        print(__doc__)
        return 2
    if not ABC or not YOSYS:
        print("SKIP: yosys or berkeley-abc is not installed")
        return 77
    a, b, merged = (os.path.abspath(x) for x in args)
    work = workdir or tempfile.mkdtemp(prefix="fsmfuse-equiv-")
    os.makedirs(work, exist_ok=True)

    # The merged file must read cleanly in both tools.
    rc, text = run([ABC, "-c", "read_blif %s" % merged], work)
    if rc != 0 or complaints(text):
        print("ABC complains about the merged file:\n" + text)
        return 1
    rc, text = run([YOSYS, "-q", "-p", "read_blif -sop %s" % merged], work)
    if rc != 0 or complaints(text):
        print("Yosys complains about the merged file:\n" + text)
        return 1

    ins_a, outs_a, lat_a = interface(a)
    ins_b, outs_b, lat_b = interface(b)
    renamed_copy(a, os.path.join(work, "ref_a.blif"), "fsmfuse_ref_a")
    renamed_copy(b, os.path.join(work, "ref_b.blif"), "fsmfuse_ref_b")
    write_top(os.path.join(work, "top.blif"), ins_a, outs_a, ins_b, outs_b)
    script = ("read_blif -sop ref_a.blif; read_blif -sop ref_b.blif; read_blif -sop top.blif; "
              "hierarchy -top fsmfuse_ref_top; flatten; techmap; opt_clean -purge; "
              "write_blif -noalias ref.blif")
    rc, text = run([YOSYS, "-q", "-p", script], work)
    if rc != 0:
        print("Yosys could not build the reference:\n" + text)
        return 2
    command = "dsec" if lat_a + lat_b > 0 else "cec"
    rc, text = run([ABC, "-c", "%s ref.blif %s" % (command, merged)], work)
    if "are equivalent" in text and "NOT" not in text.upper().replace("ARE EQUIVALENT", ""):
        if workdir is None:
            shutil.rmtree(work, ignore_errors=True)
        return 0
    print("ABC %s does not prove equivalence (work files in %s):\n%s" % (command, work, text))
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
