#!/usr/bin/env python3
"""Writes the seed corpus of the graph history fuzz target: small history files, valid and
damaged (a Qt data stream: marker, epoch, six lists of samples of channel/value pairs)."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "graph_history")
EPOCH = 1700000000000


def sample(entries):
    return struct.pack(">I", len(entries)) + b"".join(struct.pack(">id", c, v) for c, v in entries)


def history(spans, marker=0, epoch=EPOCH):
    out = struct.pack(">bq", marker, epoch)
    for samples in spans:
        out += struct.pack(">I", len(samples)) + b"".join(sample(s) for s in samples)
    return out


def main():
    os.makedirs(HERE, exist_ok=True)
    empty = [[]] * 6
    small = [[[(1, 6.5), (73, 359.0)], [], [(81, -180.0)]], [[(1, 6.5)]], [], [], [], [[(256, 0.0)]]]
    valid = history(small)
    seeds = {
        "empty-history.dat": history(empty),
        "small-history.dat": valid,
        "truncated.dat": valid[:-5],
        "marker-one.dat": history(small, marker=1),
        "huge-count.dat": struct.pack(">bqI", 0, EPOCH, 0xFFFFFFFF),
        "channel-out-of-range.dat": history([[[(300, 1.0)]], [], [], [], [], []]),
        "empty-file.dat": b"",
    }
    for name, data in seeds.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
