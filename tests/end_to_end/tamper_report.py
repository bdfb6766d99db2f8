#!/usr/bin/env python3
"""A wrong fsmfuse for checking report_check.py: runs the real one
(FSMFUSE_REAL) and drops the last wire from every JSON report it prints."""
import json
import os
import subprocess
import sys

r = subprocess.run([os.environ["FSMFUSE_REAL"]] + sys.argv[1:], capture_output=True, text=True)


def tamper(text):
    start = text.find("{\n")
    if start < 0:
        return text
    end = text.rindex("}\n") + 2
    report = json.loads(text[start:end])
    report["wires"] = report["wires"][:-1]
    return text[:start] + json.dumps(report, indent=2) + "\n" + text[end:]


sys.stdout.write(tamper(r.stdout))
sys.stderr.write(tamper(r.stderr))
sys.exit(r.returncode)
