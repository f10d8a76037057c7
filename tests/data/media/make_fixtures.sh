#!/bin/bash
# Makes the media fixtures of this folder with real encoders (sox, lame, ffmpeg, flac).
# Run from anywhere: tests/data/media/make_fixtures.sh. Needs python3 for the two files whose structure is
# rearranged on purpose (a FLAC file whose first block is not STREAMINFO, a WAV file with an odd LIST chunk).
set -euo pipefail
out="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

# Sources: 3 s of tone, noise and tone (so VBR varies), 1 s of tone, a picture for the ID3v2 APIC frame.
sox -R -n -r 44100 -c 2 -b 16 tone.wav synth 1 sine 440 vol 0.5
sox -R -n -r 44100 -c 2 -b 16 noise.wav synth 1 pinknoise vol 0.3
sox tone.wav noise.wav tone.wav src3s.wav
ffmpeg -v error -y -f lavfi -i testsrc=size=640x480 -frames:v 1 -q:v 2 picture.jpg

# MPEG audio.
lame --quiet -b 128 --cbr src3s.wav "$out/cbr128.mp3"
lame --quiet -b 320 --cbr tone.wav "$out/cbr320.mp3"
lame --quiet -V 2 src3s.wav "$out/vbr.mp3"
lame --quiet -b 64 --resample 44.1 --cbr src3s.wav "$out/cbr64.mp3"
lame --quiet -b 96 --resample 22.05 --cbr src3s.wav "$out/mpeg2_l3.mp3"
lame --quiet -b 32 --resample 11.025 --cbr src3s.wav "$out/mpeg25_l3.mp3"
ffmpeg -v error -y -i src3s.wav -c:a mp2 -b:a 192k -f mp2 "$out/layer2.mp3"
lame --quiet -b 128 --cbr --id3v2-only --tt "Titel" --ta "Künstler" --tl "Album" tone.wav "$out/id3v2.mp3"
lame --quiet -b 128 --cbr --ti picture.jpg --tt "Mit Bild" tone.wav "$out/id3v2_picture.mp3"
lame --quiet -b 128 --cbr --id3v1-only --tt "Titel" --ta "Interpret" tone.wav "$out/id3v1.mp3"
# MP3 frames in a RIFF/WAVE wrapper (format tag 0x55); the data chunk does not start at 44.
lame --quiet -b 128 --cbr tone.wav plain.mp3
ffmpeg -v error -y -i plain.mp3 -c:a copy -bitexact -f wav "$out/riff.mp3"

# FLAC.
sox -R -n -r 44100 -c 2 -b 16 st16.wav synth 1 sine 440 sine 660 vol 0.4
flac -s -f -8 st16.wav -o "$out/flac16_stereo.flac"
sox -R -n -r 48000 -c 1 -b 24 mono24.wav synth 0.5 sine 1000 vol 0.4
flac -s -f -8 mono24.wav -o "$out/flac24_mono.flac" 2>/dev/null
flac -s -f -8 --padding=100 st16.wav -o reorder.flac
python3 - reorder.flac "$out/flac_no_streaminfo_first.flac" <<'PY'
# Swaps the first two metadata blocks so that STREAMINFO is the second block; the last-block flags stay right.
import sys
data = open(sys.argv[1], 'rb').read()
assert data[:4] == b'fLaC'
blocks, pos = [], 4
while True:
    hdr = data[pos]
    size = int.from_bytes(data[pos + 1:pos + 4], 'big')
    blocks.append([hdr & 0x7F, data[pos + 4:pos + 4 + size]])
    pos += 4 + size
    if hdr & 0x80:
        break
blocks[0], blocks[1] = blocks[1], blocks[0]
out = bytearray(b'fLaC')
for i, (typ, body) in enumerate(blocks):
    out.append(typ | (0x80 if i == len(blocks) - 1 else 0))
    out += len(body).to_bytes(3, 'big') + body
open(sys.argv[2], 'wb').write(bytes(out + data[pos:]))
PY

# WAV.
sox -R -n -r 22050 -c 2 -b 16 "$out/pcm16.wav" synth 0.25 sine 440 vol 0.5
sox -R -n -r 8000 -c 1 -b 8 plain8.wav synth 0.5 sine 440 vol 0.5
python3 - plain8.wav "$out/list_odd.wav" <<'PY'
# Puts a LIST/INFO chunk of odd size (with its pad byte) between "fmt " and "data", as some taggers write it.
import sys, struct
data = open(sys.argv[1], 'rb').read()
fmt_end = 12 + 8 + struct.unpack('<I', data[16:20])[0]
text = b'Klangkiste\x00'                       # 11 bytes
info = b'INFO' + b'INAM' + struct.pack('<I', len(text)) + text
chunk = b'LIST' + struct.pack('<I', len(info)) + info + b'\x00'   # odd size, one pad byte
body = data[12:fmt_end] + chunk + data[fmt_end:]
open(sys.argv[2], 'wb').write(b'RIFF' + struct.pack('<I', 4 + len(body)) + b'WAVE' + body)
PY
ls -l "$out"
