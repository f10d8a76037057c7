#!/usr/bin/python3
"""Makes the fixtures of this folder (FLAC, Ogg Vorbis, WMA, WAV, MIDI, MP4) and reads files back with mutagen.

    make_fixtures.py make    builds every fixture (needs sox, flac/metaflac, oggenc, ffmpeg, python3-mutagen)
    make_fixtures.py mp4     builds only the MP4 fixtures
    make_fixtures.py check   re-reads the committed fixtures with mutagen and compares them with EXPECTED
    make_fixtures.py dump F  prints what mutagen reads from F, one "KEY=value" line per value: "vc.NAME" for a
                             Vorbis comment, "picture" (type:mime:length) for a FLAC picture, "asf.Name"
                             (type:value) for an ASF attribute, "length" for the playing time in seconds.
                             The tests use it to check files our writers made.

The MIDI file is written here byte by byte (no tool at hand writes text events).
"""
import hashlib
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

LONG = "Langer Kommentar " * 400  # about 6.8 kB: the Ogg comment packet runs over two pages

# What mutagen must read from each committed fixture (a subset of dump's lines).
EXPECTED = {
    "mutagen.flac": ["vc.TITLE=Grüße aus Köln", "vc.ARTIST=erster", "vc.ARTIST=Die Ärzte",
                     "vc.ALBUM=Jazz ist anders", "vc.TRACKNUMBER=3/12", "vc.DATE=2007", "vc.GENRE=Rock",
                     "vc.COMPOSER=Farin Urlaub", "vc.REPLAYGAIN_TRACK_GAIN=-3.20 dB", "picture=3:image/png:",
                     "picture=4:image/jpeg:"],
    "metaflac.flac": ["vc.TITLE=Ωμέγα", "vc.ARTIST=Björk", "vc.ALBUM=Homogenic", "vc.ORGANIZATION=One Little Indian",
                      "vc.COMMENT=Zweiter Kommentar", "picture=3:image/jpeg:"],
    "long_comment.ogg": ["vc.TITLE=Hinter der Seitengrenze", "vc.ARTIST=Ogg Künstler", "vc.COMMENT=" + LONG.strip()],
    "vorbis.ogg": ["vc.TITLE=Ogg Titel", "vc.ARTIST=Ogg Künstler", "vc.ALBUM=Ogg Album", "vc.TRACKNUMBER=5",
                   "vc.GENRE=Jazz", "vc.DATE=2003"],
    "ffmpeg.wma": ["asf.Title=0:WMA Titel", "asf.Author=0:WMA Künstler", "asf.WM/AlbumTitle=0:WMA Album",
                   "asf.WM/Genre=0:Blues", "asf.WM/TrackNumber=0:7", "asf.date=0:2011"],
    "mutagen.wma": ["asf.Title=0:Mutagen Titel", "asf.Author=0:Mutagen Künstler", "asf.WM/AlbumTitle=0:Alben",
                    "asf.WM/TrackNumber=3:12", "asf.WM/SharedUserRating=3:50", "asf.WM/Composer=0:Komponist",
                    "asf.Description=0:Beschreibung", "asf.WM/BeatsPerMinute=0:120", "asf.IsVBR=2:True",
                    "asf.WM/Lyrics=0:Text in der Bibliothek", "asf.Zaehler=4:1234567890123", "asf.Kurz=5:77"],
    "mutagen.m4a": ["mp4.\xa9nam=Grüße aus Köln", "mp4.\xa9ART=Die Ärzte", "mp4.aART=Verschiedene",
                    "mp4.\xa9alb=Jazz ist anders", "mp4.\xa9day=2007-05-01", "mp4.\xa9gen=Punk",
                    "mp4.trkn=(3, 12)", "mp4.disk=(1, 2)", "mp4.\xa9cmt=Ein Kommentar",
                    "mp4.----:com.apple.iTunes:MusicBrainz Album Id=b'0b3a5c2e'", "picture=png:", "picture=jpeg:"],
    "hoerbuch.m4b": ["mp4.\xa9nam=Hörbuch", "mp4.trkn=(4, 0)"],
    "ffmpeg.wav": ["info.INAM=WAV Titel", "info.IART=WAV Künstler", "info.IGNR=Folk", "info.ICMT=WAV Kommentar"],
}


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def pictures(tmp):
    png = os.path.join(tmp, "front.png")
    jpg = os.path.join(tmp, "back.jpg")
    run("ffmpeg", "-v", "quiet", "-y", "-f", "lavfi", "-i", "color=c=blue:s=16x8", "-frames:v", "1", png)
    run("ffmpeg", "-v", "quiet", "-y", "-f", "lavfi", "-i", "color=c=red:s=24x24", "-frames:v", "1", jpg)
    return png, jpg


