#!/usr/bin/env python3
"""The display's held-back saves and value ages at the edges, tried on the program itself.

  tools/endcheck.py [--build DIR] [--app PROGRAM] [--runs N] [SCENARIO...]

Scenarios (all by default):
  signal     a burst of 20 channel titles from the display network, then SIGTERM,
             SIGINT or SIGHUP in turn (N runs): did the program end in order, are all
             20 titles in headings.json, does the log tell the shut-down?
  reset      a burst of titles, then a factory reset over HTTP (N runs): is headings.json
             the built-in default after the program ended?
  resetstop  a burst of titles and a lighting level, a factory reset over HTTP, and SIGTERM
             0.1 s after its reply (N runs): are the built-in titles and lighting level on
             disk after the program ended, and was the reset logged?
  ignored    the program started with SIGHUP and SIGINT ignored, as under nohup (N runs):
             does it run on after both, and does SIGTERM still end it in order?
  clockstep  values once a second from the bus simulator while the wall clock steps a
             minute on, back, a day back and on again, 6 s each (libfaketime): how often
             does a live value read " OFF" over HTTP; and once the values stop, does it?
"""

import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

import display_check
from display_check import wait_until

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HTTP_PORT = 18080
FASTNET_PORT = 2040
FAKETIME = "/usr/lib/{}/faketime/libfaketime.so.1"
TITLES = 20
SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
SHUT_DOWN = b"==              SHUT DOWN               =="


def datagram(frame):
    """A display-network datagram carrying one Fastnet frame, version 1, to everyone."""
    header = bytes([ord("F"), 1, 0, 0, 0, 0, 1, 14, 3, 255, 255, ord("D"), 0, 1])
    return header + len(frame).to_bytes(2, "little") + frame


def fastnet(command, body, to=0xFF, source=0x05):
    head = bytes([to, source, len(body), command])
    return head + bytes([(-sum(head)) & 0xFF]) + body


def title(channel, text):
    return datagram(fastnet(0x02, bytes([channel, 0]) + text.encode()))


def http(query, timeout=2.0):
    return display_check.http(HTTP_PORT, query, timeout)


class Program:
    def __init__(self, app, extra_env=None, ignored=()):
        self.home = tempfile.mkdtemp(prefix="endcheck-")

        def ignore():
            for number in ignored:
                signal.signal(number, signal.SIG_IGN)

        self.process, self.output = display_check.start_display(app, self.home, HTTP_PORT,
                                                                extra_env, preexec_fn=ignore)
        if not display_check.wait_up(self.process, HTTP_PORT):
            self.end()
            raise SystemExit("endcheck: the program did not come up (exit {})".format(
                self.process.returncode))
        self.sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)

    def send(self, data):
        self.sender.sendto(data, ("127.0.0.1", FASTNET_PORT))

    def marker(self):
        """A value after what was sent: once it is shown, everything before it arrived."""
        self.send(datagram(fastnet(0x01, bytes.fromhex("4151007b"))))
        return wait_until(lambda: b"OFF" not in http("fieldid=65"), 30)

    def log(self):
        path = os.path.join(self.home, "www", "logs", "event_logs", "temp.log")
        try:
            with open(path, "rb") as f:
                return f.read()
        except OSError:
            return b""

    def channels(self):
        try:
            with open(os.path.join(self.home, "headings.json"), "rb") as f:
                return json.load(f).get("channels", {})
        except (OSError, ValueError):
            return {}

    def wait(self, seconds=30):
        try:
            return self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            return None

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.output.close()

    def remove(self):
        self.end()
        shutil.rmtree(self.home, ignore_errors=True)


def burst(program, round_):
    for i in range(TITLES):
        program.send(title(100 + i, "Burst {} {}".format(round_, i)))
    return program.marker()


def scenario_signal(app, runs):
    ended = kept = told = 0
    for run in range(runs):
        number = SIGNALS[run % len(SIGNALS)]
        program = Program(app)
        if not burst(program, run):
            raise SystemExit("endcheck: the titles did not arrive")
        program.process.send_signal(number)
        code = program.wait()
        ended += code == 0
        channels = program.channels()
        kept += all(channels.get(str(100 + i)) == "Burst {} {}".format(run, i)
                    for i in range(TITLES))
        told += SHUT_DOWN in program.log()
        program.remove()
    print("  signal     {} runs (SIGTERM, SIGINT, SIGHUP in turn): ended in order {}, "
          "all {} titles on disk {}, shut-down in the log {}".format(runs, ended, TITLES,
                                                                     kept, told))


def scenario_reset(app, runs):
    with open(os.path.join(HERE, "config", "headings.default.json"), "rb") as f:
        defaults = f.read()
    reset = 0
    for run in range(runs):
        program = Program(app)
        if not burst(program, run):
            raise SystemExit("endcheck: the titles did not arrive")
        http("reset=1")
        program.wait()
        with open(os.path.join(program.home, "headings.json"), "rb") as f:
            reset += f.read() == defaults
        program.remove()
    print("  reset      {} runs: headings.json the built-in default after the reset {}"
          .format(runs, reset))


