#!/usr/bin/env python3
"""Writes the seed corpus of the datagram fuzz target: one file per datagram, led by a port byte
(0: 2050, 1: 2031, 2: 2040, 3: 2041)."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "datagram")


def frame(to, source, command, body):
    head = bytes([to, source, len(body), command])
    return head + bytes([(-sum(head)) & 0xFF]) + body


def datagram(cls, payload, version=1, sender=14, instance=3, recipient=255, rinst=255,
             mtype=b"D", subtype=0, records=2, length=None):
    length = len(payload) if length is None else length
    head = cls + bytes([version]) + struct.pack("<I", 0) + bytes([1, sender, instance, recipient, rinst])
    head += mtype + bytes([subtype, records]) + struct.pack("<H", length)
    return head + payload


def checked(data):
    x = r = 0
    for b in data:
        x ^= b
        r ^= x
    return data + bytes([x, r])


def data_record(channel, fmt, value):
    return bytes([channel, fmt]) + value


seeds = {
    "data-boat-speed": (2, datagram(b"F", frame(0xFF, 5, 0x01, data_record(65, 0x51, b"\x00\x41")))),
    "data-many-records": (2, datagram(b"F", frame(0xFF, 5, 0x01,
        data_record(65, 0x51, b"\x00\x41") + data_record(73, 0x11, b"\x00\xF5") + b"\x01"
        + data_record(193, 0x51, b"\x00\x7C") + data_record(220, 0x05, b"\x01\x0A\x1E\x05")))),
    "data-checked": (0, checked(datagram(b"F", frame(0xFF, 5, 0x01, data_record(77, 0x51, b"\x00\x8C")), version=2))),
    "data-length-beyond": (2, datagram(b"F", frame(0xFF, 5, 0x01, data_record(65, 0x51, b"\x00")), length=250)),
    "mob-with-data": (2, datagram(b"F", frame(0xFF, 5, 0x05, data_record(65, 0x51, b"\x00\x41")))),
    "position": (2, datagram(b"F", frame(0xFF, 5, 0x03, b"\x01P5030.123N,00123.456W\x00"))),
    "title": (2, datagram(b"F", frame(0xFF, 5, 0x02, b"\x41\x00Boat Spd"))),
    "group-title": (2, datagram(b"F", frame(0xFF, 5, 0xFC, b"\x00\x00\xC3\x01\x02\x00Sailing"))),
    "lighting-on-status-port": (1, datagram(b"F", frame(0xFF, 5, 0xC9, b"\x02"))),
    "remote-display": (3, datagram(b"F", frame(0x6F, 0x23, 0xF7, b"\x01\x02\x49\x00\x48\x44\x47"))),
    "timer-ack": (3, datagram(b"F", frame(0x6F, 0x05, 0xD4, b"\x07\x75\x31\x01\x2C"))),
    "ack": (2, datagram(b"F", frame(0xFF, 5, 0xFD, b"\x07"))),
    "short-fastnet": (2, datagram(b"F", b"\xFF\x05\x01")),
    "service-toggle": (0, datagram(b"A", b"{TS~on}", sender=40, mtype=b"S", subtype=20)),
    "service-lighting": (0, datagram(b"A", b"{LI~2}", sender=40, mtype=b"S", subtype=21)),
    "fields": (1, datagram(b"A", struct.pack("<HB", 0x0991, 0x10) + b"\x01" + struct.pack("<H", 0xFF00)
                            + struct.pack("<HB", 0x0992, 0x10) + b"\x00", mtype=b"D", records=3)),
    "native-length-beyond": (1, datagram(b"A", b"{TS~1}", mtype=b"S", subtype=20, length=0xFFFE)),
    "header-only": (1, datagram(b"A", b"", mtype=b"R", subtype=4, records=0)),
    "fifteen-bytes": (2, datagram(b"F", b"")[:15]),
}

os.makedirs(HERE, exist_ok=True)
for name, (port, data) in seeds.items():
    with open(os.path.join(HERE, name + ".bin"), "wb") as f:
        f.write(bytes([port]) + data)
