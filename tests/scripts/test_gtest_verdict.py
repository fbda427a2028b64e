"""The judge of Windows test runs (scripts/gtest-verdict.py): only a run that gtest
itself reports complete and green, with every listed test in it, passes."""

import importlib.util
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "gtest-verdict.py"
module_source = importlib.util.spec_from_file_location("gtest_verdict", SCRIPT)
gtest_verdict = importlib.util.module_from_spec(module_source)
module_source.loader.exec_module(gtest_verdict)

LIST = """Running main() from gtest_main.cc\r
Fault.\r
  Translated\r
  Declined\r
Param/Sizes.\r
  Fits/0  # GetParam() = 4\r
"""
LISTED = ["Fault.Translated", "Fault.Declined", "Param/Sizes.Fits/0"]


def xml(*cases):
    body = "".join('<testcase name="%s" status="%s" result="%s" classname="%s">%s</testcase>'
                   % (name, status, result, suite, inner) for suite, name, status, result, inner in cases)
    return '<?xml version="1.0"?><testsuites tests="%d"><testsuite name="x">%s</testsuite></testsuites>' % (
        len(cases), body)


PASSED = [("Fault", "Translated", "run", "completed", ""), ("Fault", "Declined", "run", "completed", ""),
          ("Param/Sizes", "Fits/0", "run", "completed", "")]


class Verdict(unittest.TestCase):
    def test_the_listing_names_every_test_with_its_suite(self):
        self.assertEqual(gtest_verdict.listed_tests(LIST), LISTED)

    def test_runs(self):
        cases = [
            ("all passed", xml(*PASSED), "[  PASSED  ] 3 tests.\n", True, "3 of 3 tests passed"),
            ("no result file: died or left early", None, "[ RUN      ] Fault.Translated\n", False, "no result file"),
            ("a test failed", xml(PASSED[0], ("Fault", "Declined", "run", "completed", '<failure message="x"/>'),
                                  PASSED[2]), "[  PASSED  ] 2 tests.\n", False, "1 of 3 tests failed: Fault.Declined"),
            ("a listed test missing from the results", xml(*PASSED[:2]), "[  PASSED  ] 2 tests.\n", False,
             "missing: Param/Sizes.Fits/0"),
            ("results but no summary line", xml(*PASSED), "", False, "summary line is missing"),
            ("the summary disagrees with the results", xml(*PASSED), "[  PASSED  ] 2 tests.\n", False,
             "summary says 2 passed"),
            ("a skipped test is no failure", xml(PASSED[0], ("Fault", "Declined", "run", "skipped", "<skipped/>"),
                                                  PASSED[2]), "[  PASSED  ] 2 tests.\n", True, "1 skipped"),
            ("an unreadable result file", "<testsuites", "[  PASSED  ] 3 tests.\n", False, "unreadable"),
        ]
        for name, results, output, passes, says in cases:
            with self.subTest(name):
                passed, message = gtest_verdict.verdict(LISTED, results, output)
                self.assertEqual(passed, passes, message)
                self.assertIn(says, message)

    def test_a_program_that_listed_nothing_fails(self):
        passed, message = gtest_verdict.verdict([], xml(), "[  PASSED  ] 0 tests.\n")
        self.assertFalse(passed)
        self.assertIn("listed no tests", message)


if __name__ == "__main__":
    unittest.main()