def make_flac(tmp):
    from mutagen.flac import FLAC, Picture
    wav = os.path.join(tmp, "tone.wav")
    run("sox", "-n", "-r", "8000", "-c", "1", "-b", "16", wav, "synth", "0.4", "sine", "440")
    png, jpg = pictures(tmp)

    out = os.path.join(HERE, "mutagen.flac")
    run("flac", "-s", "-f", "--padding=512", "-S", "1s", "-o", out, wav)
    f = FLAC(out)
    f["TITLE"] = "Grüße aus Köln"
    f["ARTIST"] = ["erster", "Die Ärzte"]
    f["ALBUM"] = "Jazz ist anders"
    f["TRACKNUMBER"] = "3/12"
    f["DATE"] = "2007"
    f["GENRE"] = "Rock"
    f["COMPOSER"] = "Farin Urlaub"
    f["REPLAYGAIN_TRACK_GAIN"] = "-3.20 dB"
    for path, typ, mime in ((png, 3, "image/png"), (jpg, 4, "image/jpeg")):
        p = Picture()
        p.type = typ
        p.mime = mime
        p.desc = "Bild"
        p.width, p.height, p.depth = (16, 8, 24) if typ == 3 else (24, 24, 24)
        p.data = open(path, "rb").read()
        f.add_picture(p)
    f.save()

    out = os.path.join(HERE, "metaflac.flac")
    run("flac", "-s", "-f", "-o", out, wav)
    run("metaflac", "--remove-all-tags", "--set-tag=TITLE=Ωμέγα", "--set-tag=ARTIST=Björk",
        "--set-tag=ALBUM=Homogenic", "--set-tag=ORGANIZATION=One Little Indian",
        "--set-tag=COMMENT=Zweiter Kommentar", "--import-picture-from=3|image/jpeg|Vorne||" + jpg, out)


def make_ogg(tmp):
    wav = os.path.join(tmp, "tone.wav")
    run("sox", "-n", "-r", "8000", "-c", "1", "-b", "16", wav, "synth", "0.3", "sine", "330")
    run("oggenc", "-Q", "-q", "0", "-t", "Ogg Titel", "-a", "Ogg Künstler", "-l", "Ogg Album", "-N", "5",
        "-G", "Jazz", "-d", "2003", "-o", os.path.join(HERE, "vorbis.ogg"), wav)
    # The title comes behind a comment so long that the comment packet runs over a page boundary.
    out = os.path.join(HERE, "long_comment.ogg")
    run("oggenc", "-Q", "-q", "0", "-c", "COMMENT=" + LONG.strip(), "-a", "Ogg Künstler",
        "-t", "Hinter der Seitengrenze", "-o", out, wav)
    repaginate_headers(out)


def repaginate_headers(path):
    """Puts the header packets on pages of about 4 kB, as libogg's own flush does for large comments, so the
    comment packet runs over a page boundary (oggenc puts it on one page when it fits)."""
    from mutagen.ogg import OggPage
    pages = []
    with open(path, "rb") as f:
        while True:
            try:
                pages.append(OggPage(f))
            except EOFError:
                break
    first = pages[0]
    headers = [p for p in pages[1:] if p.position == 0]
    new = OggPage.from_packets(OggPage.to_packets(headers), sequence=1, default_size=4096, wiggle_room=0)
    for p in new:
        p.serial = first.serial
        p.position = -1
    new[-1].position = 0
    seq = 1 + len(new)
    for p in pages[1 + len(headers):]:
        p.sequence = seq
        seq += 1
    with open(path, "wb") as f:
        for p in [first] + new + pages[1 + len(headers):]:
            f.write(p.write())


