#!/usr/bin/env python3
"""Records the kernel's route-netlink messages for a few interface changes, one file per
datagram, as the netlink tests replay them. Run it inside a private network namespace
so that no real interface changes:  unshare -n python3 record.py

Interface indexes inside the fresh namespace: 1 lo, 2 v1, 3 v0."""
import socket
import subprocess
import time

RTMGRP = 0x71  # link, IPv4 address, IPv4 multicast route, IPv4 route
sock = socket.socket(socket.AF_NETLINK, socket.SOCK_RAW, socket.NETLINK_ROUTE)
sock.bind((0, RTMGRP))
sock.setblocking(False)


def record(tag, command):
    subprocess.run(command, shell=True, check=True)
    time.sleep(0.3)
    n = 0
    while True:
        try:
            datagram = sock.recv(8192)
        except BlockingIOError:
            return
        with open(f"{tag}-{n}.bin", "wb") as f:
            f.write(datagram)
        n += 1


record("lo-up", "ip link set lo up")
record("veth-add", "ip link add v0 type veth peer name v1")
record("v0-up", "ip link set v0 up")
record("v1-up", "ip link set v1 up")
record("addr-add", "ip addr add 172.16.39.5/16 dev v0")
record("route-add", "ip route add 10.9.0.0/16 via 172.16.39.1")
record("route-del", "ip route del 10.9.0.0/16")
record("addr-del", "ip addr del 172.16.39.5/16 dev v0")
record("v1-down", "ip link set v1 down")
record("veth-del", "ip link del v0")
