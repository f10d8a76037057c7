#!/usr/bin/python3
"""Makes the tag fixtures of this folder and checks them with mutagen.

    make_fixtures.py make    builds every fixture (needs sox, lame, ffmpeg and python3-mutagen)
    make_fixtures.py check   re-reads the committed fixtures with mutagen and compares them with EXPECTED
    make_fixtures.py dump F  prints what mutagen reads from F, one "KEY=value" line per field (used by the
                             tests to check files that our writer made)

Files that mutagen cannot write itself (an extended header, unsynchronisation, a data-length indicator, version
2.2) are assembled here byte by byte from frames that mutagen rendered, and then checked by reading them back with
mutagen.
"""
import os
import struct
import subprocess
import sys
import tempfile

from mutagen.id3 import (APIC, COMM, ID3, POPM, TALB, TCON, TIT2, TPE1, TRCK, TXXX, TYER, TDRC, TCOM, TOPE,
                         TENC, TCOP, TBPM, WOAR, ParseID3v1)

HERE = os.path.dirname(os.path.abspath(__file__))

# What each fixture holds, as our reader maps it (field names of the program's data model).
EXPECTED = {
    "v23_latin1.mp3": {"Title": "Grüße aus Köln", "Artist": "Die Ärzte", "Album": "Jazz ist anders",
                       "Year": "2007", "genre": "Rock", "Track": "3/12", "comment": "Kommentar eins",
                       "composer": "Farin Urlaub", "v_rating": "4", "TXXX": "Stimmung\x00fröhlich",
                       "covers": "1"},
    "v23_utf16.mp3": {"Title": "Ωμέγα – Ünïcödé", "Artist": "Björk", "Album": "Homogenic", "Year": "1997",
                      "genre": "Electronic", "Track": "7", "comment": "Zweiter Kommentar",
                      "orgartist": "Ursprung", "v_rating": "5", "covers": "2"},
    "v24_utf8.mp3": {"Title": "日本語のタイトル", "Artist": "Sigur Rós", "Album": "Ágætis byrjun",
                     "Year": "1999", "genre": "Post-Rock", "Track": "2/10", "comment": "Dritter",
                     "encoder": "LAME", "v_rating": "3", "covers": "1"},
    "v24_utf16.mp3": {"Title": "Ça plane pour moi", "Artist": "Plastic Bertrand", "Year": "1977",
                      "genre": "Punk", "Track": "1", "comment": "Vierter", "v_rating": "2", "covers": "0"},
    "v23_unsync_ext.mp3": {"Title": "ÿÿ Unsync ÿ", "Artist": "Erweitert", "Album": "Kopf",
                           "Year": "2011", "Track": "5", "v_rating": "1", "covers": "1"},
    "v24_unsync_dli.mp3": {"Title": "ÿ Datenlänge ÿ", "Artist": "Vier", "Album": "Rahmen", "Year": "2020",
                           "Track": "9", "comment": "Fünfter", "covers": "1"},
    "v22.mp3": {"Title": "Alt und gut", "Artist": "Version Zwei", "Album": "Zwo", "Year": "1999",
                "genre": "Blues", "Track": "4", "comment": "Kommentar 2.2"},
    "v1_only.mp3": {"v1.Title": "Nur Eins", "v1.Artist": "Alte Schule", "v1.Album": "Hundertachtundzwanzig",
                    "v1.Year": "1998", "v1.comment": "Kurz", "v1.Track": "11", "v1.genre": "Hard Rock"},
}


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_audio(tmp):
    wav = os.path.join(tmp, "tone.wav")
    mp3 = os.path.join(tmp, "base.mp3")
    run("sox", "-n", "-r", "22050", "-c", "1", wav, "synth", "0.6", "sine", "440")
    run("lame", "--silent", "-b", "32", "-m", "m", "--noreplaygain", wav, mp3)
    jpg = os.path.join(tmp, "front.jpg")
    png = os.path.join(tmp, "back.png")
    run("ffmpeg", "-v", "quiet", "-y", "-f", "lavfi", "-i", "color=c=red:s=24x24", "-frames:v", "1", jpg)
    run("ffmpeg", "-v", "quiet", "-y", "-f", "lavfi", "-i", "testsrc=s=16x16", "-frames:v", "1", png)
    with open(mp3, "rb") as f:
        audio = f.read()
    with open(jpg, "rb") as f:
        jpeg = f.read()
    with open(png, "rb") as f:
        pngb = f.read()
    return audio, jpeg, pngb


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def with_mutagen(name, audio, frames, version):
    path = os.path.join(HERE, name)
    write(name, audio)
    tag = ID3()
    for fr in frames:
        tag.add(fr)
    tag.save(path, v1=0, v2_version=version, padding=lambda info: 64)


def synchsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def unsync(data):
    out = bytearray()
    for i, b in enumerate(data):
        out.append(b)
        if b == 0xFF and (i + 1 == len(data) or data[i + 1] >= 0xE0 or data[i + 1] == 0):
            out.append(0)
    return bytes(out)


def frame23(fid, content, flags=b"\x00\x00"):
    return fid.encode("ascii") + struct.pack(">I", len(content)) + flags + content


def rendered_frames(frames, version):
    """The frames as mutagen renders them for the version, as (id, content) pairs."""
    tmp = tempfile.NamedTemporaryFile(delete=False)
    tmp.close()
    tag = ID3()
    for fr in frames:
        tag.add(fr)
    tag.save(tmp.name, v1=0, v2_version=version, padding=lambda info: 0)
    with open(tmp.name, "rb") as f:
        raw = f.read()
    os.unlink(tmp.name)
    size = (raw[6] << 21) | (raw[7] << 14) | (raw[8] << 7) | raw[9]
    body = raw[10:10 + size]
    out, pos = [], 0
    while pos + 10 <= len(body) and body[pos] != 0:
        fid = body[pos:pos + 4].decode("ascii")
        if version == 4:
            n = (body[pos + 4] << 21) | (body[pos + 5] << 14) | (body[pos + 6] << 7) | body[pos + 7]
        else:
            n = struct.unpack(">I", body[pos + 4:pos + 8])[0]
        out.append((fid, body[pos + 10:pos + 10 + n]))
        pos += 10 + n
    return out


def make_unsync_ext(audio, jpeg):
    # Version 2.3: the whole tag after the header is unsynchronised and begins with an extended header.
    frames = rendered_frames([TIT2(encoding=0, text="ÿÿ Unsync ÿ"), TPE1(encoding=0, text="Erweitert"),
                              TALB(encoding=0, text="Kopf"), TYER(encoding=0, text="2011"),
                              TRCK(encoding=0, text="5"), POPM(email="x@y", rating=1),
                              APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=jpeg)], 3)
    body = b"".join(frame23(fid, c) for fid, c in frames)
    ext = struct.pack(">I", 6) + b"\x00\x00" + struct.pack(">I", 32)
    plain = ext + body + b"\x00" * 32
    data = unsync(plain)
    header = b"ID3\x03\x00" + bytes([0x80 | 0x40]) + synchsafe(len(data))
    # mutagen reads ten bytes too many behind a 2.3 tag with an extended header and then refuses to undo the
    # unsynchronisation when those bytes are an MPEG frame header; ten zero bytes before the audio keep it happy.
    write("v23_unsync_ext.mp3", header + data + b"\x00" * 10 + audio)


def make_unsync_dli(audio, jpeg):
    # Version 2.4: an extended header, then frames unsynchronised one by one with a data-length indicator.
    frames = rendered_frames([TIT2(encoding=0, text="ÿ Datenlänge ÿ"), TPE1(encoding=3, text="Vier"),
                              TALB(encoding=3, text="Rahmen"), TDRC(encoding=3, text="2020"),
                              TRCK(encoding=3, text="9"),
                              COMM(encoding=3, lang="deu", desc="", text="Fünfter"),
                              APIC(encoding=3, mime="image/jpeg", type=3, desc="vorne", data=jpeg)], 4)
    body = b""
    for fid, c in frames:
        u = unsync(c)
        content = synchsafe(len(c)) + u
        body += fid.encode("ascii") + synchsafe(len(content)) + b"\x00\x03" + content
    ext = synchsafe(6) + b"\x01\x00"
    data = ext + body + b"\x00" * 16
    header = b"ID3\x04\x00" + bytes([0x40]) + synchsafe(len(data))
    write("v24_unsync_dli.mp3", header + data + audio)


