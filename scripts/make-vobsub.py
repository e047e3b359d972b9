#!/usr/bin/env python3
"""Writes a VobSub pair, BASE.idx and BASE.sub, of picture subtitles: solid
boxes, each of one colour at a place of its own, on a 320x240 picture.

ffmpeg encodes DVD subtitles only from pictures it already has, so the
packets are made here: each box an SPU (run-length pixels of both fields and
a control sequence that shows it and hides it after its time) in a PES packet
of MPEG private stream 1, one 2048-byte pack each, as DVDs have them.

Usage: make-vobsub.py BASE
The boxes are listed in BOXES; the tracks test reads the same numbers.
"""
import struct
import sys

WIDTH, HEIGHT = 320, 240
# start ms, end ms, left, top, right, bottom (inclusive), colour RGB
BOXES = [
    (1000, 3000, 40, 170, 119, 209, 0xE02020),
    (4000, 5600, 200, 20, 279, 59, 0x20C040),
]
PACK = 2048
# The SPU's delays count 1024 ticks of the 90 kHz clock.
TICKS_PER_DELAY = 1024


def pack_header(scr):
    """An MPEG-2 pack header, clock at SCR (90 kHz), no stuffing."""
    rate = 0x0189C3
    return b"\x00\x00\x01\xba" + bytes([
        0x44 | ((scr >> 27) & 0x38) | ((scr >> 28) & 0x03),
        (scr >> 20) & 0xFF,
        0x04 | ((scr >> 12) & 0xF8) | ((scr >> 13) & 0x03),
        (scr >> 5) & 0xFF,
        0x04 | ((scr << 3) & 0xF8),
        0x01,
        (rate >> 14) & 0xFF,
        (rate >> 6) & 0xFF,
        ((rate << 2) & 0xFC) | 0x03,
        0xF8,
    ])


def pts_bytes(pts):
    return bytes([
        0x21 | ((pts >> 29) & 0x0E),
        (pts >> 22) & 0xFF,
        0x01 | ((pts >> 14) & 0xFE),
        (pts >> 7) & 0xFF,
        0x01 | ((pts << 1) & 0xFE),
    ])


def spu(start, end, left, top, right, bottom, entry):
    """Pixel value 1 over the whole box: each line one run to its end, the
    even lines first, then the odd ones. Value 1 is palette ENTRY, opaque;
    value 0 is clear."""
    height = bottom - top + 1
    line = b"\x00\x01"  # nibbles 0 0 0 1: to the end of the line, value 1
    top_field = line * ((height + 1) // 2)
    bottom_field = line * (height // 2)
    first_at = 4
    second_at = first_at + len(top_field)
    control_at = second_at + len(bottom_field)
    area = bytes([
        left >> 4, ((left & 0x0F) << 4) | (right >> 8), right & 0xFF,
        top >> 4, ((top & 0x0F) << 4) | (bottom >> 8), bottom & 0xFF,
    ])
    shown = (b"\x03\x00" + bytes([entry << 4])  # SET_COLOR: value 1 is ENTRY, the rest 0
             + b"\x04\x00\xf0"    # SET_CONTR: value 1 opaque, the rest clear
             + b"\x05" + area     # SET_DAREA
             + b"\x06" + struct.pack(">HH", first_at, second_at)  # SET_DSPXA
             + b"\x01"            # STA_DSP
             + b"\xff")
    stop_at = control_at + 4 + len(shown)
    delay = round((end - start) * 90 / TICKS_PER_DELAY)
    first = struct.pack(">HH", 0, stop_at) + shown
    last = struct.pack(">HH", delay, stop_at) + b"\x02\xff"  # STP_DSP, and it is the last
    body = top_field + bottom_field + first + last
    return struct.pack(">HH", 4 + len(body), control_at) + body


def pack(start_ms, payload):
    pts = start_ms * 90
    pes_body = b"\x81\x80\x05" + pts_bytes(pts) + b"\x20" + payload
    out = pack_header(pts) + b"\x00\x00\x01\xbd" + struct.pack(">H", len(pes_body)) + pes_body
    left = PACK - len(out)
    assert left >= 6, "an SPU too big for one pack"
    return out + b"\x00\x00\x01\xbe" + struct.pack(">H", left - 6) + b"\xff" * (left - 6)


def timestamp(ms):
    return "%02d:%02d:%02d:%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-vobsub.py BASE")
    base = sys.argv[1]
    palette = [0x000000] * 16
    packs, index = [], []
    for i, (start, end, left, top, right, bottom, colour) in enumerate(BOXES):
        # One palette a file: each box its own entry.
        palette[i + 1] = colour
        index.append("timestamp: %s, filepos: %09x" % (timestamp(start), len(packs) * PACK))
        packs.append(pack(start, spu(start, end, left, top, right, bottom, i + 1)))
    with open(base + ".sub", "wb") as f:
        f.write(b"".join(packs))
    with open(base + ".idx", "w", encoding="ascii", newline="\n") as f:
        f.write("# VobSub index file, v7 (do not modify this line!)\n")
        f.write("size: %dx%d\n" % (WIDTH, HEIGHT))
        f.write("org: 0, 0\nscale: 100%, 100%\nalpha: 100%\nsmooth: OFF\nfadein/out: 0, 0\n")
        f.write("align: OFF at LEFT TOP\ntime offset: 0\nforced subs: OFF\n")
        f.write("palette: %s\n" % ", ".join("%06x" % c for c in palette))
        f.write("custom colors: OFF, tridx: 0000, colors: 000000, 000000, 000000, 000000\n")
        f.write("langidx: 0\nid: fr, index: 0\n")
        f.write("\n".join(index) + "\n")


if __name__ == "__main__":
    main()
