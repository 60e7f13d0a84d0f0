#!/usr/bin/env python3
"""The HTTP control interface against hostile clients, on the program that tools/run.sh
starts, in a private network namespace of its own (loopback, plus an address on it that
stands for a peer outside the display network). Each scenario prints one line of
figures. Nothing leaves the namespace; every loop is bounded.

Usage: tools/web_hostile.py [--build DIR] [--tries N] [--port P] [SCENARIO...]
(as root; builds nothing beyond what tools/run.sh builds)
"""

import argparse
import errno
import os
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUTSIDE = "198.51.100.7"  # outside the display network, inside the namespace
GUARDED_REPLY = b"Error: Request refused."
STATUS = b"HTTP/1.0 200 OK\n\n"


def enter_namespace():
    if os.environ.get("WEB_HOSTILE_NAMESPACE"):
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
        subprocess.run(["ip", "addr", "add", OUTSIDE + "/32", "dev", "lo"], check=True)
        return
    env = dict(os.environ, WEB_HOSTILE_NAMESPACE="1")
    os.execvpe("unshare", ["unshare", "-n", sys.executable] + sys.argv, env)


class Exchange:
    """One connection: segments sent with pauses, everything read until the server
    closes (closed), resets (reset) or the time runs out (timeout)."""

    def __init__(self, port, segments, pause=0.0, source=None, limit=12.0, host="127.0.0.1"):
        self.received = b""
        self.outcome = "timeout"
        self.sent = 0
        start = time.monotonic()
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if source:
            sock.bind((source, 0))
        try:
            sock.connect((host, port))
        except OSError as e:
            self.outcome = "refused" if e.errno == errno.ECONNREFUSED else "error"
            self.elapsed = time.monotonic() - start
            sock.close()
            return
        sock.setblocking(False)
        pending = [bytes(s) for s in segments]
        current = b""
        next_send = time.monotonic()
        writing = True
        while time.monotonic() - start < limit:
            if not current and pending and time.monotonic() >= next_send:
                current = pending.pop(0)
            wants_write = writing and bool(current)
            wait = 0.05
            if not current and pending:
                wait = max(0.0, min(wait, next_send - time.monotonic()))
            readable, writable, _ = select.select([sock], [sock] if wants_write else [], [], wait)
            if writable:
                try:
                    n = sock.send(current[:65536])
                    self.sent += n
                    current = current[n:]
                    if not current:
                        next_send = time.monotonic() + pause
                except OSError:
                    writing = False
            if readable:
                try:
                    data = sock.recv(65536)
                except ConnectionResetError:
                    self.outcome = "reset"
                    break
                if not data:
                    self.outcome = "closed"
                    break
                self.received += data
        self.elapsed = time.monotonic() - start
        sock.close()

    @property
    def answered(self):
        return self.outcome == "closed" and self.received.startswith(STATUS)

    @property
    def body(self):
        return self.received[len(STATUS):] if self.received.startswith(STATUS) else self.received


def request(query, headers=b""):
    return b"GET /?" + query + b" HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: hostile\r\n" + headers + b"\r\n"


class Program:
    def __init__(self, build, port):
        self.home = tempfile.mkdtemp(prefix="web-hostile-")
        self.port = port
        env = dict(os.environ, ZELVO_HOME=self.home, ZELVO_HTTP_PORT=str(port),
                   QT_QPA_PLATFORM="offscreen", ZELVO_KEYPAD="0")
        env.pop("DISPLAY", None)
        if build:
            env["ZELVO_BUILD_DIR"] = build
        self.log_path = self.home + ".log"
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen([os.path.join(HERE, "tools", "run.sh")], env=env,
                                        stdout=self.log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, start_new_session=True)
        for _ in range(600):
            if self.process.poll() is not None:
                raise SystemExit("the program ended during start-up")
            if Exchange(port, [request(b"version=1")], limit=1).answered:
                break
            time.sleep(0.5)
        else:
            raise SystemExit("the program did not answer within 5 minutes")

    def runtime(self):
        with open(os.path.join(self.home, "runtime"), "rb") as f:
            return int(f.read().strip() or b"-1")

    def set_runtime(self, minutes):
        with open(os.path.join(self.home, "runtime"), "w") as f:
            f.write(str(minutes))

    def log_lines(self, text):
        count = 0
        folder = os.path.join(self.home, "www", "logs", "event_logs")
        for name in os.listdir(folder) if os.path.isdir(folder) else []:
            with open(os.path.join(folder, name), "rb") as f:
                count += f.read().count(text)
        return count

    def stop(self):
        try:
            os.killpg(self.process.pid, 15)
            self.process.wait(10)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            os.killpg(self.process.pid, 9)
        self.log.close()
        shutil.rmtree(self.home, ignore_errors=True)
        os.remove(self.log_path)


