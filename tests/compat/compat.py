#!/usr/bin/env python3
"""Every file the narrow reader of old read must read exactly as it did: the
same output, log, standard output, standard error and status.

  compat.py record BINARY EXPECTED [--first N] [--count N]
      runs BINARY on the pairs N .. N+COUNT-1 of blif_forms and stores what it
      gave, compressed, in EXPECTED (done once, with a build of the reader of
      old: scripts/compat-sweep.sh --record).
  compat.py check BINARY EXPECTED
      runs BINARY on the pairs of EXPECTED and compares; exit 1 on any
      difference, each one shown.
  compat.py sweep OLD NEW [--first N] [--count N]
      the same comparison between two builds on fresh pairs.

What may differ, and only that:
- standard error may hold lines that begin with "warning: " (warnings the
  reader and the merge added since);
- where an output that both machines drive is read by a cover or a latch
  of one of them, that machine now reads its own value and the output is
  the OR of both: the merged file differs, and the network's note on a
  cycle met while ORing ("WARNING in Bddexpressionwood::down_critical_path()")
  is no longer given;
- a pair that the old reader refused (status other than 0) may now read:
  the reader learned new forms. Such pairs must still not crash.
"""
import argparse
import concurrent.futures
import json
import lzma
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import blif_forms  # noqa: E402

FIRST, SECOND = "p", "q"


def run_pair(binary, seed):
    first, second = blif_forms.pair(seed)
    with tempfile.TemporaryDirectory(prefix="fsmfuse-compat-") as d:
        with open(os.path.join(d, FIRST + ".blif"), "wb") as f:
            f.write(first)
        with open(os.path.join(d, SECOND + ".blif"), "wb") as f:
            f.write(second)
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        p = subprocess.run([binary, FIRST, SECOND], cwd=d, env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=120)
        result = {"seed": seed, "status": p.returncode,
                  "stdout": p.stdout.decode("latin-1"), "stderr": p.stderr.decode("latin-1")}
        for key, suffix in (("output", ".blif"), ("log", ".log")):
            path = os.path.join(d, FIRST + "_" + SECOND + suffix)
            if os.path.exists(path):
                with open(path, "rb") as f:
                    result[key] = f.read().decode("latin-1")
            else:
                result[key] = None
        return result


def run_all(binary, seeds, jobs):
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        return list(pool.map(lambda s: run_pair(binary, s), seeds))


# --- the rule for outputs both machines drive ------------------------------

WORD = re.compile(rb"[^ \t\r\n\v\f#]+")


def old_words(text):
    """The words of a file as the old preparser read them: blank-separated,
    "#" to the end of the line a comment, one lone backslash dropped."""
    words = []
    for line in text.split(b"\n"):
        line = line.split(b"#", 1)[0]
        words.extend(WORD.findall(line))
    out, i = [], 0
    while i < len(words):
        w = words[i]
        if w == b"\\" and i + 1 < len(words):
            i += 1
            w = words[i]
        out.append(w)
        i += 1
    return out


def outputs_and_readers(text):
    """The outputs of a machine and the names its covers and latches read."""
    outputs, read = set(), set()
    words = old_words(text)
    state, names = None, []

    def close():
        if state == b".names" and names:
            read.update(n for n in names[:-1])

    for i, w in enumerate(words):
        d = w if w in (b".model", b".inputs", b".outputs", b".names", b".latch", b".end") else None
        if d is None:
            for directive in (b".names", b".latch", b".model"):
                if w.startswith(directive) and len(w) > len(directive):
                    d, w = directive, w[len(directive):]
                    break
            else:
                w = w
        if d is not None:
            close()
            state, names = d, []
            if w == d:
                continue
        if state == b".outputs":
            outputs.add(w)
        elif state == b".names":
            if not (w[:1].isdigit() or w[:1] == b"-"):
                names.append(w)
                # A backslash that ends the line continues it: the name is
                # read without it.
                if len(w) > 1 and w.endswith(b"\\"):
                    names.append(w[:-1])
        elif state == b".latch":
            read.add(w)
            state = None
    close()
    return outputs, read


def ored_output_read_back(seed):
    first, second = blif_forms.pair(seed)
    out_a, read_a = outputs_and_readers(first)
    out_b, read_b = outputs_and_readers(second)
    both = out_a & out_b
    return bool(both & (read_a | read_b))