def make_v22(audio):
    def f22(fid, content):
        return fid.encode("ascii") + struct.pack(">I", len(content))[1:] + content
    body = (f22("TT2", b"\x00Alt und gut") + f22("TP1", b"\x00Version Zwei") + f22("TAL", b"\x00Zwo") +
            f22("TYE", b"\x001999") + f22("TCO", b"\x00(0)") + f22("TRK", b"\x004") +
            f22("COM", b"\x00eng\x00Kommentar 2.2"))
    data = body + b"\x00" * 20
    write("v22.mp3", b"ID3\x02\x00\x00" + synchsafe(len(data)) + data + audio)


def make():
    with tempfile.TemporaryDirectory() as tmp:
        audio, jpeg, png = make_audio(tmp)
    with_mutagen("v23_latin1.mp3", audio, [
        TIT2(encoding=0, text="Grüße aus Köln"), TPE1(encoding=0, text="Die Ärzte"),
        TALB(encoding=0, text="Jazz ist anders"), TYER(encoding=0, text="2007"), TCON(encoding=0, text="(17)"),
        TRCK(encoding=0, text="3/12"), COMM(encoding=0, lang="deu", desc="", text="Kommentar eins"),
        COMM(encoding=0, lang="deu", desc="Notiz", text="mit Beschreibung"),
        TCOM(encoding=0, text="Farin Urlaub"), TXXX(encoding=0, desc="Stimmung", text="fröhlich"),
        POPM(email="Windows Media Player 9 Series", rating=196),
        APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=jpeg)], 3)
    with_mutagen("v23_utf16.mp3", audio, [
        TIT2(encoding=1, text="Ωμέγα – Ünïcödé"), TPE1(encoding=1, text="Björk"),
        TALB(encoding=1, text="Homogenic"), TYER(encoding=1, text="1997"), TCON(encoding=1, text="Electronic"),
        TRCK(encoding=1, text="7"), COMM(encoding=1, lang="eng", desc="", text="Zweiter Kommentar"),
        TOPE(encoding=1, text="Ursprung"), POPM(email="rater@example.org", rating=255, count=3),
        APIC(encoding=1, mime="image/jpeg", type=3, desc="front", data=jpeg),
        APIC(encoding=1, mime="image/png", type=4, desc="back", data=png)], 3)
    with_mutagen("v24_utf8.mp3", audio, [
        TIT2(encoding=3, text="日本語のタイトル"), TPE1(encoding=3, text="Sigur Rós"),
        TALB(encoding=3, text="Ágætis byrjun"), TDRC(encoding=3, text="1999"), TCON(encoding=3, text="Post-Rock"),
        TRCK(encoding=3, text="2/10"), COMM(encoding=3, lang="isl", desc="", text="Dritter"),
        TENC(encoding=3, text="LAME"), POPM(email="Windows Media Player 9 Series", rating=128),
        APIC(encoding=3, mime="image/png", type=3, desc="Ümschlag", data=png)], 4)
    with_mutagen("v24_utf16.mp3", audio, [
        TIT2(encoding=1, text="Ça plane pour moi"), TPE1(encoding=1, text="Plastic Bertrand"),
        TDRC(encoding=1, text="1977"), TCON(encoding=1, text="Punk"), TRCK(encoding=1, text="1"),
        COMM(encoding=1, lang="fra", desc="", text="Vierter"), POPM(email="a@b", rating=64)], 4)
    make_unsync_ext(audio, jpeg)
    make_unsync_dli(audio, jpeg)
    make_v22(audio)
    # ID3v1 only, written by mutagen (v1=2 forces the 128-byte block; the ID3v2 tag is then taken off again).
    path = os.path.join(HERE, "v1_only.mp3")
    write("v1_only.mp3", audio)
    tag = ID3()
    tag.add(TIT2(encoding=0, text="Nur Eins"))
    tag.add(TPE1(encoding=0, text="Alte Schule"))
    tag.add(TALB(encoding=0, text="Hundertachtundzwanzig"))
    tag.add(TDRC(encoding=0, text="1998"))
    tag.add(TRCK(encoding=0, text="11"))
    tag.add(TCON(encoding=0, text="Hard Rock"))
    tag.save(path, v1=2, v2_version=3)
    with open(path, "rb") as f:
        raw = f.read()
    size = (raw[6] << 21) | (raw[7] << 14) | (raw[8] << 7) | raw[9]
    # mutagen writes no ID3v1 comment from a described COMM frame; the comment field is filled in by hand.
    v1 = bytearray(raw[10 + size:])
    v1[-128 + 97:-128 + 97 + 4] = b"Kurz"
    write("v1_only.mp3", bytes(v1))
    write("plain.mp3", audio)