def make_wma(tmp):
    from mutagen.asf import (ASF, ASFBoolAttribute, ASFDWordAttribute, ASFQWordAttribute, ASFUnicodeAttribute,
                             ASFWordAttribute)
    out = os.path.join(HERE, "ffmpeg.wma")
    run("ffmpeg", "-v", "quiet", "-y", "-f", "lavfi", "-i", "sine=f=440:d=0.5:r=22050", "-ac", "1",
        "-c:a", "wmav2", "-b:a", "32k", "-metadata", "title=WMA Titel", "-metadata", "artist=WMA Künstler",
        "-metadata", "album=WMA Album", "-metadata", "genre=Blues", "-metadata", "track=7",
        "-metadata", "date=2011", out)
    out2 = os.path.join(HERE, "mutagen.wma")
    with open(out, "rb") as a, open(out2, "wb") as b:
        b.write(a.read())
    f = ASF(out2)
    f.clear()
    f["Title"] = "Mutagen Titel"
    f["Author"] = "Mutagen Künstler"
    f["Description"] = "Beschreibung"
    f["WM/AlbumTitle"] = "Alben"
    f["WM/TrackNumber"] = [ASFDWordAttribute(12)]
    f["WM/SharedUserRating"] = [ASFDWordAttribute(50)]
    f["WM/Composer"] = "Komponist"
    f["WM/BeatsPerMinute"] = "120"
    f["IsVBR"] = [ASFBoolAttribute(True)]
    f["Zaehler"] = [ASFQWordAttribute(1234567890123)]
    f["Kurz"] = [ASFWordAttribute(77)]
    # A language index puts it into the metadata library object.
    f["WM/Lyrics"] = [ASFUnicodeAttribute("Text in der Bibliothek", language=1)]
    f.save()


def make_mp4(tmp):
    from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm
    png, jpg = pictures(tmp)
    wav = os.path.join(tmp, "tone.wav")
    run("sox", "-n", "-r", "8000", "-c", "1", "-b", "16", wav, "synth", "0.4", "sine", "440")
    m4a = os.path.join(HERE, "mutagen.m4a")
    run("ffmpeg", "-v", "quiet", "-y", "-i", wav, "-c:a", "aac", "-b:a", "24k", m4a)
    f = MP4(m4a)
    f.tags["\xa9nam"] = ["Grüße aus Köln"]
    f.tags["\xa9ART"] = ["Die Ärzte"]
    f.tags["aART"] = ["Verschiedene"]
    f.tags["\xa9alb"] = ["Jazz ist anders"]
    f.tags["\xa9day"] = ["2007-05-01"]
    f.tags["\xa9gen"] = ["Punk"]
    f.tags["trkn"] = [(3, 12)]
    f.tags["disk"] = [(1, 2)]
    f.tags["\xa9cmt"] = ["Ein Kommentar"]
    f.tags["----:com.apple.iTunes:MusicBrainz Album Id"] = [MP4FreeForm(b"0b3a5c2e")]
    with open(png, "rb") as p, open(jpg, "rb") as j:
        f.tags["covr"] = [MP4Cover(p.read(), MP4Cover.FORMAT_PNG), MP4Cover(j.read(), MP4Cover.FORMAT_JPEG)]
    f.save()
    # An audio book with a track number without a total (mutagen writes no numbered genre; a test makes one).
    m4b = os.path.join(HERE, "hoerbuch.m4b")
    run("ffmpeg", "-v", "quiet", "-y", "-i", wav, "-c:a", "aac", "-b:a", "24k", "-f", "mp4", m4b)
    f = MP4(m4b)
    f.tags["\xa9nam"] = ["Hörbuch"]
    f.tags["trkn"] = [(4, 0)]
    f.save()


def make_wav(tmp):
    out = os.path.join(HERE, "ffmpeg.wav")
    run("ffmpeg", "-v", "quiet", "-y", "-f", "lavfi", "-i", "sine=f=440:d=0.1:r=8000", "-ac", "1",
        "-c:a", "pcm_u8", "-metadata", "title=WAV Titel", "-metadata", "artist=WAV Künstler",
        "-metadata", "album=WAV Album", "-metadata", "genre=Folk", "-metadata", "comment=WAV Kommentar",
        "-metadata", "copyright=WAV Rechte", "-metadata", "encoder=Handarbeit", out)


