#!/usr/bin/env python3
"""Floods of tools/floodcheck.sh, each bounded in time and count.

  peers SECONDS TARGET PORT SOURCE...   HTTP connections to TARGET:PORT, from each
                                        SOURCE address in turn (addresses outside the
                                        display subnet, inside the private namespace)
  garbage SECONDS TARGET PORT...        garbage datagrams to each PORT of TARGET: random
                                        bytes, random contents behind sound headers,
                                        Fastnet frames of every command byte and native
                                        messages of every kind, service and field, in
                                        sound envelopes; never a factory reset nor the
                                        wall clock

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


# Fastnet commands and native service subtypes the display acts on, and the values its
# checks look for at fixed places, mixed into the random bytes so that the frames reach
# past the first check of every command.
FASTNET_NODES = (0x6F, 0xFF, 0xFA)  # this display, everyone, every display
FASTNET_BROADCASTS = (0xFF, 0xFA)
FASTNET_DATA = 0x01  # the bus's own traffic, whose records most checks read
FACTORY_RESET = 0xFE  # obeyed with an empty body, sent to every display
CHANNELS_LOOKED_FOR = (0, 6, 73, 117, 175)  # subset part, alarm, heading, timer, compass
SUBSET_RECORDS = (0xC1, 0xC3)
FORMATS = (0x01, 0x05, 0x07, 0x11, 0x61, 0x0A, 0x00, 0x02, 0xFF)  # 2 and 4 bytes, unknown
NATIVE_KINDS = b"SDRW"
NATIVE_SUBTYPES = (4, 17, 19, 20, 21)  # serial, update, splash, screensaver, lighting
NATIVE_RECIPIENTS = (40, 255, 14)  # this display's type, every type, remote data
NATIVE_FIELDS = (0x0991, 0x0992, 0xFE03, 0x5100, 0x5101, 0x5102, 0x5103, 0x5104, 0x5105,
                 0x5120, 0x5121, 0x5132, 0x5133, 0xFF00, 0xFFFF)
# The hub's wall clock: a display running as root sets this machine's clock from it.
WALL_CLOCK_FIELD = 0xFE02


def fastnet_frame(rng, command):
    """A frame with sound checksums around command and a random body, its bytes at the
    places the command's checks read sometimes set to what they look for."""
    size = rng.choice((0, 1, 2, rng.randint(3, 12), rng.randint(3, 80)))
    body = bytearray(rng.randbytes(size))
    if command in (0x01, 0x05) and rng.random() < 0.5:
        body = bytearray()
        for _ in range(rng.randint(1, 8)):
            value = rng.randbytes(rng.randint(0, 4))  # cut short now and then
            body += bytes([rng.randrange(256), rng.choice(FORMATS)]) + value
    elif len(body) >= 3 and rng.random() < 0.5:
        body[1] = rng.choice(CHANNELS_LOOKED_FOR)  # frame byte 6
        body[2] = rng.choice(SUBSET_RECORDS + (rng.randrange(256),))  # frame byte 7
    to = rng.choice(FASTNET_NODES + (rng.randrange(256),))
    # Now and then a body length that is not the body's own: a frame cut short or overrun.
    stated = len(body) if rng.random() < 0.75 else rng.randrange(256)
    head = bytes([to, rng.randrange(256), stated & 0xFF, command])
    return head + bytes([checksum(head)]) + bytes(body) + bytes([checksum(body)])


def check_bytes(data):
    """The display network's two check bytes over data."""
    x = r = 0
    for byte in data:
        x ^= byte
        r ^= x
    return bytes([x, r])


def datagram(rng, protocol_class, kind, payload, subtype=None, records=None, recipient=None):
    """A display-network datagram header around payload: version 1, or version 2 with
    sound check bytes."""
    version = rng.choice((1, 2))
    if subtype is None:
        subtype = rng.randrange(256)
    if records is None:
        records = rng.randrange(4)
    if recipient is None:
        recipient = rng.choice((0xFF, rng.randrange(256)))
    instance = rng.choice((0xFF, rng.randrange(256)))
    header = bytes([protocol_class, version]) + rng.randbytes(4) + bytes(
        [rng.randrange(256), rng.randrange(256), rng.randrange(256), recipient, instance, kind,
         subtype, records]) + len(payload).to_bytes(2, "little")
    whole = header + payload
    return whole + check_bytes(whole) if version > 1 else whole


