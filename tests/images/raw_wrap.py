#!/usr/bin/env python3
"""Wraps an image of 2048-byte blocks into raw CD sectors (ECMA-130).

raw_wrap.py IN OUT LAYOUT [FIRST_LBA]
LAYOUT: mode1 (2352), form1 (2352, Mode 2 Form 1), 2336 (Form 1 without sync
and header), mode1+96 (2352 and 96 zero subchannel bytes).
"""
import sys

SYNC = bytes([0x00] + [0xFF] * 10 + [0x00])


def table():
    t = []
    for i in range(256):
        c = i
        for _ in range(8):
            c = (c >> 1) ^ (0xD8018001 if c & 1 else 0)
        t.append(c)
    return t


T = table()


def edc(data):
    crc = 0
    for b in data:
        crc = (crc >> 8) ^ T[(crc ^ b) & 0xFF]
    return crc.to_bytes(4, "little")


def bcd(v):
    return ((v // 10) << 4) | (v % 10)


def header(lba, mode):
    a = lba + 150
    return SYNC + bytes([bcd(a // 4500), bcd(a // 75 % 60), bcd(a % 75), mode])


def sector(lba, user, layout):
    if layout in ("mode1", "mode1+96"):
        s = header(lba, 1) + user
        s += edc(s) + bytes(8) + bytes(276)
        return s + (bytes(96) if layout == "mode1+96" else b"")
    sub = bytes([0, 0, 0x08, 0]) * 2
    body = sub + user
    s = header(lba, 2) + body + edc(body) + bytes(276)
    return s[16:] if layout == "2336" else s


def main():
    src, dst, layout = sys.argv[1:4]
    first = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    data = open(src, "rb").read()
    with open(dst, "wb") as out:
        for i in range(0, len(data), 2048):
            user = data[i:i + 2048].ljust(2048, b"\0")
            out.write(sector(first + i // 2048, user, layout))


main()
