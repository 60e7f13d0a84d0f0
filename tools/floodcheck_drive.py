#!/usr/bin/env python3
"""Floods of tools/floodcheck.sh, each bounded in time and count.

  peers SECONDS TARGET PORT SOURCE...   HTTP connections to TARGET:PORT, from each
                                        SOURCE address in turn (addresses outside the
                                        display subnet, inside the private namespace)
  garbage SECONDS TARGET PORT...        garbage datagrams to each PORT of TARGET: random
                                        bytes, or random contents in sound envelopes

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


def checksum(data):
    return (-sum(data)) & 0xFF


def fastnet_frame(rng):
    """A frame with sound checksums around a random command and body."""
    body = rng.randbytes(rng.randint(0, 80))
    head = bytes([rng.choice((0xFF, rng.randrange(256))), rng.randrange(256), len(body),
                  rng.randrange(256)])
    return head + bytes([checksum(head)]) + body + bytes([checksum(body)])


def datagram(rng, protocol_class, kind, payload):
    """A display-network datagram header (version 1) around payload."""
    header = bytes([protocol_class, 1]) + rng.randbytes(4) + bytes(
        [rng.randrange(256), rng.randrange(256), rng.randrange(256), 0xFF, 0xFF, kind,
         rng.randrange(256), rng.randrange(4)]) + len(payload).to_bytes(2, "little")
    return header + payload


def garbage_datagram(rng):
    """Random bytes; a sound header around random bytes; or sound frames of random
    contents, each a third of the time."""
    choice = rng.randrange(3)
    if choice == 0:
        return rng.randbytes(rng.randint(1, 600))
    if choice == 1:
        return datagram(rng, rng.choice(b"FA"), rng.choice(b"DS"), rng.randbytes(rng.randint(0, 300)))
    frames = b"".join(fastnet_frame(rng) for _ in range(rng.randint(1, 4)))
    return datagram(rng, ord("F"), ord("D"), frames)


def garbage(seconds, target, ports):
    rng = random.Random(int.from_bytes(os.urandom(4), "little"))
    sent = 0
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        for _ in paced(seconds, GARBAGE_DATAGRAMS_A_SECOND):
            for port in ports:
                s.sendto(garbage_datagram(rng), (target, port))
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
