#!/usr/bin/env python3
"""Checks what fsmfuse says of a merge against the merge itself.

    report_check.py FSMFUSE A.blif B.blif

In a scratch directory, with copies of A.blif and B.blif:
- `--dry-run` writes no file, and its text report and `--dry-run=json` say
  the same (wires, inputs and outputs kept, ORed outputs, near misses,
  counts);
- a merge with `--report=json --dot --no-log` writes the same output as a
  plain merge, and no log; its standard output is the plain merge's and
  its report the dry run's;
- the wires of the report are exactly the copy covers of the merged file
  (`.names inst1_x inst0_x` with the row `1 1`), and the inputs and
  outputs kept are its `.inputs` and `.outputs` lines;
- the picture renders with Graphviz's dot, and the SVG names every wire.
Exits 0 when all holds, 1 with what differs, 77 when dot is missing.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET


def run(fsmfuse, args, cwd):
    return subprocess.run([fsmfuse] + args, cwd=cwd, capture_output=True, text=True)


def text_sections(text):
    """The report's sections: header line 'name: N ...' -> its item lines."""
    sections, current = {}, None
    for line in text.splitlines():
        m = re.match(r"^([A-Za-z][A-Za-z ]*): (\d+)", line)
        if m and not line.startswith(" "):
            current = m.group(1)
            sections[current] = (int(m.group(2)), [])
        elif line.startswith("  ") and current:
            sections[current][1].append(line[2:])
    return sections


def merged_interface(path):
    """Wires (source prefix, name, target prefix), inputs and outputs of a merged file."""
    lines = open(path).read().splitlines()
    inputs = lines[1].split()[1:]
    outputs = lines[2].split()[1:] if lines[2].startswith(".outputs") else []
    wires = set()
    for i, line in enumerate(lines):
        m = re.match(r"^\.names (inst[01])_(\S+) (inst[01])_(\S+)$", line)
        if m and m.group(1) != m.group(3) and m.group(2) == m.group(4) and \
                i + 1 < len(lines) and lines[i + 1] == "1 1":
            wires.add((m.group(1), m.group(2), m.group(3)))
    return wires, inputs, outputs


def main():
    fsmfuse, a, b = sys.argv[1:4]
    if shutil.which("dot") is None:
        print("SKIP: Graphviz's dot is not installed")
        return 77
    errors = []
    work = tempfile.mkdtemp(prefix="fsmfuse-report-")
    try:
        shutil.copy(a, os.path.join(work, "a.blif"))
        shutil.copy(b, os.path.join(work, "b.blif"))
        before = sorted(os.listdir(work))

        dry = run(fsmfuse, ["--dry-run", "a", "b"], work)
        dry_json = run(fsmfuse, ["--dry-run=json", "a", "b"], work)
        if dry.returncode != 0 or dry_json.returncode != 0:
            errors.append("dry run failed: %s%s" % (dry.stderr, dry_json.stderr))
        if sorted(os.listdir(work)) != before:
            errors.append("the dry run wrote files: %s" % sorted(os.listdir(work)))
        report = json.loads(dry_json.stdout)

        plain = run(fsmfuse, ["a", "b"], work)
        merged = open(os.path.join(work, "a_b.blif")).read()
        os.rename(os.path.join(work, "a_b.log"), os.path.join(work, "plain.log"))
        viewed = run(fsmfuse, ["--report=json", "--dot", "--no-log", "a", "b"], work)
        if viewed.returncode != plain.returncode or viewed.stdout != plain.stdout:
            errors.append("--report --dot --no-log changed the run: %r" % viewed.stdout)
        if open(os.path.join(work, "a_b.blif")).read() != merged:
            errors.append("--report --dot --no-log changed the output")
        if os.path.exists(os.path.join(work, "a_b.log")):
            errors.append("--no-log wrote a log")
        start = viewed.stderr.find("{\n")
        if start < 0 or json.loads(viewed.stderr[start:viewed.stderr.rindex("}\n") + 2]) != report:
            errors.append("the run's report is not the dry run's")

        # The report against the merged file.
        wires, inputs, outputs = merged_interface(os.path.join(work, "a_b.blif"))
        prefix = {"a": "inst0", "b": "inst1"}
        reported = {(prefix[w["from"]], w["signal"], prefix[w["to"]]) for w in report["wires"]}
        if reported != wires:
            errors.append("wires: report %s, merged file %s" % (sorted(reported - wires),
                                                                sorted(wires - reported)))
        if [s["signal"] for s in report["inputs"]] != inputs:
            errors.append("inputs kept differ from the merged file's .inputs")
        if [s["signal"] for s in report["outputs"]] != outputs:
            errors.append("outputs kept differ from the merged file's .outputs")
        if report["result"]["inputs"] != len(inputs) or report["result"]["outputs"] != len(outputs):
            errors.append("the result's counts differ from the merged file")
        if report["result"]["latches"] != merged.count("\n.latch "):
            errors.append("the result's latch count differs from the merged file")

        # The text says what the JSON says.
        sections = text_sections(dry.stdout)
        text_wires = set()
        for line in sections.get("wires", (0, []))[1]:
            m = re.match(r"^(a|b)\.(\S+) -> (a|b)\.(\S+), read by (\d+)", line)
            if m:
                text_wires.add((prefix[m.group(1)], m.group(2), prefix[m.group(3)]))
        if text_wires != reported:
            errors.append("the text's wires are not the JSON's")
        for name, key in (("wires", "wires"), ("inputs kept", "inputs"),
                          ("outputs kept", "outputs"), ("ORed outputs", "ored_outputs"),
                          ("near misses", "near_misses"), ("loops", "loops")):
            if sections.get(name, (None,))[0] != len(report[key]):
                errors.append("section %s: text %s, JSON %d" % (name, sections.get(name),
                                                                len(report[key])))

        # The picture names every wire.
        svg = subprocess.run(["dot", "-Tsvg", os.path.join(work, "a_b.dot")],
                             capture_output=True, text=True)
        if svg.returncode != 0:
            errors.append("dot failed: " + svg.stderr)
        else:
            named = set()
            for element in ET.fromstring(svg.stdout).iter():
                for value in element.attrib.values():
                    named.update(value.split("\n"))
                if element.text:
                    named.add(element.text)
            back = {"inst0": "a", "inst1": "b"}
            for source, name, target in wires:
                wire = "%s.%s -> %s.%s" % (back[source], name, back[target], name)
                if wire not in named:
                    errors.append("the picture does not name " + wire)
    finally:
        shutil.rmtree(work)
    for e in errors:
        print("FAIL:", e)
    if not errors:
        print("PASS: %d wires, %d inputs, %d outputs" % (len(wires), len(inputs), len(outputs)))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