def outcomes(exchanges):
    answered = sum(1 for e in exchanges if e.answered)
    reset = sum(1 for e in exchanges if e.outcome == "reset")
    other = len(exchanges) - answered - reset
    return f"answered {answered}, reset {reset}, other {other}"


def connections(p, tries):
    """17+ connections: 20 idle peers, a request while they hold, and again after 5 s."""
    idle = []
    for _ in range(20):
        s = socket.create_connection(("127.0.0.1", p.port))
        s.setblocking(False)
        idle.append(s)
    time.sleep(1)
    closed_at_once = 0
    for s in idle:
        try:
            closed_at_once += s.recv(1) == b""
        except BlockingIOError:
            pass
        except ConnectionResetError:
            closed_at_once += 1
    during = Exchange(p.port, [request(b"version=1")], limit=3)
    start = time.monotonic()
    open_ones = [s for s in idle]
    dropped_after = None
    while time.monotonic() - start < 10:
        still = 0
        for s in open_ones:
            try:
                if s.recv(1) != b"":
                    still += 1
            except BlockingIOError:
                still += 1
            except ConnectionResetError:
                pass
        if still == 0:
            dropped_after = time.monotonic() - start + 1
            break
        time.sleep(0.1)
    after = Exchange(p.port, [request(b"version=1")], limit=3)
    for s in idle:
        s.close()
    held = 20 - closed_at_once
    dropped = f"{dropped_after:.1f} s" if dropped_after else "not within 11 s"
    return (f"20 idle peers: {held} held, {closed_at_once} closed at once; a request while held: "
            f"{'answered' if during.answered else during.outcome + ' unanswered'}; "
            f"idle peers dropped after {dropped}; a request then: "
            f"{'answered' if after.answered else after.outcome}")


def slow_sender(p, tries):
    """A harmless request one byte every 50 ms, and a guarded one whose header lines come
    300 ms apart, and one whose header never ends."""
    harmless = Exchange(p.port, [bytes([b]) for b in request(b"version=1")], pause=0.05)
    p.set_runtime(777)
    lines = request(b"resetdevice=runtime").split(b"\r\n")
    pieces = [line + b"\r\n" for line in lines[:-1]]
    slow = Exchange(p.port, pieces, pause=0.3)
    after_slow = p.runtime()
    p.set_runtime(777)
    unfinished = Exchange(p.port, pieces[:-1], pause=0.3)
    after_unfinished = p.runtime()
    return (f"harmless byte by byte: {harmless.outcome} after {harmless.elapsed:.2f} s, body "
            f"{harmless.body[:40]!r}; resetdevice=runtime, header lines 300 ms apart: "
            f"{slow.outcome} after {slow.elapsed:.2f} s, body {slow.body!r}, run time 777 -> "
            f"{after_slow}; the same without the empty line: {unfinished.outcome} after "
            f"{unfinished.elapsed:.2f} s, body {unfinished.body!r}, run time 777 -> {after_unfinished}")


