#!/usr/bin/env python3
"""Floods of tools/floodcheck.sh, each bounded in time and count.

  peers SECONDS TARGET PORT SOURCE...   HTTP connections to TARGET:PORT, from each
                                        SOURCE address in turn (addresses outside the
                                        display subnet, inside the private namespace)
  garbage SECONDS TARGET PORT...        random datagrams to each PORT of TARGET

Prints what it sent.
"""

import os
import random
import socket
import sys
import time

PEER_CONNECTIONS_A_SECOND = 35
GARBAGE_DATAGRAMS_A_SECOND = 100  # per port
MAX_SENT = 100000


def paced(seconds, per_second):
    """Yields once per step, per_second times a second, for seconds."""
    began = time.monotonic()
    step = 0
    while step < MAX_SENT:
        due = began + step / per_second
        now = time.monotonic()
        if now - began >= seconds:
            return
        if due > now:
            time.sleep(due - now)
        yield step
        step += 1


def peers(seconds, target, port, sources):
    made = refused = 0
    for step in paced(seconds, PEER_CONNECTIONS_A_SECOND):
        source = sources[step % len(sources)]
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
            s.settimeout(2)
            s.bind((source, 0))
            try:
                s.connect((target, port))
                made += 1
                s.sendall(b"GET /?page HTTP/1.0\r\n\r\n")
                if not s.recv(64):
                    refused += 1
            except OSError:
                refused += 1
    print(f"peers: {made} connections made, {refused} closed unanswered")


def garbage(seconds, target, ports):
    rng = random.Random(int.from_bytes(os.urandom(4), "little"))
    sent = 0
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        for _ in paced(seconds, GARBAGE_DATAGRAMS_A_SECOND):
            for port in ports:
                s.sendto(rng.randbytes(rng.randint(1, 600)), (target, port))
                sent += 1
    print(f"garbage: {sent} datagrams sent")


def main(argv):
    if len(argv) >= 5 and argv[1] == "peers":
        peers(float(argv[2]), argv[3], int(argv[4]), argv[5:])
    elif len(argv) >= 5 and argv[1] == "garbage":
        garbage(float(argv[2]), argv[3], [int(p) for p in argv[4:]])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
