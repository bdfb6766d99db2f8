#!/usr/bin/env python3
"""The compatibility check's own rules: the pairs it generates are the ones
its expected results were recorded for, what it lets differ is only what it
says, and it does see a difference."""
import hashlib
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import blif_forms  # noqa: E402
import compat  # noqa: E402


class Generator(unittest.TestCase):
    def test_pairs_are_those_the_results_were_recorded_for(self):
        # The expected results hold no inputs: a change of the generator
        # must come with new expected results.
        h = hashlib.sha256()
        for seed in range(1, 101):
            first, second = blif_forms.pair(seed)
            h.update(first + b"%%" + second)
        self.assertEqual(h.hexdigest(),
                         "1081a7a607c09b2b9bf869ae3a545c6680bdf9ef43463b42f8f0a717fe77bfb3")

    def test_forms_are_all_there(self):
        text = b"".join(a + b for a, b in (blif_forms.pair(s) for s in range(1, 400)))
        for form in (b"\r\n", b" \\ \\", b"\\\n", b".model", b".names", b".latch", b" 0\n",
                     b"#", b"\n\n", b"\t"):
            self.assertIn(form, text)
        self.assertTrue(any(c >= 0x80 for c in text))


MACHINE = b""".model p
.inputs a
.outputs y z
.names a y
1 1
.names %s z
0 1
.end
"""


class OredOutputRule(unittest.TestCase):
    def test_output_both_drive_and_one_reads(self):
        reads = compat.outputs_and_readers(MACHINE % b"y")
        self.assertEqual(reads, ({b"y", b"z"}, {b"a", b"y"}))
        reads = compat.outputs_and_readers(MACHINE % b"a")
        self.assertEqual(reads[1], {b"a"})

    def test_latch_input_and_continued_names_are_read(self):
        text = b".model q\n.outputs y\n.latch y s 0\n.names \\\n s t\n1 1\n.end\n"
        outputs, read = compat.outputs_and_readers(text)
        self.assertEqual(outputs, {b"y"})
        self.assertEqual(read, {b"y", b"s"})


def result(**changes):
    r = {"seed": 1, "status": 0, "stdout": "progress\n", "stderr": "parsing terminated ...\n",
         "output": ".model p_q\n.end\n", "log": "6 --> m\n"}
    r.update(changes)
    return r


class Comparison(unittest.TestCase):
    def test_same_results_do_not_differ(self):
        self.assertEqual(compat.differences(result(), result()), [])

    def test_added_warning_lines_are_allowed(self):
        new = result(stderr="parsing terminated ...\nwarning: 1 output is driven by both\n")
        self.assertEqual(compat.differences(result(), new), [])

    def test_every_other_change_is_seen(self):
        for key, value in (("log", "6 --> n\n"), ("stdout", ""), ("output", ".model x\n"),
                           ("stderr", "parsing terminated ...\nsyntax error\n"), ("status", 1)):
            self.assertNotEqual(compat.differences(result(), result(**{key: value})), [], key)

    def test_refused_before_may_read_now_but_not_crash(self):
        old = result(status=1, output=None)
        self.assertEqual(compat.differences(old, result()), [])
        self.assertNotEqual(compat.differences(old, result(status=-11)), [])


if __name__ == "__main__":
    unittest.main()