def scenario_resetstop(app, runs):
    with open(os.path.join(HERE, "config", "headings.default.json"), "rb") as f:
        defaults = f.read()
    titles = level = logged = 0
    for run in range(runs):
        program = Program(app)
        if not burst(program, run) or not http("lighting=4").startswith(b"Lighting set"):
            raise SystemExit("endcheck: the titles or the lighting level did not arrive")
        if http("reset=1") != b"Factory reset successful.":
            raise SystemExit("endcheck: the reset was not answered")
        time.sleep(0.1)
        program.process.send_signal(signal.SIGTERM)
        program.wait()
        with open(os.path.join(program.home, "headings.json"), "rb") as f:
            titles += f.read() == defaults
        with open(os.path.join(program.home, "config.ini"), "rb") as f:
            level += b"Lighting%20Level=0\n" in f.read()
        # Logged as the reset runs, whichever end comes first; the reason for the end is
        # then SIGTERM's or the reset's, not both.
        logged += b"Factory reset successful." in program.log()
        program.remove()
    print("  resetstop  {} runs, SIGTERM 0.1 s after the reset's reply: built-in titles on "
          "disk {}, lighting level 0 {}, reset logged {}".format(runs, titles, level, logged))


def scenario_ignored(app, runs):
    running = ended = 0
    for run in range(runs):
        program = Program(app, ignored=(signal.SIGHUP, signal.SIGINT))
        program.process.send_signal(signal.SIGHUP)
        program.process.send_signal(signal.SIGINT)
        # A caught signal is answered in the next pass of the event loop; two requests
        # answered one after the other come after it.
        answered = all(http("version=1", 5.0) for _ in range(2))
        running += answered and program.process.poll() is None
        if program.process.poll() is None:
            program.process.send_signal(signal.SIGTERM)
            ended += program.wait() == 0 and b"Shutting down on SIGTERM." in program.log()
        program.remove()
    print("  ignored    {} runs started with SIGHUP and SIGINT ignored: running after both {}, "
          "then ended in order by SIGTERM {}".format(runs, running, ended))


def scenario_clockstep(app, bussim):
    library = FAKETIME.format(subprocess.run(["gcc", "-print-multiarch"], capture_output=True,
                                             text=True).stdout.strip() or "x86_64-linux-gnu")
    if not os.path.exists(library):
        print("  clockstep  skipped: {} missing (package libfaketime)".format(library))
        return
    offsets = tempfile.NamedTemporaryFile("w", delete=False, suffix=".faketime")
    offsets.write("+0\n")
    offsets.close()
    program = Program(app, {"LD_PRELOAD": library, "FAKETIME_TIMESTAMP_FILE": offsets.name,
                            "FAKETIME_NO_CACHE": "1", "FAKETIME_DONT_FAKE_MONOTONIC": "1"})
    stream = subprocess.Popen([bussim, "--address", "127.0.0.1", "--port", str(FASTNET_PORT),
                               "--rate", "1"], stdout=subprocess.DEVNULL)
    query = "fieldid=73,85,109,193"
    wait_until(lambda: b"OFF" not in http(query), 30)
    reads = off = 0
    for offset in ("+60", "+0", "-86400", "+0"):
        with open(offsets.name, "w") as f:
            f.write(offset + "\n")
        began = time.monotonic()
        while time.monotonic() - began < 6:
            reads += 1
            off += b"OFF" in http(query)
            time.sleep(0.1)
    stream.kill()
    stream.wait()
    stopped = time.monotonic()
    went_off = wait_until(lambda: http(query).count(b"OFF") == 4, 15, 0.05)
    after = time.monotonic() - stopped
    program.remove()
    os.unlink(offsets.name)
    print("  clockstep  {} readings of 4 live values over 4 steps of the wall clock: {} with "
          "\" OFF\"; values stopped: all \" OFF\" {}".format(
              reads, off, "after {:.1f} s".format(after) if went_off else "never (15 s)"))


def main():
    parser = display_check.argument_parser(__doc__)
    parser.add_argument("--runs", type=int, default=6)
    parser.add_argument("scenarios", nargs="*",
                        default=["signal", "reset", "resetstop", "ignored", "clockstep"])
    args = parser.parse_args()
    app = display_check.program(args)
    bussim = os.path.join(os.path.abspath(args.build), "tools", "zelvo-bussim")
    for needed in (app, bussim):
        if not os.access(needed, os.X_OK):
            raise SystemExit("endcheck: {} missing (build first: tools/setup.sh)".format(needed))
    display_check.enter_namespace("endcheck")
    print("endcheck: program {}".format(app))
    for name in args.scenarios:
        if name == "signal":
            scenario_signal(app, args.runs)
        elif name == "reset":
            scenario_reset(app, args.runs)
        elif name == "resetstop":
            scenario_resetstop(app, args.runs)
        elif name == "ignored":
            scenario_ignored(app, args.runs)
        elif name == "clockstep":
            scenario_clockstep(app, bussim)
        else:
            raise SystemExit("endcheck: unknown scenario " + name)


if __name__ == "__main__":
    main()
