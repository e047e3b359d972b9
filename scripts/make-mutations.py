#!/usr/bin/env python3
"""Damaged copies of real encodes, deterministic from a seed.

    make-mutations.py [--seed N] [--per-input K] [--skip-rotated] OUTDIR INPUT...
    make-mutations.py --one SOURCE KIND SEED [--donor DONOR] OUT

The first form finds the media files under each INPUT (a folder or a file;
files the player's demuxers cannot read are left out), makes K damaged
copies of each into OUTDIR and writes OUTDIR/manifest.tsv, one row a copy:

    file  source  kind  seed  donor  what

then touches OUTDIR/.stamp. The second form makes the one copy a row
names, as a test reproduces it. A copy depends only on its source's bytes,
its kind, its seed and its donor.

Kinds: flip (bits flipped), cut (truncated), swap (the first bytes of a file
of another container on this one's body), repeat (a chunk repeated), zero (a
chunk zeroed), huge (sizes, counts, picture sizes and rates in the
container's headers set to huge values).
"""
import argparse
import json
import os
import random
import shutil
import struct
import subprocess
import sys

KINDS = ["flip", "cut", "swap", "repeat", "zero", "huge"]

# The containers the player opens (its engine's demuxer whitelist).
FORMATS = "avi,mpeg,mpegts,mov,matroska,asf,flv,ogg,mp3,wav,flac,aac"


