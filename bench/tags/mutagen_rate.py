#!/usr/bin/python3
"""Rates MP3 files with mutagen as a yardstick for klangkiste-cli's batch rating (compare.sh).

usage: /usr/bin/python3 bench/tags/mutagen_rate.py FILE...

Sets one POPM frame ("Windows Media Player 9 Series", 196 = four stars) in each file's ID3v2 tag, keeping its
version, and saves. mutagen moves the audio inside the file itself (no temporary file, no fsync).
"""
import sys

from mutagen.id3 import ID3, POPM

EMAIL = "Windows Media Player 9 Series"


def main(paths):
    for path in paths:
        tag = ID3(path)
        tag.delall("POPM:" + EMAIL)
        tag.add(POPM(email=EMAIL, rating=196, count=0))
        tag.save(path, v2_version=tag.version[1] if tag.version[1] in (3, 4) else 4)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
