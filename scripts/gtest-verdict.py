#!/usr/bin/env python3
"""Judges a run of a Windows test program by what gtest itself reported, never by
the exit status: under Wine a program that dies of an unhandled exception can exit
with status 0.

    gtest-verdict.py LABEL LIST XML OUTPUT

LIST is the program's --gtest_list_tests output, XML its --gtest_output=xml file,
OUTPUT what it printed while running. The run passes only when the XML exists and
names exactly the listed tests, none failed, and the printed summary says the same.
Prints one line; exits 0 on a pass, 1 otherwise."""

import re
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path


def listed_tests(text):
    """Suite.name of every test in --gtest_list_tests output (comments such as
    "# GetParam() = ..." left out)."""
    tests, suite = [], None
    for line in text.replace("\r", "").splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):
            name = line.split("#")[0].strip()
            suite = name if name.endswith(".") else None  # "Running main() from ..." is no suite
            continue
        if suite is None:
            continue
        tests.append(suite + line.split("#")[0].strip())
    return tests


def verdict(listed, xml_text, output):
    """(passed, message) for one run."""
    if not listed:
        return False, "the program listed no tests"
    if xml_text is None:
        return False, "gtest wrote no result file: the program ended before its run did (a crash or an early exit)"
    try:
        root = ElementTree.fromstring(xml_text)
    except ElementTree.ParseError as error:
        return False, "gtest's result file is unreadable (%s)" % error
    ran, failed, skipped, not_run = [], [], [], []
    for suite in root.iter("testsuite"):
        for case in suite.iter("testcase"):
            name = "%s.%s" % (case.get("classname", suite.get("name")), case.get("name"))
            ran.append(name)
            if case.find("failure") is not None or case.find("error") is not None:
                failed.append(name)
            elif case.get("status") == "notrun":
                not_run.append(name)
            elif case.get("result") == "skipped" or case.find("skipped") is not None:
                skipped.append(name)
    missing = sorted(set(listed) - set(ran))
    extra = sorted(set(ran) - set(listed))
    if missing or extra or len(ran) != len(listed):
        return False, "gtest's results name %d tests where the program listed %d (missing: %s; unexpected: %s)" % (
            len(ran), len(listed), ", ".join(missing[:5]) or "none", ", ".join(extra[:5]) or "none")
    if failed:
        return False, "%d of %d tests failed: %s" % (len(failed), len(listed), ", ".join(failed[:10]))
    executed = len(listed) - len(not_run)
    summary = re.findall(r"^\[  PASSED  \] (\d+) tests?\.", output.replace("\r", ""), re.MULTILINE)
    if not summary:
        return False, "gtest's summary line is missing from the output"
    if int(summary[-1]) != executed - len(skipped):
        return False, "gtest's summary says %s passed where its results say %d" % (
            summary[-1], executed - len(skipped))
    parts = ["%d of %d tests passed" % (executed - len(skipped), len(listed))]
    if skipped:
        parts.append("%d skipped" % len(skipped))
    if not_run:
        parts.append("%d disabled" % len(not_run))
    return True, ", ".join(parts)


def main(argv):
    if len(argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    label, list_path, xml_path, output_path = argv[1:]
    listed = listed_tests(Path(list_path).read_text(errors="replace")) if Path(list_path).is_file() else []
    xml_text = Path(xml_path).read_text(errors="replace") if Path(xml_path).is_file() else None
    output = Path(output_path).read_text(errors="replace") if Path(output_path).is_file() else ""
    passed, message = verdict(listed, xml_text, output)
    print("%s: %s (gtest's own results)" % (label, message))
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