def native_payload(rng, kind):
    """A service text of random key and value, or records of known and random fields."""
    if kind == ord("S"):
        key = rng.choice((b"LI", rng.randbytes(2)))
        value = rng.choice((str(rng.randrange(300)).encode(), b"on", b"0", b"true",
                            rng.randbytes(rng.randint(0, 20))))
        parts = [key, value] + [rng.randbytes(2)] * rng.randrange(2)
        return rng.randint(1, 5), b"{" + b"~".join(parts) + b"}"
    count = rng.randint(1, 32)
    payload = b""
    for _ in range(count):
        field = rng.choice(NATIVE_FIELDS + (rng.randrange(0x10000),))
        if field == WALL_CLOCK_FIELD:
            field = 0xFE03
        if field > 0xFEFF:
            payload += field.to_bytes(2, "little")
            continue
        form = rng.randrange(256)
        payload += field.to_bytes(2, "little") + bytes([form]) + rng.randbytes(form >> 4)
    return count, payload


def harmful(data):
    """Whether the display could take data, decoded as it decodes datagrams, for a factory
    reset (it would restore its files and end) or for the wall clock (it would set this
    machine's clock): such a datagram is never sent."""
    if len(data) < 16:
        return False
    end = len(data) - (2 if data[1] > 1 else 0)
    if data[0] == ord("F"):
        frame = data[16:end]
        return (len(frame) >= 5 and frame[0] in FASTNET_BROADCASTS and frame[2] == 0
                and frame[3] == FACTORY_RESET)
    if data[0] != ord("A") or data[11] != ord("D"):
        return False
    offset = 16
    for _ in range(data[13]):
        if end - offset < 2:
            return False
        field = int.from_bytes(data[offset:offset + 2], "little")
        if field == WALL_CLOCK_FIELD:
            return True
        if field > 0xFEFF:
            offset += 2
            continue
        if end - offset < 3:
            return False
        offset += 3 + (data[offset + 2] >> 4)
    return False


class Garbage:
    """Datagrams of the whole command space: random bytes; a sound header of random class
    and kind around random bytes; a Fastnet frame of every command in turn, in random
    order, or of data as often; a native message of every kind and service, with known
    and random fields. None is harmful()."""

    def __init__(self, rng):
        self.rng = rng
        self.commands = []

    def next_command(self):
        if not self.commands:
            self.commands = list(range(256))
            self.rng.shuffle(self.commands)
        return self.commands.pop()

    def datagram(self):
        rng = self.rng
        while True:
            choice = rng.randrange(4)
            if choice == 0:
                data = rng.randbytes(rng.randint(1, 600))
            elif choice == 1:
                data = datagram(rng, rng.choice(b"FA" + bytes([rng.randrange(256)])),
                                rng.choice(NATIVE_KINDS + bytes([rng.randrange(256)])),
                                rng.randbytes(rng.randint(0, 300)))
            elif choice == 2:
                command = self.next_command() if rng.random() < 0.5 else FASTNET_DATA
                data = datagram(rng, ord("F"), ord("D"), fastnet_frame(rng, command))
            else:
                kind = rng.choice(NATIVE_KINDS)
                records, payload = native_payload(rng, kind)
                data = datagram(rng, ord("A"), kind, payload,
                                subtype=rng.choice(NATIVE_SUBTYPES + (rng.randrange(256),)),
                                records=records,
                                recipient=rng.choice(NATIVE_RECIPIENTS + (rng.randrange(256),)))
            if not harmful(data):
                return data


def garbage(seconds, target, ports):
    seed = int.from_bytes(os.urandom(4), "little")
    source = Garbage(random.Random(seed))
    sent = 0
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        for _ in paced(seconds, GARBAGE_DATAGRAMS_A_SECOND):
            for port in ports:
                s.sendto(source.datagram(), (target, port))
                sent += 1
    print(f"garbage: {sent} datagrams sent (seed {seed})")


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