# --- comparison ------------------------------------------------------------

def without_warnings(text):
    return "".join(l for l in text.splitlines(True) if not l.startswith("warning: "))


# Said while an output both machines drive was ORed into a signal that reads
# it, which no longer happens where a machine reads such an output.
OR_WALK_NOTE = ("WARNING in Bddexpressionwood::down_critical_path():\n"
                "   possible infinite recursion due to a signals cycle\n")


def differences(old, new):
    """What differs between two results of one pair, as short texts."""
    if old["status"] != 0:
        if new["status"] >= 128 or new["status"] < 0:
            return ["a pair refused before now ends with status %d" % new["status"]]
        return []
    found = []
    if new["status"] != old["status"]:
        found.append("status %d, was %d" % (new["status"], old["status"]))
    for key in ("stdout", "log"):
        if new[key] != old[key]:
            found.append(key)
    ored = ored_output_read_back(old["seed"]) if "seed" in old else False
    old_err, new_err = without_warnings(old["stderr"]), without_warnings(new["stderr"])
    if ored:
        old_err, new_err = old_err.replace(OR_WALK_NOTE, ""), new_err.replace(OR_WALK_NOTE, "")
    if new_err != old_err:
        found.append("stderr")
    if new["output"] != old["output"] and not ored:
        found.append("output")
    return found


def first_difference(a, b):
    a, b = a or "", b or ""
    al, bl = a.splitlines(), b.splitlines()
    for i, (x, y) in enumerate(zip(al, bl)):
        if x != y:
            return "line %d: %r, was %r" % (i + 1, y, x)
    return "%d lines, was %d" % (len(bl), len(al))


def report(pairs):
    failures = 0
    for old, new in pairs:
        diff = differences(old, new)
        if not diff:
            continue
        failures += 1
        if failures <= 20:
            print("pair %d: %s" % (old["seed"], ", ".join(diff)))
            for key in ("output", "log", "stderr", "stdout"):
                if any(d.startswith(key) for d in diff):
                    print("  %s %s" % (key, first_difference(old[key], new[key])))
    return failures


def load(path):
    with lzma.open(path, "rt", encoding="utf-8") as f:
        return [json.loads(line) for line in f]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    sub = ap.add_subparsers(dest="command", required=True)
    rec = sub.add_parser("record")
    rec.add_argument("binary")
    rec.add_argument("expected")
    rec.add_argument("--first", type=int, default=1)
    rec.add_argument("--count", type=int, default=2000)
    chk = sub.add_parser("check")
    chk.add_argument("binary")
    chk.add_argument("expected")
    sw = sub.add_parser("sweep")
    sw.add_argument("old")
    sw.add_argument("new")
    sw.add_argument("--first", type=int, default=1_000_000)
    sw.add_argument("--count", type=int, default=100_000)
    for p in (rec, chk, sw):
        p.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = ap.parse_args()

    if args.command == "record":
        results = run_all(os.path.abspath(args.binary),
                          range(args.first, args.first + args.count), args.jobs)
        with lzma.open(args.expected, "wt", encoding="utf-8", preset=9) as f:
            for r in results:
                f.write(json.dumps(r, sort_keys=True) + "\n")
        read = sum(1 for r in results if r["status"] == 0)
        print("recorded %d pairs, %d of them read and merged" % (len(results), read))
        return 0

    if args.command == "check":
        expected = load(args.expected)
        results = run_all(os.path.abspath(args.binary), [e["seed"] for e in expected], args.jobs)
        pairs = list(zip(expected, results))
    else:
        seeds = range(args.first, args.first + args.count)
        old = run_all(os.path.abspath(args.old), seeds, args.jobs)
        new = run_all(os.path.abspath(args.new), seeds, args.jobs)
        pairs = list(zip(old, new))
    failures = report(pairs)
    merged = sum(1 for old, _ in pairs if old["status"] == 0)
    ored = sum(1 for old, new in pairs
               if old["status"] == 0 and old["output"] != new["output"]
               and ored_output_read_back(old["seed"]))
    print("%d pairs (%d merged before), %d differ; %d outputs differ where an output both "
          "machines drive is read back" % (len(pairs), merged, failures, ored))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
