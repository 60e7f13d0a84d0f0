#!/usr/bin/env python3
"""The microcontroller's serial line driven hard, as a busy microcontroller and a hand on
the keys would drive it, from outside the program.

  tools/keycheck.py [--build DIR] [--app PROGRAM] [--runs N] [--seed S] [SCENARIO...]

The check plays the microcontroller on a pseudo-terminal that the display opens as its
serial line, answers nothing itself and counts what the display sends back. Scenarios
(all by default), each N runs (default 3) of a freshly started display:
  burst    bursts of 10 to 40 key reports (presses and releases of the page and the
           lighting key) 0 to 20 ms apart, a heartbeat between every few reports, for
           about 20 s
  stream   2,400 replies in a mixed stream: heartbeats, key presses and releases, main and
           boot versions, offset lines and a reset cause, cut into pieces of 1 to 40
           bytes at random, the pieces 0 to 20 ms apart
  pages    the page key pressed and released every 40 ms (held 20 ms), a heartbeat every
           second; then the same with presses 10 ms apart; each block about 150 presses,
           one more than whole turns of the pages the display began with, so that a
           display that lost a block or both ends on another page than one that took
           them all (that needs three pages; a fresh home has six)
In every run each heartbeat must get its "WD", the display must live to the end, and a
heartbeat sent once the run is over must be answered; in pages the display must then
come to the page the presses add up to (the pages wrap), as the page it saves in its
config.json tells, and still hold it once ended in order. The check prints one line a run
(the reports and heartbeats sent, the heartbeats answered and how fast, the page it ended
on) and exits non-zero when a run fails.
"""

import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import tty

import display_check
from display_check import wait_until

HTTP_PORT = 18081
PAGE = 1
LIGHTING = 16
# Presses in each block of pages, about: a block is one more than whole turns of the pages.
PAGE_BLOCK = 150
# With fewer pages one block lost, or two, can turn them round whole times.
FEWEST_PAGES = 3


# How long the display has to answer what was sent before the run's last heartbeat, and
# that heartbeat, and to save the page its presses add up to: a loaded machine may be
# slow, never wrong.
ANSWER_LIMIT_S = display_check.scaled(30)
HEARTBEAT_WARNING = b"PIC heart beat not recieved in 5 seconds"


class Microcontroller:
    """The far end of the display's serial line: sends what it is told, counts the
    display's answers to heartbeats and when each came."""

    def __init__(self, link):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        os.symlink(os.ttyname(self.slave), link)
        self.lock = threading.Lock()
        self.heartbeats = []  # when each was sent
        self.answers = []  # when each "WD" came
        self.stopped = False
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        line = b""
        while not self.stopped:
            try:
                data = os.read(self.master, 4096)
            except OSError:
                return
            now = time.monotonic()
            for byte in data:
                if byte in b"\r\n":
                    if line == b"WD":
                        with self.lock:
                            self.answers.append(now)
                    line = b""
                else:
                    line += bytes([byte])

    def send(self, data):
        os.write(self.master, data)

    def heartbeat(self):
        with self.lock:
            self.heartbeats.append(time.monotonic())
        self.send(b"HB\r\n")

    def answered(self):
        with self.lock:
            return len(self.answers)

    def sent(self):
        with self.lock:
            return len(self.heartbeats)

    def latencies_ms(self):
        with self.lock:
            return [(a - h) * 1000 for h, a in zip(self.heartbeats, self.answers)]

    def close(self):
        self.stopped = True
        os.close(self.slave)
        os.close(self.master)


