#!/usr/bin/env python3
"""The four readers of ZELVO_TEST_TIMEOUT_SCALE take each value of a table alike, as the
rule in docs/development.md (the touch check) says: the same factor where they accept it,
the same message where they refuse it.

  time_scale_readers.py --ctest CTEST --build BUILD -- PROGRAM...

The readers: the tests' (PROGRAM, which prints scaledMs(1); behind the emulator in the
board builds), the check scripts' (tools/time_scale.sh), the outside checks'
(tools/display_check.py) and CTest's (tests/timeouts), whose factor is this test's
timeout as CTest lists it with the build's scaling against the one listed unscaled.
Prints one row a value and exits non-zero when a reader differs.
"""

import argparse
import json
import os
import re
import resource
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOLS = os.path.join(HERE, "tools")
VARIABLE = "ZELVO_TEST_TIMEOUT_SCALE"

# Each value (None: unset) and the factor it gives, None where it is refused.
TABLE = ((None, 1), ("", None), ("0", None), ("01", None), ("1", 1), ("5", 5),
         ("12", 12), ("999", 999), ("1000", None), ("2147483647", None),
         ("2147483648", None), ("4294967297", None), ("9" * 20, None), (" 2", None),
         ("2 ", None), ("+2", None), ("\u00b2", None), ("1e2", None))


def no_core():
    # A refusal of the tests' reader aborts.
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def run(command, value):
    env = dict(os.environ)
    env.pop(VARIABLE, None)
    if value is not None:
        env[VARIABLE] = value
    done = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, errors="replace", preexec_fn=no_core, timeout=60)
    return done.returncode, done.stdout, done.stdout + done.stderr


def refusal(output, value):
    """The refusal in a reader's output, its white space folded (CMake wraps its
    messages), or None."""
    text = re.sub(r"\s+", " ", output)
    start = text.find(VARIABLE + " must ")
    end = "not '{}'".format(re.sub(r"\s+", " ", value or ""))
    at = text.find(end, max(start, 0))
    return text[start:at + len(end)] if start >= 0 and at >= 0 else None


def outcome(code, factor, output, value):
    """"factor N" where the reader accepted the value, "refused: MESSAGE" where it
    refused it, else what it did."""
    if code == 0 and factor is not None:
        return "factor {}".format(factor)
    message = refusal(output, value)
    if code != 0 and message:
        return "refused: " + message
    return "neither (exit {}): {!r}".format(code, output.strip()[-200:])


def plain_reader(command):
    def read(value):
        code, out, output = run(command, value)
        return outcome(code, out.strip() if re.fullmatch("[0-9]+\n", out) else None, output,
                       value)
    return read


def ctest_reader(ctest, folder, build):
    """CTest's reader as CTest runs it over the build's tests, from folder, where CTest's
    own log goes instead of into the build's (which a test run of the build is writing)."""
    with open(os.path.join(folder, "CTestTestfile.cmake"), "w") as f:
        f.write("subdirs([=[{}]=])\n".format(os.path.abspath(build)))
    command = [ctest, "--test-dir", folder, "--show-only=json-v1", "-R", "^time_scale_readers$"]

    def timeout(value):
        code, out, output = run(command, value)
        try:
            tests = json.loads(out)["tests"] if code == 0 else []
            properties = {p["name"]: p["value"] for p in tests[0]["properties"]}
            return code, round(float(properties["TIMEOUT"])), output
        except (ValueError, KeyError, IndexError, TypeError):
            return code, None, output

    _, unscaled, output = timeout(None)
    if not unscaled:
        raise SystemExit("time_scale_readers: CTest lists no timeout of this test: " + output)

    def read(value):
        code, scaled, output = timeout(value)
        factor = scaled // unscaled if scaled and scaled % unscaled == 0 else None
        return outcome(code, factor, output, value)
    return read


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--ctest", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("program", nargs="+")
    args = parser.parse_args()
    folder = tempfile.TemporaryDirectory(prefix="time_scale_readers-")
    readers = {
        "tests": plain_reader(args.program),
        "scripts": plain_reader(["bash", "-c", 'source "$1" && zelvo_scaled 1', "time_scale",
                                 os.path.join(TOOLS, "time_scale.sh")]),
        "outside checks": plain_reader([sys.executable, "-B", "-c",
                                        "import sys; sys.path.insert(0, sys.argv[1]); "
                                        "import display_check; print(display_check.scaled(1))",
                                        TOOLS]),
        "CTest": ctest_reader(args.ctest, folder.name, args.build),
    }
    agreed = True
    for value, factor in TABLE:
        expected = "factor {}".format(factor) if factor else "refused"
        results = {name: read(value) for name, read in readers.items()}
        # The readers must agree with the table, and their refusals word for word.
        same = len(set(results.values())) == 1 and all(
            result.split(":")[0] == expected for result in results.values())
        agreed = agreed and same
        print("{} {}: {}".format("ok  " if same else "FAIL",
                                 "unset" if value is None else repr(value), expected))
        for name, result in results.items():
            print("       {:<15} {}".format(name, result))
    print("time_scale_readers: " + ("the four readers agree" if agreed else "FAILED"))
    return 0 if agreed else 1


if __name__ == "__main__":
    sys.exit(main())