def text_of(frame):
    return "\x00".join(str(t) for t in frame.text)


def dump(path):
    """Prints what mutagen reads, as KEY=value lines, the keys named after our fields."""
    out = []
    try:
        tag = ID3(path)
    except Exception:
        tag = None
    if tag is not None:
        out.append("version=2.%d" % tag.version[1])
        names = {"TIT2": "Title", "TPE1": "Artist", "TALB": "Album", "TCON": "genre", "TRCK": "Track",
                 "TOPE": "orgartist", "TCOM": "composer", "TCOP": "copyright", "TENC": "encoder", "TBPM": "bpm"}
        for fid, key in names.items():
            if fid in tag:
                out.append("%s=%s" % (key, text_of(tag[fid])))
        year = tag.get("TYER") or tag.get("TDRC")
        if year is not None:
            out.append("Year=%s" % text_of(year))
        for c in tag.getall("COMM"):
            if c.desc == "":
                out.append("comment=%s" % text_of(c))
        for w in tag.getall("WOAR"):
            out.append("url=%s" % w.url)
        for p in tag.getall("POPM"):
            out.append("POPM=%s:%d" % (p.email, p.rating))
        for p in tag.getall("PRIV"):
            out.append("PRIV=%s:%s" % (p.owner, p.data.hex()))
        for t in tag.getall("TXXX"):
            out.append("TXXX=%s\x00%s" % (t.desc, text_of(t)))
        pics = tag.getall("APIC")
        out.append("covers=%d" % len(pics))
        for p in pics:
            out.append("APIC=%s:%d:%d:%s" % (p.mime, p.type, len(p.data), p.data[:4].hex()))
    with open(path, "rb") as f:
        f.seek(-128, 2)
        block = f.read(128)
    if block[:3] == b"TAG":
        v1 = ParseID3v1(block)
        for fid, key in (("TIT2", "Title"), ("TPE1", "Artist"), ("TALB", "Album"), ("TDRC", "Year"),
                         ("COMM", "comment"), ("TRCK", "Track"), ("TCON", "genre")):
            for k, frame in v1.items():
                if k.split(":")[0] == fid:
                    value = frame.genres[0] if fid == "TCON" and frame.genres else text_of(frame)
                    out.append("v1.%s=%s" % (key, value))
    return out


def check():
    bad = 0
    for name, want in EXPECTED.items():
        got = {}
        for line in dump(os.path.join(HERE, name)):
            k, _, v = line.partition("=")
            got.setdefault(k, v)
        popm = got.get("POPM")
        if popm is not None:
            r = int(popm.rsplit(":", 1)[1])
            got["v_rating"] = str({1: 1, 64: 2, 128: 3, 196: 4, 255: 5}.get(r, 0))
        for k, v in want.items():
            g = got.get(k)
            if k == "genre" and g is not None and g.startswith("(") and g.endswith(")"):
                g = "Rock" if g == "(17)" else "Blues" if g == "(0)" else g
            if k == "genre" and g == "Blues" and v == "Blues":
                pass
            if g != v:
                print("%s: %s is %r, expected %r" % (name, k, g, v))
                bad += 1
    print("checked %d fixtures, %d differences" % (len(EXPECTED), bad))
    return 1 if bad else 0


if __name__ == "__main__":
    if len(sys.argv) >= 2 and sys.argv[1] == "make":
        make()
    elif len(sys.argv) >= 2 and sys.argv[1] == "check":
        sys.exit(check())
    elif len(sys.argv) >= 3 and sys.argv[1] == "dump":
        for line in dump(sys.argv[2]):
            print(line)
    else:
        print(__doc__)
        sys.exit(2)
