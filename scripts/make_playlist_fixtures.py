#!/usr/bin/python3
"""Writes the playlist fixtures in tests/data/playlists: lists as other programs write them, for the M3U reader.

totem-pl-parser (through python3-gi, gir1.2-totemplparser-1.0) writes two lists of one playlist: its plain M3U
(relative paths for the files under the list's folder, "/" and LF) and its DOS M3U (relative paths with "\",
CR LF, other files as file:// links). The rest is written byte by byte: a Windows-1252 list of a Windows program
with drive and UNC paths, a UTF-8 ".m3u8" with byte-order mark, and a list without the "#EXTM3U" header.

The media files the lists name are not needed. Run again at any time; the files come out the same.
Usage: scripts/make_playlist_fixtures.py [target folder]   (default: tests/data/playlists of this checkout)
"""
import os
import sys

import gi

gi.require_version("TotemPlParser", "1.0")
from gi.repository import Gio, TotemPlParser  # noqa: E402

HIER = os.path.dirname(os.path.abspath(__file__))
ZIEL = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HIER, "..", "tests", "data", "playlists"))


def totem_listen():
    # (file under the list's folder or full URI, title or None)
    eintraege = [
        ("Musik/Grüße aus €uropa.mp3", "Grüße aus Europa"),
        ("Live 2020/Zugabe (€ 5).flac", "Zugabe"),
        ("http://radio.example/stream?sender=1&format=mp3", "Radio Eins"),
        ("file:///media/musik/Au%C3%9Fen%20vor.ogg", "Außen vor"),
        ("ohne titel.mp3", None),
    ]
    liste = TotemPlParser.Playlist()
    for ort, titel in eintraege:
        uri = ort if "://" in ort else Gio.File.new_for_path(os.path.join(ZIEL, ort)).get_uri()
        it = liste.append()
        liste.set_value(it, TotemPlParser.PARSER_FIELD_URI, uri)
        if titel is not None:
            liste.set_value(it, TotemPlParser.PARSER_FIELD_TITLE, titel)
    parser = TotemPlParser.Parser()
    for name, art in (("totem Grüße.m3u", TotemPlParser.ParserType.M3U),
                      ("totem dos €.m3u", TotemPlParser.ParserType.M3U_DOS)):
        datei = Gio.File.new_for_path(os.path.join(ZIEL, name))
        if not parser.save(liste, datei, "Klangkiste", art):
            sys.exit("totem-pl-parser could not write " + name)


def schreiben(name, daten):
    with open(os.path.join(ZIEL, name), "wb") as f:
        f.write(daten)


def handgemacht():
    # A Windows program's list: Windows-1252, CR LF, drive, UNC, root-relative and relative paths.
    zeilen = [
        "#EXTM3U",
        "#EXTINF:215,Die Ärzte - Schrei nach Liebe",
        "D:\\Musik\\Die Ärzte\\Schrei nach Liebe.mp3",
        "#EXTINF:0,5 € Lied | 3:20",
        "\\\\server\\Freigabe\\Künstler\\5 € Lied.mp3",
        "#EXTINF:-1,Grüße",
        "\\Musik\\Grüße.mp3",
        "Musik\\ohne Titel.wma",
    ]
    schreiben("windows-1252 Übersicht.m3u", "".join(z + "\r\n" for z in zeilen).encode("cp1252"))

    # UTF-8 with mark and LF: characters Windows-1252 lacks, a file link and a web link.
    zeilen = [
        "#EXTM3U",
        "#EXTINF:123,Ωmega – „Zitat“",
        "Ωmega/Lied €.opus",
        "#EXTINF:5,Link",
        "file:///home/nutzer/Musik/L%C3%A4nge%20%E2%82%AC.mp3",
        "https://example.org/live/stream.aac",
    ]
    schreiben("utf8 mit Marke €.m3u8", b"\xef\xbb\xbf" + "".join(z + "\n" for z in zeilen).encode("utf-8"))

    # No header line: the header comes too late.
    schreiben("ohne Kopf.m3u", "Musik/a.mp3\r\n#EXTM3U\r\n#EXTINF:0,b\r\nMusik/b.mp3\r\n".encode("utf-8"))


def main():
    os.makedirs(ZIEL, exist_ok=True)
    totem_listen()
    handgemacht()


if __name__ == "__main__":
    main()
