#!/usr/bin/env python3
"""Writes the database fixtures of revisions A and B (line-oriented, fields ended by 0xA1, subfields separated by
0xBF, one byte per character, lines ended by CR). Run from this folder."""

F, S = b"\xa1", b"\xbf"


def header(dc, rev, cc, settings):
    return b"#DB" + F + b"%010d" % dc + F + rev + F + b"%d" % cc + F + settings + F


def line(number, flag, values):
    return S + b"%010d" % number + S + flag + F + b"".join(v + F for v in values)


# Revision B: 3 live and 2 deleted records, a subfield mark inside a field, CR LF line ends.
b = [header(5, b"B", 3, b"100"),
     line(10, b"0", [b"Titel eins", b"/musik/eins.mp3", b"Album" + S + b"3:20" + S]),
     line(11, b"1", [b"weg", b"/weg.mp3", b""]),
     line(12, b"0", [b"Titel zwei", b"/musik/zwei.mp3", b""]),
     line(13, b"1", [b"weg2", b"/weg2.mp3", b""]),
     line(14, b"0", [b"K\xe4se", b"C:\\Musik\\k\xe4se.mp3", b"x"])]
open("rev_b.db", "wb").write(b"\r\n".join(b) + b"\r\n")

# Revision A: CR line ends only, a line of 14 bytes or fewer (skipped), a final line without its CR and without
# its last field end, and a 0x00 byte that is dropped.
a = [header(2, b"A", 2, b"11"),
     line(1, b"0", [b"eins", b"a\x00b"]),
     b"kurz",
     (S + b"0000000002" + S + b"0" + F + b"zwei" + F + b"letzte")]
open("rev_a.db", "wb").write(b"\r".join(a))

# Revision B with a broken record head after one good record.
bad = [header(2, b"B", 1, b"1"), line(1, b"0", [b"gut"]), S + b"00000x0002" + S + b"0" + F + b"schlecht" + F]
open("rev_b_broken.db", "wb").write(b"\r".join(bad) + b"\r")
