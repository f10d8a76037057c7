#!/usr/bin/env bash
# Makes the index fixtures from real encoder output: sox for PCM, lame, flac; tags with mutagen
# (/usr/bin/python3); the ID3v1 blocks are written by hand where mutagen cannot make them (track 0).
# CUE sheets are written by hand and are not made here.
set -euo pipefail
cd "$(dirname "$0")"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT

sox -R -n -r 22050 -c 1 -b 16 "$T/mono.wav" synth 0.4 sine 440 gain -6
sox -R -n -r 44100 -c 2 -b 16 "$T/stereo.wav" synth 0.2 sine 330 sine 495 gain -6

lame --quiet --noreplaygain -b 32 "$T/mono.wav" "$T/plain.mp3"
flac --silent -f -o flac_stereo.flac "$T/stereo.wav"
cp "$T/stereo.wav" wav_stereo.wav

cp "$T/plain.mp3" notag.mp3
cp "$T/plain.mp3" remix.mp3
cp "$T/plain.mp3" unknown_artist.mp3
cp "$T/plain.mp3" track0.mp3
cp "$T/plain.mp3" tab_value.mp3
cp "$T/plain.mp3" other_song.mp3

/usr/bin/python3 - <<'PY'
import struct
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TRCK, TCON, TDRC

def v1(path, title=b"", artist=b"", album=b"", year=b"", comment=b"", track=0, genre=255):
    block = b"TAG" + title.ljust(30, b"\0") + artist.ljust(30, b"\0") + album.ljust(30, b"\0") \
        + year.ljust(4, b"\0") + comment.ljust(28, b"\0") + b"\0" + bytes([track, genre])
    assert len(block) == 128
    with open(path, "ab") as f:
        f.write(block)

def v2(path, **frames):
    t = ID3()
    for k, v in frames.items():
        t.add({"TIT2": TIT2, "TPE1": TPE1, "TALB": TALB, "TRCK": TRCK, "TCON": TCON, "TDRC": TDRC}[k](
            encoding=3, text=[v]))
    t.save(path, v2_version=3, v1=0)

# ID3v1 title Song, ID3v2 title "Song (Remix)" and artist Band: the v2 values win.
v2("remix.mp3", TIT2="Song (Remix)", TPE1="Band", TALB="Album Zwei", TRCK="3", TDRC="2001")
v1("remix.mp3", title=b"Song", artist=b"Band", album=b"Album Eins", year=b"1999", track=2)
# Only an artist, and it is an ignore word.
v2("unknown_artist.mp3", TPE1="unknown")
# ID3v1 with track 0 and no other tag.
v1("track0.mp3", title=b"Nullnummer", track=0)
# A TAB inside the album and the genre.
v2("tab_value.mp3", TIT2="Tab", TPE1="Band", TALB="Links\tRechts", TCON="Rock\tPop")
v2("other_song.mp3", TIT2="Anderes Lied", TPE1="Andere Band", TALB="Album Drei")
PY
ls -l
