"""What the checks that run the display from outside share (tools/endcheck.py,
tools/keycheck.py): their --build and --app arguments, a private network namespace, the
display started in a fresh home with the stand-in devices of tools/device_env.sh and given
a time to come up, its HTTP interface, and waiting for a condition, for a time that the
trace of the touch check scales."""

import argparse
import os
import re
import shlex
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


ARGUMENTS_HELP = """\
PROGRAM defaults to DIR's display, DIR to the repository's build folder (built
beforehand with tools/setup.sh), so that another build of it can be measured the same
way. Each run starts the program offscreen in a fresh temporary home with the stand-in
devices of tools/device_env.sh, inside a private network namespace where one can be made
(else on the shared loopback)."""


def argument_parser(doc):
    """A check's parser of its arguments, with --build and --app, and doc, the check's own
    usage, at the head of its help."""
    parser = argparse.ArgumentParser(description=doc, epilog=ARGUMENTS_HELP,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(HERE, "build"), metavar="DIR")
    parser.add_argument("--app", metavar="PROGRAM")
    return parser


def program(args):
    """The display that a check's arguments name, as an absolute path."""
    return os.path.abspath(args.app or os.path.join(args.build, "appZelvo"))


def enter_namespace(name):
    """Runs the calling script again in a private network namespace of its own, with its
    loopback up; where none can be made, says so and goes on on the shared loopback."""
    variable = name.upper() + "_NAMESPACE"
    if os.environ.get(variable):
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
        return
    if subprocess.run(["unshare", "-n", "true"], stderr=subprocess.DEVNULL).returncode == 0:
        env = dict(os.environ, **{variable: "1"})
        os.execvpe("unshare", ["unshare", "-n", sys.executable] + sys.argv, env)
    print("{}: no private network namespace: the shared loopback is used".format(name),
          file=sys.stderr)


def http(port, query, timeout=2.0):
    """The text of the display's answer to one query, or nothing when it did not answer."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
            s.sendall(b"GET /?" + query.encode() + b" HTTP/1.0\r\n\r\n")
            data = b""
            while True:
                chunk = s.recv(4096)
                if not chunk:
                    return data.split(b"\n\n", 1)[-1]
                data += chunk
    except OSError:
        return b""


def scaled(seconds):
    """The time given to the display: ZELVO_TEST_TIMEOUT_SCALE times as long where that is
    set (a check run as a test under the touch check's trace), as tools/time_scale.sh
    gives it to the shell checks. The variable is read, and a value refused (the check
    ends), by the rule that docs/development.md states at the touch check."""
    scale = os.environ.get("ZELVO_TEST_TIMEOUT_SCALE", "1")
    if not re.fullmatch("[1-9][0-9]?[0-9]?", scale):
        raise SystemExit("ZELVO_TEST_TIMEOUT_SCALE must be a whole number from 1 to 999 "
                         "written as digits with no leading 0, not '{}'".format(scale))
    return seconds * int(scale)


# How long the display has to come up: a loaded machine may be slow, never wrong.
START_LIMIT_S = scaled(300)


def wait_until(predicate, seconds, step=0.1):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


def start_display(app, home, port, extra_env=None, devices=None, preexec_fn=None):
    """Starts app offscreen with its home in home, its HTTP interface on port and the
    stand-in devices below home; devices (variable: path) replace stand-ins. Its output
    goes to home/display.out. Returns the process and the open output file."""
    env = dict(os.environ, ZELVO_HOME=home, ZELVO_HTTP_PORT=str(port),
               QT_QPA_PLATFORM="offscreen", ZELVO_DISPLAY_SUBNET="127.0.0.0/8",
               XDG_RUNTIME_DIR=home + "/runtime", APP=app)
    env.pop("DISPLAY", None)
    env.pop("ZELVO_SAVE_HOLD_MS", None)
    env.update(extra_env or {})
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    replaced = "".join("export {}={}; ".format(name, shlex.quote(path))
                       for name, path in (devices or {}).items())
    script = ('source "{}/tools/device_env.sh"; zelvo_device_environment "$ZELVO_HOME"; {}'
              'exec "$APP"').format(HERE, replaced)
    output = open(home + "/display.out", "w")
    process = subprocess.Popen(["bash", "-c", script], env=env, stdout=output,
                               stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                               preexec_fn=preexec_fn)
    return process, output


def wait_up(process, port):
    """Whether the display answers over HTTP within START_LIMIT_S; false at once when it
    ends."""
    wait_until(lambda: process.poll() is not None or http(port, "version=1"), START_LIMIT_S,
               0.2)
    return process.poll() is None and bool(http(port, "version=1"))
