#!/usr/bin/env python3
"""Reads a gtest result file (written with --gtest_output=json:FILE) and
prints each test it ran, one a line: "passed NAME", "failed NAME" or
"skipped NAME", NAME as --gtest_filter takes it. A failure recorded outside
any test (a test environment's) prints "outside".

Exits 1, saying why on standard error, when the file is missing, is not
gtest's JSON, or counts a number of failed tests other than the tests it
lists as failed: then what the run did is unknown.

  scripts/gtest_results.py results.json
"""
import json
import sys


class Unreadable(Exception):
    pass


def field(entry, name, kind):
    value = entry.get(name) if isinstance(entry, dict) else None
    if not isinstance(value, kind):
        raise Unreadable(f'no "{name}" where gtest writes one')
    return value


def outcomes(report):
    """(outcome, name) for each test of |report| that ran."""
    found = []
    for suite in field(report, "testsuites", list):
        suite_name = field(suite, "name", str)
        for test in field(suite, "testsuite", list):
            test_name = field(test, "name", str)
            if test.get("failures"):
                if not test_name:
                    # gtest's "NonTestSuiteFailure": no test to run again.
                    found.append(("outside", ""))
                else:
                    found.append(("failed", f"{suite_name}.{test_name}"))
            elif field(test, "status", str) != "RUN":
                continue  # disabled, never run
            elif field(test, "result", str) == "SKIPPED":
                found.append(("skipped", f"{suite_name}.{test_name}"))
            else:
                found.append(("passed", f"{suite_name}.{test_name}"))
    return found


def main(path):
    try:
        with open(path, encoding="utf-8") as file:
            report = json.load(file)
        found = outcomes(report)
        failed = sum(1 for outcome, _ in found if outcome == "failed")
        counted = field(report, "failures", int)
        if failed != counted:
            raise Unreadable(
                f"it counts {counted} failed tests but lists {failed}")
    except (OSError, ValueError, Unreadable) as error:
        print(f"gtest_results: {path}: {error}", file=sys.stderr)
        return 1
    for outcome, name in found:
        print(f"{outcome} {name}".rstrip())
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
