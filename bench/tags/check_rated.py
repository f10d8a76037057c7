#!/usr/bin/python3
"""Checks a rated copy of the corpus against the original (compare.sh).

usage: /usr/bin/python3 bench/tags/check_rated.py ORIGINAL_DIR RATED_DIR

Every MP3 in RATED_DIR must carry the POPM frame "Windows Media Player 9 Series" with 196 (four stars), read by
mutagen, and the same audio bytes as the file of the same name in ORIGINAL_DIR: everything after the ID3v2 tag
(header, frames, padding, footer), less an ID3v1 tag at the end, compared byte for byte. An ID3v1 tag that was
added or dropped is counted and shown, not failed. Exit status 1 when any file fails.
"""
import os
import sys

from mutagen.id3 import ID3, ID3NoHeaderError

EMAIL = "Windows Media Player 9 Series"


def id3v2_end(data):
    """Offset of the first byte after the ID3v2 tag(s) at the head of data."""
    pos = 0
    while data[pos:pos + 3] == b"ID3" and len(data) >= pos + 10:
        flags = data[pos + 5]
        size = 0
        for b in data[pos + 6:pos + 10]:
            size = (size << 7) | (b & 0x7F)
        pos += 10 + size + (10 if flags & 0x10 else 0)
    return pos


def audio(path):
    with open(path, "rb") as f:
        data = f.read()
    start = id3v2_end(data)
    has_v1 = len(data) - start >= 128 and data[-128:-125] == b"TAG"
    return data[start:len(data) - 128 if has_v1 else len(data)], has_v1


def main(orig_dir, rated_dir):
    names = sorted(n for n in os.listdir(rated_dir) if n.endswith(".mp3"))
    bad_popm, bad_audio, v1_added, v1_dropped = [], [], 0, 0
    for name in names:
        rated = os.path.join(rated_dir, name)
        try:
            frames = ID3(rated).getall("POPM")
        except ID3NoHeaderError:
            frames = []
        if not any(p.email == EMAIL and p.rating == 196 for p in frames):
            bad_popm.append("%s %r" % (name, [(p.email, p.rating) for p in frames]))
        a_orig, v1_orig = audio(os.path.join(orig_dir, name))
        a_rated, v1_rated = audio(rated)
        if a_orig != a_rated:
            bad_audio.append(name)
        v1_added += v1_rated and not v1_orig
        v1_dropped += v1_orig and not v1_rated
    print("checked %d files: POPM %s 196 missing in %d, audio changed in %d, ID3v1 added to %d, dropped from %d"
          % (len(names), EMAIL, len(bad_popm), len(bad_audio), v1_added, v1_dropped))
    for line in (bad_popm + bad_audio)[:5]:
        print("  " + line)
    return 1 if not names or bad_popm or bad_audio else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