def send_then_read(port, data, limit=10.0):
    """As curl does: the whole request first, then the reply. Returns (bytes sent, bytes
    received, how it ended: closed, reset or timeout)."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=limit)
    sent = 0
    received = b""
    try:
        while sent < len(data):
            sent += sock.send(data[sent:sent + 65536])
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                return sent, received, "closed"
            received += chunk
    except (ConnectionResetError, BrokenPipeError):
        return sent, received, "reset"
    except socket.timeout:
        return sent, received, "timeout"
    finally:
        sock.close()


def long_line(p, tries):
    """A 1 MB request line: read while sending, and sent whole before reading (as curl)."""
    data = request(b"version=1&x=" + b"a" * (1024 * 1024))
    runs = [Exchange(p.port, [data], limit=12) for _ in range(tries)]
    curl_like = [send_then_read(p.port, data) for _ in range(tries)]
    whole = sum(1 for sent, received, end in curl_like
                if end == "closed" and sent == len(data) and received == STATUS + b"1.22")
    reset = sum(1 for _, _, end in curl_like if end == "reset")
    return (f"{tries} tries reading while sending: {outcomes(runs)}, bodies "
            f"{sorted(set(e.body[:20] for e in runs))}; {tries} sending all first: request "
            f"taken whole and reply whole {whole}, reset {reset}, other {tries - whole - reset}")


def split_requests(p, tries):
    """The Origin header of a guarded request in a second segment, 100 ms after the
    first; a harmless request cut after its query."""
    guarded = request(b"resetdevice=runtime", b"Origin: http://example.com\r\n")
    cut = guarded.index(b"Origin")
    resets = 0
    refused = 0
    for _ in range(tries):
        p.set_runtime(777)
        e = Exchange(p.port, [guarded[:cut], guarded[cut:]], pause=0.1)
        resets += p.runtime() < 10
        refused += e.body == GUARDED_REPLY
    whole_resets = 0
    for _ in range(tries):
        p.set_runtime(777)
        Exchange(p.port, [guarded])
        whole_resets += p.runtime() < 10
    harmless = request(b"version=1")
    cut = harmless.index(b" HTTP")
    runs = [Exchange(p.port, [harmless[:cut], harmless[cut:]], pause=0.1) for _ in range(tries)]
    return (f"resetdevice=runtime, Origin in the second segment: run time reset {resets} of "
            f"{tries}, refused {refused}; in one write: reset {whole_resets} of {tries}; "
            f"version=1 cut after its query: {outcomes(runs)}, bodies "
            f"{sorted(set(e.body for e in runs))}")


def pipelined(p, tries):
    """Two requests in one write, and the second 100 ms after the first."""
    two = request(b"version=1") + request(b"page=next")
    together = [Exchange(p.port, [two]) for _ in range(tries)]
    later = [Exchange(p.port, [request(b"version=1"), request(b"page=next")], pause=0.1)
             for _ in range(tries)]
    replies = sorted(set(e.received.count(STATUS) for e in together + later))
    return (f"in one write: {outcomes(together)}; 100 ms apart: {outcomes(later)}; "
            f"replies per connection {replies}; bodies {sorted(set(e.body for e in together + later))}")


def outside_peers(p, tries):
    """Connections from an address outside the display network, then from loopback."""
    runs = [Exchange(p.port, [request(b"version=1")], source=OUTSIDE, host=OUTSIDE, limit=3)
            for _ in range(tries)]
    inside = Exchange(p.port, [request(b"version=1")], limit=3)
    lines = p.log_lines(b"Refused connection from")
    return (f"{tries} from {OUTSIDE}: {outcomes(runs)}, closed unanswered "
            f"{sum(1 for e in runs if e.outcome == 'closed' and not e.received)}; "
            f"log lines {lines}; then from loopback: {'answered' if inside.answered else inside.outcome}")


def flooding_peer(p, tries):
    """One address (127.0.0.2) opens connections as fast as it can for 10 s, each held until
    the display drops it or 64 newer ones are open; another asks every 0.1 s meanwhile."""
    stop = threading.Event()
    opened = [0]

    def flood():
        held = []
        while not stop.is_set():
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            # Closed with a reset, so that no port stays in TIME_WAIT.
            s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            s.setblocking(False)
            s.bind(("127.0.0.2", 0))
            try:
                s.connect(("127.0.0.1", p.port))
            except (BlockingIOError, OSError):
                pass
            held.append(s)
            opened[0] += 1
            if len(held) > 64:
                held.pop(0).close()
        for s in held:
            s.close()

    flooder = threading.Thread(target=flood)
    flooder.start()
    asked = []
    start = time.monotonic()
    while time.monotonic() - start < 10:
        asked.append(Exchange(p.port, [request(b"version=1")], limit=10))
        time.sleep(0.1)
    stop.set()
    flooder.join()
    answered = sum(1 for e in asked if e.answered)
    slowest = max(e.elapsed for e in asked)
    within = sum(1 for e in asked if e.answered and e.elapsed < 1.0)
    return (f"{opened[0]} connections from 127.0.0.2 in 10 s; requests from 127.0.0.1 every "
            f"0.1 s: answered {answered} of {len(asked)}, {within} within 1 s, slowest "
            f"{slowest:.2f} s ({outcomes(asked)})")


SCENARIOS = [connections, slow_sender, long_line, split_requests, pipelined, outside_peers,
             flooding_peer]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", help="build folder for tools/run.sh (ZELVO_BUILD_DIR)")
    parser.add_argument("--tries", type=int, default=20)
    parser.add_argument("--port", type=int, default=18080)
    parser.add_argument("scenarios", nargs="*", help="the scenarios to run (default: all)")
    args = parser.parse_args()
    names = [scenario.__name__ for scenario in SCENARIOS]
    for name in args.scenarios:
        if name not in names:
            raise SystemExit(f"unknown scenario {name}; known: {' '.join(names)}")
    if os.geteuid() != 0:
        raise SystemExit("run as root: the scenarios need a network namespace of their own")
    enter_namespace()
    program = Program(args.build, args.port)
    try:
        for scenario in SCENARIOS:
            if args.scenarios and scenario.__name__ not in args.scenarios:
                continue
            print(f"{scenario.__name__}: {scenario(program, args.tries)}", flush=True)
    finally:
        program.stop()


if __name__ == "__main__":
    main()