def vlq(n):
    b = [n & 0x7F]
    n >>= 7
    while n:
        b.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(b)


def meta(typ, text):
    data = text.encode("latin-1")
    return b"\x00\xff" + bytes([typ]) + vlq(len(data)) + data


def make_midi():
    """Track name, copyright, device name and a 130-character text at delta 0; a text after a note is not read."""
    events = meta(3, "Für Elise") + meta(2, "(c) Ludwig") + meta(9, "Klavier") + meta(0x51, "\x07\xa1\x20")
    events += meta(1, "Ä" + "x" * 129)
    for i in range(60):  # notes, to make the file big enough to be read
        events += b"\x00\x90\x3c\x40" + b"\x10\x80\x3c\x00"
    events += b"\x00\xff\x01\x05Spaet"
    events += b"\x00\xff\x2f\x00"
    trk = b"MTrk" + struct.pack(">I", len(events)) + events
    hdr = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96)
    with open(os.path.join(HERE, "text.mid"), "wb") as f:
        f.write(hdr + trk)


def riff_info(path):
    """The INFO texts of a WAV file (mutagen does not read them)."""
    out = []
    data = open(path, "rb").read()
    pos = 12
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if cid == b"LIST" and data[pos + 8:pos + 12] == b"INFO":
            p, end = pos + 12, pos + 8 + size
            while p + 8 <= end:
                sid, ssize = data[p:p + 4], struct.unpack("<I", data[p + 4:p + 8])[0]
                out.append("info.%s=%s" % (sid.decode("latin-1"),
                                           data[p + 8:p + 8 + ssize].split(b"\0")[0].decode("utf-8")))
                p += 8 + ssize + (ssize & 1)
        pos += 8 + size + (size & 1)
    return out


def dump(path):
    import mutagen
    out = []
    if path.lower().endswith(".wav"):
        out += riff_info(path)
    f = mutagen.File(path)
    if f is None:
        return out
    if getattr(f, "info", None) is not None and hasattr(f.info, "length"):
        out.append("length=%.3f" % f.info.length)
    from mutagen.asf import ASF
    if isinstance(f, ASF):
        for k, vals in f.tags.items():
            for v in vals:
                out.append("asf.%s=%d:%s" % (k, v.TYPE, v.value if v.TYPE != 1 else v.value.hex()))
        return out
    from mutagen.mp4 import MP4
    if isinstance(f, MP4):
        for k, vals in (f.tags or {}).items():
            if k == "covr":
                for c in vals:
                    out.append("picture=%s:%d:%s" % ("png" if c.imageformat == c.FORMAT_PNG else "jpeg", len(c),
                                                     hashlib.sha1(bytes(c)).hexdigest()[:12]))
                continue
            for v in vals:
                out.append("mp4.%s=%s" % (k, bytes(v) if k.startswith("----") else v))
        return out
    if f.tags is not None:
        for k, v in f.tags:
            out.append("vc.%s=%s" % (k.upper(), v))
    for p in getattr(f, "pictures", []):
        out.append("picture=%d:%s:%d:%dx%dx%d:%s" % (p.type, p.mime, len(p.data), p.width, p.height, p.depth,
                                                     hashlib.sha1(p.data).hexdigest()[:12]))
    return out


def check():
    bad = 0
    for name, want in EXPECTED.items():
        got = dump(os.path.join(HERE, name))
        for w in want:
            if not any(g == w or (w.endswith(":") and g.startswith(w)) for g in got):
                print("%s: missing %r" % (name, w))
                bad += 1
    return 1 if bad else 0


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "make":
        with tempfile.TemporaryDirectory() as tmp:
            make_flac(tmp)
            make_ogg(tmp)
            make_wma(tmp)
            make_wav(tmp)
            make_midi()
            make_mp4(tmp)
        return check()
    if len(sys.argv) >= 2 and sys.argv[1] == "mp4":
        with tempfile.TemporaryDirectory() as tmp:
            make_mp4(tmp)
        return check()
    if len(sys.argv) >= 2 and sys.argv[1] == "check":
        return check()
    if len(sys.argv) >= 3 and sys.argv[1] == "dump":
        for line in dump(sys.argv[2]):
            print(line.replace("\n", "\\n"))
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