def probe(path):
    """(format name, rotated) of a media file the player's demuxers read,
    or None. Read as the player reads: local files only, its containers."""
    try:
        out = subprocess.run(
            ["ffprobe", "-v", "quiet", "-protocol_whitelist", "file", "-format_whitelist", FORMATS,
             "-show_entries", "format=format_name:stream=codec_type:stream_side_data=rotation",
             "-of", "json", path],
            capture_output=True, timeout=60, check=False, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        return None
    if out.returncode != 0:
        return None
    info = json.loads(out.stdout or b"{}")
    streams = info.get("streams", [])
    if not streams:
        return None
    rotated = any(abs(int(side.get("rotation", 0))) % 180 == 90
                  for s in streams for side in s.get("side_data_list", []))
    return info.get("format", {}).get("format_name", "?"), rotated


# --- Fields of container headers: (offset, width in bytes, byte order, name) --

def u32le(d, p):
    return struct.unpack_from("<I", d, p)[0] if p + 4 <= len(d) else 0


def u32be(d, p):
    return struct.unpack_from(">I", d, p)[0] if p + 4 <= len(d) else 0


def riff_fields(d):
    out = []
    if d[:4] not in (b"RIFF", b"RF64"):
        return out
    out.append((4, 4, "<", "RIFF.size"))
    kind = [b""]
    avih = ["MicroSecPerFrame", "MaxBytesPerSec", "PaddingGranularity", "Flags", "TotalFrames",
            "InitialFrames", "Streams", "SuggestedBufferSize", "Width", "Height"]
    strh = [(16, "InitialFrames"), (20, "Scale"), (24, "Rate"), (28, "Start"), (32, "Length"),
            (36, "SuggestedBufferSize"), (44, "SampleSize")]
    video = [(4, 4, "Width"), (8, 4, "Height"), (12, 2, "Planes"), (14, 2, "BitCount"), (20, 4, "SizeImage")]
    audio = [(2, 2, "Channels"), (4, 4, "SamplesPerSec"), (8, 4, "AvgBytesPerSec"), (12, 2, "BlockAlign"),
             (14, 2, "BitsPerSample"), (16, 2, "cbSize")]

    def walk(p, end, budget):
        while p + 8 <= end and budget > 0:
            budget -= 1
            tag, size = d[p:p + 4], u32le(d, p + 4)
            name = tag.decode("latin-1")
            out.append((p + 4, 4, "<", name + ".size"))
            body = p + 8
            if tag == b"LIST":
                walk(body + 4, min(body + size, len(d)), 64 if d[body:body + 4] == b"movi" else 1000)
            elif tag == b"avih":
                out.extend((body + 4 * i, 4, "<", "avih." + f) for i, f in enumerate(avih))
            elif tag == b"strh":
                kind[0] = d[body:body + 4]
                out.extend((body + o, 4, "<", "strh." + f) for o, f in strh)
            elif tag in (b"strf", b"fmt "):
                fields = video if kind[0] == b"vids" else audio
                out.extend((body + o, w, "<", name + "." + f) for o, w, f in fields)
            elif tag == b"idx1":
                for i in range(min(8, size // 16)):
                    out.append((body + 16 * i + 8, 4, "<", "idx1.offset"))
                    out.append((body + 16 * i + 12, 4, "<", "idx1.size"))
            p = body + size + (size & 1)
    walk(12, len(d), 1000)
    return out


MP4_CONTAINERS = {b"moov", b"trak", b"mdia", b"minf", b"stbl", b"dinf", b"edts", b"udta", b"mvex",
                  b"moof", b"traf", b"mfra"}


def mp4_fields(d):
    out = []
    if d[4:8] not in (b"ftyp", b"moov", b"mdat", b"free", b"wide", b"skip"):
        return out
    handler = [b""]

    def full(p, name, fields):
        out.extend((p + o, w, ">", name + "." + f) for o, w, f in fields)

    def sample_entries(p, end):
        count = 0
        while p + 8 <= end and count < 4:
            count += 1
            size = u32be(d, p)
            out.append((p, 4, ">", "stsd.entry.size"))
            if handler[0] == b"vide":
                full(p, "visual", [(32, 2, "width"), (34, 2, "height"), (50, 2, "frame_count"), (74, 2, "depth")])
                walk(p + 86, min(p + size, end))
            elif handler[0] == b"soun":
                full(p, "audio", [(24, 2, "channels"), (26, 2, "samplesize"), (32, 4, "samplerate")])
                walk(p + 36, min(p + size, end))
            if size < 8:
                return
            p += size

    def walk(p, end):
        while p + 8 <= end:
            size, tag = u32be(d, p), d[p + 4:p + 8]
            header = 8
            if size == 1 and p + 16 <= end:
                size, header = struct.unpack_from(">Q", d, p + 8)[0], 16
            elif size == 0:
                size = end - p
            if size < header:
                return
            name = tag.decode("latin-1")
            out.append((p, 4, ">", name + ".size"))
            b = p + header  # a full box's version and flags, then its fields
            v1 = b < len(d) and d[b] == 1
            if tag in MP4_CONTAINERS:
                walk(b, min(p + size, end))
            elif tag == b"mvhd":
                full(b, name, [(20, 4, "timescale"), (24, 8, "duration")] if v1 else
                     [(12, 4, "timescale"), (16, 4, "duration")])
            elif tag == b"mdhd":
                full(b, name, [(20, 4, "timescale"), (24, 8, "duration")] if v1 else
                     [(12, 4, "timescale"), (16, 4, "duration")])
            elif tag == b"tkhd":
                # The display matrix is left alone: a rotation is a case of its own.
                full(b, name, [(88, 4, "width"), (92, 4, "height")] if v1 else
                     [(76, 4, "width"), (80, 4, "height")])
            elif tag == b"hdlr":
                handler[0] = d[b + 8:b + 12]
            elif tag == b"stsd":
                full(b, name, [(4, 4, "entry_count")])
                sample_entries(b + 8, min(p + size, end))
            elif tag in (b"stts", b"ctts", b"stsc"):
                full(b, name, [(4, 4, "entry_count"), (8, 4, "first"), (12, 4, "second")])
            elif tag == b"stsz":
                full(b, name, [(4, 4, "sample_size"), (8, 4, "sample_count"), (12, 4, "first_size")])
            elif tag in (b"stco", b"stss"):
                full(b, name, [(4, 4, "entry_count"), (8, 4, "first")])
            elif tag == b"co64":
                full(b, name, [(4, 4, "entry_count"), (8, 8, "first")])
            elif tag == b"elst":
                full(b, name, [(4, 4, "entry_count"), (8, 4, "duration"), (12, 4, "media_time")])
            elif tag == b"pasp":
                full(p + 8, name, [(0, 4, "hSpacing"), (4, 4, "vSpacing")])
            p += size
    walk(0, len(d))
    return out


EBML_MASTERS = {0x1A45DFA3, 0x18538067, 0x1654AE6B, 0xAE, 0xE0, 0xE1, 0x1F43B675, 0x1549A966,
                0x114D9B74, 0x4DBB, 0x1C53BB6B, 0xBB, 0xB7, 0xA0, 0x1254C367, 0x6D80, 0x6240}
EBML_NUMBERS = {0xB0: "PixelWidth", 0xBA: "PixelHeight", 0x54B0: "DisplayWidth", 0x54BA: "DisplayHeight",
                0x9F: "Channels", 0x2AD7B1: "TimestampScale", 0x23E383: "DefaultDuration", 0x6264: "BitDepth",
                0xD7: "TrackNumber", 0xB5: "SamplingFrequency", 0x4489: "Duration", 0xE7: "Timestamp",
                0x54AA: "PixelCropBottom", 0x54DD: "PixelCropRight"}


def ebml_vint(d, p, keep_marker):
    if p >= len(d) or d[p] == 0:
        return None, 0
    length = 8 - d[p].bit_length() + 1
    if p + length > len(d):
        return None, 0
    value = d[p] if keep_marker else d[p] & (0xFF >> length)
    for i in range(1, length):
        value = (value << 8) | d[p + i]
    return value, length


def mkv_fields(d):
    out = []
    if d[:4] != b"\x1A\x45\xDF\xA3":
        return out
    clusters = [0]

    def walk(p, end):
        while p < end:
            ident, il = ebml_vint(d, p, True)
            size, sl = ebml_vint(d, p + il, False)
            if ident is None or size is None:
                return
            unknown = size == (1 << (7 * sl)) - 1
            body = p + il + sl
            stop = end if unknown else min(body + size, end)
            name = EBML_NUMBERS.get(ident, "%X" % ident)
            out.append((p + il, sl, "ebml", name + ".size"))
            if ident == 0x1F43B675:
                clusters[0] += 1
                if clusters[0] > 2:
                    return
            if ident in EBML_MASTERS:
                walk(body, stop)
            elif ident in EBML_NUMBERS and 0 < size <= 8:
                out.append((body, size, "float" if ident in (0xB5, 0x4489) else ">", name))
            p = stop
    walk(0, len(d))
    return out


def ogg_fields(d):
    """Fields of the first pages; their checksums are made anew after a change,
    or the demuxer would drop the page before reading it."""
    out = []
    p = 0
    for _ in range(6):
        p = d.find(b"OggS", p)
        if p < 0 or p + 27 > len(d):
            break
        out.append((p + 6, 8, "<", "page.granule"))
        segments = d[p + 26]
        body = p + 27 + segments
        out.extend((p + 27 + i, 1, "<", "page.segment") for i in range(min(segments, 2)))
        if d[body:body + 7] == b"\x80theora":
            out.extend((body + o, w, ">", "theora." + f) for o, w, f in
                       [(10, 2, "FMBW"), (12, 2, "FMBH"), (14, 3, "PICW"), (17, 3, "PICH"), (22, 4, "FRN"),
                        (26, 4, "FRD"), (30, 3, "PARN"), (33, 3, "PARD")])
        elif d[body:body + 7] == b"\x01vorbis":
            out.extend((body + o, w, "<", "vorbis." + f) for o, w, f in
                       [(11, 1, "channels"), (12, 4, "rate"), (20, 4, "bitrate")])
        p += 4
    return out


def ogg_crc(page):
    crc = 0
    for byte in page:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    return crc


def ogg_fix_checksums(d):
    p = 0
    while True:
        p = d.find(b"OggS", p)
        if p < 0 or p + 27 > len(d):
            return
        segments = d[p + 26]
        end = p + 27 + segments + sum(d[p + 27:p + 27 + segments])
        if end > len(d):
            return
        page = bytearray(d[p:end])
        page[22:26] = b"\0\0\0\0"
        struct.pack_into("<I", d, p + 22, ogg_crc(page))
        p = end


def flv_fields(d):
    out = []
    if d[:3] != b"FLV":
        return out
    p = u32be(d, 5) + 4
    for _ in range(16):
        if p + 11 > len(d):
            break
        size = int.from_bytes(d[p + 1:p + 4], "big")
        out.append((p + 1, 3, ">", "tag.size"))
        p += 11 + size + 4
    for key in (b"width", b"height", b"framerate", b"duration", b"audiosamplerate", b"filesize"):
        at = d.find(key + b"\x00", 0, 4096)
        if at > 0:
            out.append((at + len(key) + 1, 8, "float", "onMetaData." + key.decode()))
    return out


ASF_HEADER = bytes.fromhex("3026B2758E66CF11A6D900AA0062CE6C")
ASF_STREAM = bytes.fromhex("9107DCB7B7A9CF118EE600C00C205365")


def asf_fields(d):
    out = []
    if d[:16] != ASF_HEADER:
        return out
    out.append((16, 8, "<", "header.size"))
    out.append((24, 4, "<", "header.count"))
    p, end = 30, min(len(d), 30 + struct.unpack_from("<Q", d, 16)[0])
    while p + 24 <= end:
        size = struct.unpack_from("<Q", d, p + 16)[0]
        out.append((p + 16, 8, "<", "object.size"))
        if d[p:p + 16] == ASF_STREAM:
            out.append((p + 64, 4, "<", "stream.type_length"))
            out.extend((p + 78 + 4 * i, 4, "<", "stream.type_data") for i in range(6))
        if size < 24:
            break
        p += size
    if p + 24 <= len(d):
        out.append((p + 16, 8, "<", "data.size"))
        out.append((p + 40, 8, "<", "data.packets"))
    return out


def mpeg_fields(d):
    """Sequence headers, pack and PES lengths of MPEG streams, in any
    container; frame sizes of JPEG pictures; FLAC's stream information."""
    out = []
    p = 0
    for _ in range(24):
        p = d.find(b"\x00\x00\x01", p, 1 << 20)
        if p < 0 or p + 8 > len(d):
            break
        code = d[p + 3]
        if code == 0xB3:
            out.append((p + 4, 3, ">", "sequence.size"))
            out.append((p + 7, 1, ">", "sequence.aspect_rate"))
        elif 0xC0 <= code <= 0xEF or code in (0xBD, 0xBB):
            out.append((p + 4, 2, ">", "pes.length"))
        p += 4
    p = 0
    for _ in range(4):  # JPEG pictures: from the start of image to the frame header
        p = d.find(b"\xFF\xD8\xFF", p, 1 << 20)
        if p < 0:
            break
        q = p + 2
        for _ in range(16):
            if q + 9 > len(d) or d[q] != 0xFF:
                break
            if 0xC0 <= d[q + 1] <= 0xC3:
                out.append((q + 5, 2, ">", "jpeg.height"))
                out.append((q + 7, 2, ">", "jpeg.width"))
                break
            q += 2 + int.from_bytes(d[q + 2:q + 4], "big")
        p += 3
    if d[:4] == b"fLaC":
        out.extend([(8, 2, ">", "streaminfo.min_block"), (10, 2, ">", "streaminfo.max_block"),
                    (18, 3, ">", "streaminfo.rate_channels"), (21, 5, ">", "streaminfo.total")])
    if d[:3] == b"ID3":
        out.append((6, 4, ">", "id3.size"))
    return out


def header_fields(d):
    fields = []
    for finder in (riff_fields, mp4_fields, mkv_fields, ogg_fields, flv_fields, asf_fields, mpeg_fields):
        fields.extend(f for f in finder(d) if f[0] + f[1] <= len(d))
    if not fields:  # any word of the first kilobyte
        fields = [(p, 4, "<", "word") for p in range(0, min(len(d), 1024) - 3, 4)]
    return fields


def huge_value(rng, width, order):
    if order == "float":
        value = rng.choice([1e300, -1e300, float("inf"), float("nan"), 0.0, 1e-300])
        return struct.pack(">d" if width == 8 else ">f", value) if width in (4, 8) else None
    if order == "ebml":  # an element size: as large as its field can say, or unknown
        top = (1 << (7 * width)) - 1
        value = rng.choice([top, top - 1, top // 2])
        return ((1 << (8 * width - width)) | value).to_bytes(width, "big")
    bits = 8 * width
    value = rng.choice([(1 << bits) - 1, (1 << (bits - 1)) - 1, 1 << (bits - 1), (1 << bits) - 2, 0,
                        1 << (bits - 2)])
    return value.to_bytes(width, "big" if order == ">" else "little")


# --- The mutations: each takes the source bytes and a seeded generator ------

def chunk(rng, size):
    length = min(size, rng.choice([16, 188, 512, 4096, 16384, 65536]))
    start = rng.randrange(0, max(1, size - length))
    return start, length


def mutate(kind, data, rng, donor=None):
    """The damaged copy and a few words on what was done."""
    d = bytearray(data)
    size = len(d)
    if kind == "flip":
        count = rng.choice([1, 4, 16, 64, 256])
        # Half the time in the headers, where a bit means the most.
        top = min(size, 4096) if rng.random() < 0.5 else size
        spots = sorted(rng.randrange(top) for _ in range(count))
        for at in spots:
            d[at] ^= 1 << rng.randrange(8)
        return bytes(d), "%d bits flipped in bytes %d..%d" % (count, spots[0], spots[-1])
    if kind == "cut":
        at = rng.randrange(1, size)
        return bytes(d[:at]), "cut at %d of %d" % (at, size)
    if kind == "swap":
        n = rng.randrange(16, max(17, min(len(donor), size, 65536)))
        return donor[:n] + data[n:], "first %d bytes from the donor" % n
    if kind == "repeat":
        start, length = chunk(rng, size)
        times = rng.choice([1, 2, 8])
        piece = data[start:start + length]
        return data[:start + length] + piece * times + data[start + length:], \
            "%d bytes at %d repeated %d times" % (length, start, times)
    if kind == "zero":
        start, length = chunk(rng, size)
        d[start:start + length] = bytes(length)
        return bytes(d), "%d bytes at %d zeroed" % (length, start)
    if kind == "huge":
        fields = header_fields(data)
        changed = []
        # A field by its name first: the many chunk sizes of the data do not
        # crowd out the few fields of the headers.
        names = sorted({f[3] for f in fields})
        for _ in range(rng.choice([1, 1, 2, 3])):
            name = rng.choice(names)
            at, width, order, name = rng.choice([f for f in fields if f[3] == name])
            value = huge_value(rng, width, order)
            if value is None:
                continue
            d[at:at + width] = value
            changed.append("%s@%d=%s" % (name, at, value.hex()))
        if d[:4] == b"OggS":
            ogg_fix_checksums(d)
        return bytes(d), " ".join(changed) or "nothing"
    raise ValueError("unknown kind " + kind)


def make_one(source, kind, seed, donor, out):
    with open(source, "rb") as f:
        data = f.read()
    donor_bytes = None
    if kind == "swap":
        with open(donor, "rb") as f:
            donor_bytes = f.read()
    copy, what = mutate(kind, data, random.Random("%s:%d" % (kind, seed)), donor_bytes)
    tmp = out + ".tmp"
    with open(tmp, "wb") as f:
        f.write(copy)
    os.replace(tmp, out)
    return what


def find_inputs(roots, skip_rotated):
    """(path, shown name, format) of every readable media file, in a fixed order.
    A file is shown by its path under its folder, under the folder's own name
    when there are several."""
    found = []
    for root in roots:
        root = os.path.abspath(root)
        paths = [root] if os.path.isfile(root) else sorted(
            os.path.join(top, name) for top, dirs, names in os.walk(root) for name in names
            if not name.startswith("."))
        base = os.path.dirname(root) if os.path.isfile(root) else root
        for path in paths:
            if not os.path.isfile(path) or os.path.islink(path):
                continue
            info = probe(path)
            if info is None or (skip_rotated and info[1]):
                continue
            shown = os.path.relpath(path, base)
            if len(roots) > 1:
                shown = os.path.join(os.path.basename(root.rstrip("/")), shown)
            found.append((path, shown, info[0]))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--per-input", type=int, default=8)
    parser.add_argument("--skip-rotated", action="store_true",
                        help="leave out pictures turned by 90 or 270 degrees")
    parser.add_argument("--one", nargs=3, metavar=("SOURCE", "KIND", "SEED"))
    parser.add_argument("--donor")
    parser.add_argument("paths", nargs="+", metavar="OUTDIR|OUT INPUT...")
    args = parser.parse_args()

    if args.one:
        source, kind, seed = args.one
        if kind == "swap" and not args.donor:
            parser.error("swap needs --donor")
        print(make_one(source, kind, int(seed), args.donor, args.paths[0]))
        return 0

    outdir, roots = args.paths[0], args.paths[1:]
    if not roots:
        parser.error("no input")
    inputs = find_inputs(roots, args.skip_rotated)
    if not inputs:
        print("make-mutations: no media files in " + " ".join(roots), file=sys.stderr)
        return 1
    if os.path.isdir(outdir):
        shutil.rmtree(outdir)
    os.makedirs(outdir)
    rng = random.Random(args.seed)
    rows = []
    for index, (path, shown, fmt) in enumerate(inputs):
        kinds = KINDS[:]
        rng.shuffle(kinds)
        donors = [i for i in inputs if i[2] != fmt] or [i for i in inputs if i[0] != path] or inputs
        stem, ext = os.path.splitext(shown.replace("/", "_"))
        for n in range(args.per_input):
            kind = kinds[n % len(kinds)]
            seed = rng.randrange(1, 1 << 31)
            donor = rng.choice(donors) if kind == "swap" else None
            name = "%s-%d-%s%s" % (stem, n, kind, ext)
            what = make_one(path, kind, seed, donor[0] if donor else None, os.path.join(outdir, name))
            rows.append([name, shown, kind, str(seed), donor[1] if donor else "-", what])
    with open(os.path.join(outdir, "manifest.tsv"), "w", encoding="utf-8") as f:
        f.write("file\tsource\tkind\tseed\tdonor\twhat\n")
        for row in rows:
            f.write("\t".join(row) + "\n")
    open(os.path.join(outdir, ".stamp"), "w").close()
    print("make-mutations: %d copies of %d files, seed %d" % (len(rows), len(inputs), args.seed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