class Program:
    def __init__(self, app):
        self.home = tempfile.mkdtemp(prefix="keycheck-")
        self.link = os.path.join(self.home, "dev", "ttyLP0")
        os.makedirs(os.path.dirname(self.link))
        self.mcu = Microcontroller(self.link)
        # Where the page presses of the run began (page, number of pages) and how many.
        self.first_page = None
        self.page_presses = 0
        self.process, self.output = display_check.start_display(
            app, self.home, HTTP_PORT, devices={"ZELVO_SERIAL_DEVICE": self.link})
        if not display_check.wait_up(self.process, HTTP_PORT):
            self.end()
            raise SystemExit("keycheck: the program did not come up (exit {})".format(
                self.process.returncode))

    def alive(self):
        return self.process.poll() is None

    def saved_page(self):
        """The page the display shows and how many it has, (page, pages), as it last saved
        them in its config.json (a change within a second); None while it has saved none."""
        try:
            with open(os.path.join(self.home, "config.json"), "rb") as f:
                config = json.load(f)
            return config["activepage"], config["numberofpages"]
        except (OSError, ValueError, KeyError, TypeError):
            return None

    def log(self):
        folder = os.path.join(self.home, "www", "logs", "event_logs")
        text = b""
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            with open(os.path.join(folder, name), "rb") as f:
                text += f.read()
        return text

    def stop(self):
        """Ends the display in order (SIGTERM; killed after 30 s) and returns its status."""
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        return self.process.returncode

    def end(self):
        self.stop()
        self.output.close()
        self.mcu.close()

    def remove(self):
        self.end()
        shutil.rmtree(self.home, ignore_errors=True)


def key_reports(rng, count):
    """Presses and releases of the page and the lighting key, as a hand makes them."""
    reports = []
    while len(reports) < count:
        key = rng.choice((PAGE, LIGHTING))
        reports += [b"KB%d\r\n" % key, b"KB0\r\n"]
    return reports[:count]


def drive_burst(program, rng):
    mcu = program.mcu
    reports = 0
    end = time.monotonic() + 20
    while time.monotonic() < end and program.alive():
        for report in key_reports(rng, rng.randint(10, 40)):
            mcu.send(report)
            reports += 1
            if rng.random() < 0.2:
                mcu.heartbeat()
            time.sleep(rng.uniform(0, 0.020))
        mcu.heartbeat()
        time.sleep(rng.uniform(0.1, 0.5))
    return reports


def mixed_replies(rng, count):
    replies = []
    while len(replies) < count:
        kind = rng.random()
        if kind < 0.35:
            replies.append(b"HB\r\n")
        elif kind < 0.8:
            replies += key_reports(rng, 2)
        elif kind < 0.88:
            replies.append(b"MV1.%02d\r\n" % rng.randint(0, 99))
        elif kind < 0.94:
            replies.append(b"BV2.%02d\r\n" % rng.randint(0, 99))
        elif kind < 0.99:
            replies.append(b"OFFSET %d %d\r\n" % (rng.randint(-99, 99), rng.randint(-99, 99)))
        else:
            replies.append(b"RC0\r\n")
    return replies[:count]


def drive_stream(program, rng):
    mcu = program.mcu
    replies = mixed_replies(rng, 2400)
    stream = b"".join(replies)
    # A heartbeat counts as sent once its line end has gone.
    ends = []
    at = 0
    for reply in replies:
        at += len(reply)
        if reply == b"HB\r\n":
            ends.append(at)
    at = 0
    while at < len(stream) and program.alive():
        piece = stream[at:at + rng.randint(1, 40)]
        mcu.send(piece)
        at += len(piece)
        now = time.monotonic()
        with mcu.lock:
            while len(mcu.heartbeats) < len(ends) and ends[len(mcu.heartbeats)] <= at:
                mcu.heartbeats.append(now)
        time.sleep(rng.uniform(0, 0.020))
    return len(replies) - len(ends)


def block_presses(pages):
    """The presses of one block: the fewest from PAGE_BLOCK on that are one more than whole
    turns of the pages. The page the presses end on then tells a display that took every
    press from one that lost a block (one press off) or both (two off)."""
    return PAGE_BLOCK + (1 - PAGE_BLOCK) % pages


def drive_pages(program, rng):
    mcu = program.mcu
    program.first_page = program.saved_page()
    # No page saved, or too few pages for a lost block to show: no presses, and check_page
    # fails the run.
    if program.first_page is None or program.first_page[1] < FEWEST_PAGES:
        return 0
    presses = block_presses(program.first_page[1])
    for gap in (0.040, 0.010):
        last_beat = time.monotonic()
        for _ in range(presses):
            if not program.alive():
                return program.page_presses * 2
            mcu.send(b"KB%d\r\n" % PAGE)
            time.sleep(gap / 2)
            mcu.send(b"KB0\r\n")
            time.sleep(gap / 2)
            program.page_presses += 1
            if time.monotonic() - last_beat >= 1:
                mcu.heartbeat()
                last_beat = time.monotonic()
    return program.page_presses * 2


