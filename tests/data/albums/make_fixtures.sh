#!/bin/bash
# Makes the album-cover fixtures of this folder: small MP3 files (sox, lame), cover pictures (ffmpeg) and, on
# purpose, broken pictures (a JPEG cut in its data, a text named like a JPEG, a PNG whose header claims
# 60000 × 60000 pixels, an ID3v2 APIC frame full of noise). The tests put them into album folders themselves.
# Run from anywhere: tests/data/albums/make_fixtures.sh. Needs sox, lame, ffmpeg and python3.
set -euo pipefail
out="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

sox -R -n -r 8000 -c 1 -b 16 ton.wav synth 0.3 sine 440 vol 0.5
# Pictures in plain colours: red, blue, green.
ffmpeg -v error -y -f lavfi -i color=c=red:s=64x64 -frames:v 1 -q:v 2 rot.jpg
ffmpeg -v error -y -f lavfi -i color=c=blue:s=64x64 -frames:v 1 "$out/blau.png"
ffmpeg -v error -y -f lavfi -i color=c=0x00a000:s=64x64 -frames:v 1 -q:v 2 "$out/gruen.jpg"
# A file without any picture, and one with the red picture embedded by lame (an ID3v2 APIC frame).
lame --quiet -b 8 --cbr --id3v2-only --tt "Leise" ton.wav "$out/leise.mp3"
lame --quiet -b 8 --cbr --ti rot.jpg --tt "Rot" ton.wav "$out/rot.mp3"

# A real JPEG with a lot of compressed data, cut in the middle of it.
ffmpeg -v error -y -f lavfi -i testsrc=size=256x256 -frames:v 1 -q:v 2 ganz.jpg
python3 - "$out" <<'PY'
import os, struct, sys, zlib
out = sys.argv[1]
ganz = open("ganz.jpg", "rb").read()
open(os.path.join(out, "abgeschnitten.jpg"), "wb").write(ganz[: len(ganz) // 2])
open(os.path.join(out, "kein_bild.jpg"), "w").write("Dies ist kein Bild, nur ein Text mit dem Namen cover.jpg.\n")

def chunk(typ, data):
    return struct.pack(">I", len(data)) + typ + data + struct.pack(">I", zlib.crc32(typ + data) & 0xFFFFFFFF)
# 60000 × 60000 pixels, grey, 8 bit: a header that would need 3.6 GB; the data holds two rows only.
ihdr = struct.pack(">IIBBBBB", 60000, 60000, 8, 0, 0, 0, 0)
idat = zlib.compress(b"\0" * (2 * 60001), 9)
open(os.path.join(out, "riesig.png"), "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", idat) +
                                                  chunk(b"IEND", b""))

# An ID3v2.3 tag with one APIC frame whose "JPEG" is noise, in front of the audio of leise.mp3 (its own tag
# dropped).
leise = open(os.path.join(out, "leise.mp3"), "rb").read()
groesse = lambda b: ((b[6] & 0x7F) << 21) | ((b[7] & 0x7F) << 14) | ((b[8] & 0x7F) << 7) | (b[9] & 0x7F)
audio = leise[10 + groesse(leise):] if leise[:3] == b"ID3" else leise
muell = bytes((i * 73 + 41) % 251 for i in range(3000))
apic = b"\0" + b"image/jpeg\0" + b"\x03" + b"\0" + muell
frame = b"APIC" + struct.pack(">I", len(apic)) + b"\0\0" + apic
n = len(frame)
syncsafe = bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])
open(os.path.join(out, "apic_muell.mp3"), "wb").write(b"ID3\x03\x00\x00" + syncsafe + frame + audio)
PY
ls -l "$out"
