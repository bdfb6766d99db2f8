#!/usr/bin/env python3
"""Independent check of a merged machine.

    equiv_check.py A.blif B.blif MERGED.blif [--workdir DIR]

Builds a reference composition of A and B with Yosys (both files as modules
of a generated top model that wires every input of one machine to the output
of the other machine bearing its name, shares inputs of equal names, and ORs
outputs that both machines drive), then proves MERGED sequentially equivalent
to it with ABC (`dsec`, or `cec` when neither has latches). Also checks that
ABC and Yosys read MERGED without errors or warnings, and that MERGED keeps
every latch's clock and initial value. A net that nothing drives (ABC warns
and drives it with 0) is allowed in MERGED only where A or B had it.

Names are taken as BLIF takes them: any blank-separated word (`q[0]`,
`$abc$12$new_n5_`, `$0\\req[0:0]`). The generated top is written in BLIF,
which needs no escaping, only that no name holds `=` (a `.subckt` pin).

Latches. The merge keeps the latches of A, then those of B, in file order,
each under its machine's prefix, so latch i of MERGED is checked textually
against latch i of A then B: the same initial value (an omitted one is 3),
written out when the latch names a clock (ABC reads `.latch IN OUT re clk` as
starting at 0), and the clock of the machines (TYPE and CTRL; a machine
without one runs on the other's). ABC's proof cannot see clocks: it takes
every latch as a register of one common clock, which is what fsmfuse
assumes of a machine, so the clock is checked by text alone.

Initial values 2 (don't care) and 3 (unknown) both leave the first state
open. ABC's `dsec` would take them as 0, which proves one start only. Instead
each such latch, in A, B and MERGED alike, starts at 0 and is read through a
multiplexer that shows, in the first cycle, a fresh primary input named
after the latch's position (`fsmfuse_init_a<i>`, `fsmfuse_init_b<i>`), so
the proof covers every first state, with a latch of MERGED opened by the
same input as its source latch.

With --latches-by-name, the latches of MERGED are matched with those of A
and B by name where the names agree (A and B then come from another flow
than the files merged); a latch left unmatched with an open initial value
starts at 0 on both sides, so the proof covers that first state only.

With --undriven-from RAW_A RAW_B, the nets that nothing drives allowed in
MERGED are those of RAW_A and RAW_B (the files that were merged).

With --open-inits-alike, initial values 2 and 3 count as the same (a
reference written by Yosys says 2 where the merged file says 3).

Exit status: 0 equivalent and clean, 1 not equivalent, a read complaint or a
latch not kept, 77 when Yosys or ABC is not installed, 2 usage or tool failure.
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


class Latch:
    """One `.latch IN OUT [TYPE CTRL] [INIT]` line; an omitted INIT is 3."""

    def __init__(self, words):
        self.words = words
        self.inp, self.out = words[1], words[2]
        rest = words[3:]
        self.clock = tuple(rest[:2]) if len(rest) >= 2 else None
        self.init = rest[-1] if len(rest) in (1, 3) else "3"

    def line(self):
        return " ".join(self.words)


def interface(path):
    inputs, outputs, latches = [], [], []
    for line in logical_lines(path):
        words = line.split()
        if not words:
            continue
        if words[0] == ".inputs":
            inputs += words[1:]
        elif words[0] == ".outputs":
            outputs += words[1:]
        elif words[0] == ".latch":
            latches.append(Latch(words))
    return inputs, outputs, latches


def latch_faults(lat_a, lat_b, lat_m, open_alike=False):
    """What MERGED's latches fail to keep of A's and B's (see the top).
    With `open_alike`, an initial value 2 stands for 3 and 3 for 2: both
    leave the first state open."""
    def same_init(got, want):
        return got == want or (open_alike and got in ("2", "3") and want in ("2", "3"))

    if len(lat_m) != len(lat_a) + len(lat_b):
        return ["%d latches, %d expected" % (len(lat_m), len(lat_a) + len(lat_b))]
    clocks = {l.clock for l in lat_a + lat_b if l.clock}
    if len(clocks) > 1:
        return ["the machines have several clocks: %s" % sorted(clocks)]
    clock = clocks.pop() if clocks else None
    faults = []
    for k, (src, prefix) in enumerate([(l, "inst0_") for l in lat_a] +
                                      [(l, "inst1_") for l in lat_b]):
        got = lat_m[k]
        why = []
        if not got.out.startswith(prefix):
            why.append("not under %s" % prefix)
        if not same_init(got.init, src.init):
            why.append("initial value %s, %s expected" % (got.init, src.init))
        if got.clock != clock:
            why.append("clock %s, %s expected" % (got.clock, clock))
        if got.clock and len(got.words) != 6:
            why.append("no initial value after the clock")
        if why:
            faults.append("`%s` (from `%s`): %s" % (got.line(), src.line(), "; ".join(why)))
    return faults


def latch_faults_by_name(lat_a, lat_b, lat_m):
    """Latches of MERGED matched with those of A and B by name (the prefix
    taken off), where their names agree; the rest in any order. Faults are
    what the matched ones fail to keep, a count, clock or multiset of
    initial values that differs (2 and 3 alike); the pairing maps a latch
    of MERGED to ("a" or "b", its position)."""
    def open_(init):
        return "3" if init in ("2", "3") else init
    if len(lat_m) != len(lat_a) + len(lat_b):
        return ["%d latches, %d expected" % (len(lat_m), len(lat_a) + len(lat_b))], {}
    clocks = {l.clock for l in lat_a + lat_b if l.clock}
    if len(clocks) > 1:
        return ["the machines have several clocks: %s" % sorted(clocks)], {}
    clock = clocks.pop() if clocks else None
    names = {("inst0_" + l.out): ("a", i) for i, l in enumerate(lat_a)}
    names.update({("inst1_" + l.out): ("b", i) for i, l in enumerate(lat_b)})
    source = {"a": lat_a, "b": lat_b}
    faults, pair = [], {}
    for k, got in enumerate(lat_m):
        if got.clock != clock:
            faults.append("`%s`: clock %s, %s expected" % (got.line(), got.clock, clock))
        if got.out in names:
            pair[k] = names[got.out]
            want = source[pair[k][0]][pair[k][1]]
            if open_(got.init) != open_(want.init):
                faults.append("`%s` (from `%s`): initial value %s, %s expected" %
                              (got.line(), want.line(), got.init, want.init))
    if sorted(open_(l.init) for l in lat_m) != sorted(open_(l.init) for l in lat_a + lat_b):
        faults.append("initial values %s, %s expected" %
                      (sorted(l.init for l in lat_m), sorted(l.init for l in lat_a + lat_b)))
    return faults, pair


def open_unknown_inits(src, dst, model, tag):
    """A copy of one BLIF model under another model name whose latches with
    initial value 2 or 3 take their first value from an input named
    fsmfuse_init_<tag(i)>, i the latch's position in the file; where tag(i)
    is None, the latch starts at 0."""
    out, opened, clock, position = [], [], None, 0
    for line in logical_lines(src):
        words = line.split()
        if words and words[0] == ".model":
            out.append(".model " + model)
            continue
        if not words or words[0] != ".latch":
            out.append(line)
            continue
        latch = Latch(words)
        i, position = position, position + 1
        clock = clock or latch.clock
        if latch.init not in ("2", "3"):
            out.append(line)
            continue
        if tag(i) is None:
            out.append(" ".join(words[:-1] if len(words) in (4, 6) else words) + " 0")
            continue
        pin, raw = "fsmfuse_init_" + tag(i), "fsmfuse_raw_" + tag(i)
        opened.append(pin)
        timing = " ".join(latch.clock) + " " if latch.clock else ""
        out.append(".latch %s %s %s0" % (latch.inp, raw, timing))
        out.append(".names fsmfuse_first %s %s %s\n11- 1\n0-1 1" % (pin, raw, latch.out))
    if opened:
        timing = " ".join(clock) + " " if clock else ""
        at = next((k for k, l in enumerate(out) if l.startswith(".model")), -1) + 1
        out[at:at] = [".inputs " + " ".join(opened),
                      ".latch fsmfuse_zero fsmfuse_first %s1" % timing, ".names fsmfuse_zero"]
    with open(dst, "w", encoding="latin-1") as g:
        g.write("\n".join(out) + "\n")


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


def undriven(path):
    """Names that covers and latches read but nothing drives."""
    read, driven = set(), set()
    for line in logical_lines(path):
        words = line.split()
        if not words:
            continue
        if words[0] == ".inputs":
            driven.update(words[1:])
        elif words[0] == ".names" and len(words) > 1:
            read.update(words[1:-1])
            driven.add(words[-1])
        elif words[0] == ".latch":
            latch = Latch(words)
            read.add(latch.inp)
            driven.add(latch.out)
    return read - driven


def complaints(text, loose=0):
    """Warning and error lines; ABC's note that it drove the `loose`
    undriven nets with 0 is not one (see main)."""
    note = "Constant-0 drivers added to %d non-driven nets" % loose
    return [l for l in text.splitlines()
            if re.search(r"warning|error", l, re.I) and not (loose and note in l)]


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    if "--undriven-from" in argv:
        at = argv.index("--undriven-from")
        for f in argv[at + 1:at + 3]:
            args.remove(f)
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

    # The merged file must read cleanly in both tools. Yosys's `abc` pass
    # leaves a net undriven now and then; a merge may keep what its inputs
    # had, under their prefixes, but no more.
    undriven_a, undriven_b = a, b
    if "--undriven-from" in argv:
        at = argv.index("--undriven-from")
        undriven_a, undriven_b = argv[at + 1], argv[at + 2]
    inherited = {"inst0_" + n for n in undriven(undriven_a)} | \
        {"inst1_" + n for n in undriven(undriven_b)}
    loose = undriven(merged)
    if loose - inherited:
        print("The merged file reads nets that nothing drives: %s" % sorted(loose - inherited))
        return 1
    rc, text = run([ABC, "-c", "read_blif %s" % merged], work)
    if rc != 0 or complaints(text, len(loose)):
        print("ABC complains about the merged file:\n" + text)
        return 1
    rc, text = run([YOSYS, "-q", "-p", "read_blif -sop %s" % merged], work)
    if rc != 0 or complaints(text):
        print("Yosys complains about the merged file:\n" + text)
        return 1

    ins_a, outs_a, lat_a = interface(a)
    ins_b, outs_b, lat_b = interface(b)
    lat_m = interface(merged)[2]
    by_name = "--latches-by-name" in argv
    if by_name:
        faults, pair = latch_faults_by_name(lat_a, lat_b, lat_m)
    else:
        faults = latch_faults(lat_a, lat_b, lat_m, "--open-inits-alike" in argv)
    if faults:
        print("The merged file does not keep the latches:\n  " + "\n  ".join(faults))
        return 1
    # The reference and the merged file, each with its open initial values
    # turned into inputs of matching names.
    if by_name:
        paired = set(pair.values())
        open_unknown_inits(a, os.path.join(work, "ref_a.blif"), "fsmfuse_ref_a",
                           lambda i: "a%d" % i if ("a", i) in paired else None)
        open_unknown_inits(b, os.path.join(work, "ref_b.blif"), "fsmfuse_ref_b",
                           lambda i: "b%d" % i if ("b", i) in paired else None)
        open_unknown_inits(merged, os.path.join(work, "merged.blif"), "fsmfuse_merged",
                           lambda k: "%s%d" % pair[k] if k in pair else None)
    else:
        open_unknown_inits(a, os.path.join(work, "ref_a.blif"), "fsmfuse_ref_a",
                           lambda i: "a%d" % i)
        open_unknown_inits(b, os.path.join(work, "ref_b.blif"), "fsmfuse_ref_b",
                           lambda i: "b%d" % i)
        split = len(lat_a)
        open_unknown_inits(merged, os.path.join(work, "merged.blif"), "fsmfuse_merged",
                           lambda i: "a%d" % i if i < split else "b%d" % (i - split))
    ins_a, outs_a, _ = interface(os.path.join(work, "ref_a.blif"))
    ins_b, outs_b, _ = interface(os.path.join(work, "ref_b.blif"))
    if any("=" in n for n in ins_a + outs_a + ins_b + outs_b):
        print("The reference cannot instantiate a machine with `=` in a port name")
        return 2
    write_top(os.path.join(work, "top.blif"), ins_a, outs_a, ins_b, outs_b)
    script = ("read_blif -sop ref_a.blif; read_blif -sop ref_b.blif; read_blif -sop top.blif; "
              "hierarchy -top fsmfuse_ref_top; flatten; techmap; opt_clean -purge; "
              "write_blif -noalias ref.blif")
    rc, text = run([YOSYS, "-q", "-p", script], work)
    if rc != 0:
        print("Yosys could not build the reference:\n" + text)
        return 2
    command = "dsec" if lat_a or lat_b else "cec"
    rc, text = run([ABC, "-c", "%s ref.blif merged.blif" % command], work)
    if "are equivalent" in text and "NOT" not in text.upper().replace("ARE EQUIVALENT", ""):
        if workdir is None:
            shutil.rmtree(work, ignore_errors=True)
        return 0
    print("ABC %s does not prove equivalence (work files in %s):\n%s" % (command, work, text))
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