def check_page(program):
    """The page that the display came to after its page presses, as text, and why that is
    not the page they add up to (None when it is). A page change is saved within a second,
    with the changes after it: the check waits for the page as long as the display may take,
    then ends the display in order, which writes what it still holds back, and reads the
    page again, so that an earlier save of the same page cannot stand for the last one."""
    if program.first_page is None:
        return "no saved page", "no page saved before the presses"
    first, pages = program.first_page
    if pages < FEWEST_PAGES:
        return "page {} of {}".format(first, pages), (
            "{} pages before the presses: a lost block of them could not be told from "
            "none".format(pages))
    expected = ((first + program.page_presses) % pages, pages)
    wait_until(lambda: program.saved_page() == expected or not program.alive(),
               ANSWER_LIMIT_S)
    status = program.stop()
    found = program.saved_page()
    shown = "no saved page" if found is None else "page {} of {}".format(*found)
    if status != 0:
        return shown, "the display did not end in order (exit {})".format(status)
    if found == expected:
        return shown, None
    return shown, "expected page {} of {} ({} presses from page {}), found {}".format(
        expected[0], pages, program.page_presses, first, shown)


SCENARIOS = {"burst": drive_burst, "stream": drive_stream, "pages": drive_pages}


def run_once(app, name, run, seed):
    rng = random.Random("{}-{}-{}".format(seed, name, run))
    program = Program(app)
    mcu = program.mcu
    started = time.monotonic()
    log_before = len(program.log())
    try:
        reports = SCENARIOS[name](program, rng)
        took = time.monotonic() - started
        sent = mcu.sent()
        # A display that ended answers nothing more: no wait for it.
        all_answered = wait_until(lambda: mcu.answered() >= sent or not program.alive(),
                                  ANSWER_LIMIT_S) and mcu.answered() >= sent
        answered = mcu.answered()
        # Afterwards, with nothing else going on: still heard?
        mcu.heartbeat()
        heard_after = wait_until(lambda: mcu.answered() > answered or not program.alive(),
                                 ANSWER_LIMIT_S) and mcu.answered() > answered
        alive = program.alive()
        # The page check ends the display: it comes after every check that needs it running.
        page, wrong_page = check_page(program) if name == "pages" and alive else (None, None)
        latencies = mcu.latencies_ms()[:sent]
        missed = program.log()[log_before:].count(HEARTBEAT_WARNING)
        failures = []
        if not alive:
            failures.append("the display ended (exit {})".format(program.process.returncode))
        if not all_answered:
            failures.append("{} of {} heartbeats answered".format(answered, sent))
        if not heard_after:
            failures.append("the heartbeat afterwards went unanswered")
        if wrong_page:
            failures.append(wrong_page)
        figures = "{:>5} reports, {:>4} heartbeats in {:4.1f} s, answered {:>4}".format(
            reports, sent, took, min(answered, sent))
        if missed:
            figures += ", {} heartbeat warnings".format(missed)
        if latencies:
            figures += ", answer median {:.1f} ms, max {:.1f} ms".format(
                statistics.median(latencies), max(latencies))
        if page:
            figures += ", ended on " + page
        print("  {:<7} run {}: {}{}".format(name, run + 1, figures,
                                           "" if not failures else " FAILED: " + "; ".join(failures)),
              flush=True)
        if failures:
            print("    home kept: {}".format(program.home), flush=True)
            program.end()
            return False
        program.remove()
        return True
    except BaseException:
        program.end()
        raise


def main():
    parser = display_check.argument_parser(__doc__)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seed", default="keycheck")
    parser.add_argument("scenarios", nargs="*", choices=[[]] + list(SCENARIOS),
                        metavar="SCENARIO")
    args = parser.parse_args()
    app = display_check.program(args)
    if not os.access(app, os.X_OK):
        raise SystemExit("keycheck: no program at {} (build it with tools/setup.sh)".format(app))
    display_check.enter_namespace("keycheck")
    passed = True
    for name in args.scenarios or list(SCENARIOS):
        for run in range(args.runs):
            passed = run_once(app, name, run, args.seed) and passed
    print("keycheck: " + ("every run passed" if passed else "FAILED"))
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
