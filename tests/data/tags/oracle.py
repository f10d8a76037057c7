#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The outside view of the tag writing tests: mutagen makes the odd files (big values, repeated values) from the
# small real fixtures, and reads back what our writers left.
#
#   oracle.py big IN OUT comment|cover MIB   a copy of IN with a comment (or front cover) of MIB MiB, then its dump
#   oracle.py multi IN OUT v24|v23|vorbis    a copy of IN with two artists (ID3v2.4, ID3v2.3 "A/B", Vorbis)
#   oracle.py dump FILE                      every value as "KEY=value", long ones as "KEY=#<bytes>:<sha1>"
import hashlib
import shutil
import sys


def bytes_kurz(b):
    return "#%d:%s" % (len(b), hashlib.sha1(b).hexdigest()[:12])


def kurz(v):
    if isinstance(v, (bytes, bytearray)):
        return bytes_kurz(bytes(v))
    b = str(v).encode("utf-8")
    return bytes_kurz(b) if len(b) > 200 else b.decode("utf-8")


def muster(mib, kopf=b""):
    # Text that never repeats within a MiB, so a cut or a shifted piece shows in the hash.
    n = mib << 20
    fuell = bytes(range(65, 91)) * 157  # 4082 letters
    return (kopf + b"".join(b"%08d:%05d " % (i, n % 99991) + fuell for i in range(n // 4096 + 1)))[:n]


def jpeg(mib):
    return muster(mib, b"\xff\xd8\xff\xe0")


def big(src, dst, was, mib):
    shutil.copyfile(src, dst)
    import mutagen
    low = dst.lower()
    if low.endswith(".mp3"):
        from mutagen.id3 import ID3, COMM, APIC, TIT2
        t = ID3(dst) if mutagen.File(dst) is not None and mutagen.File(dst).tags else ID3()
        t.add(TIT2(encoding=1, text="Alt"))
        if was == "comment":
            t.add(COMM(encoding=0, lang="eng", desc="", text=muster(mib).decode()))
        else:
            t.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=jpeg(mib)))
        t.save(dst, v2_version=3)
    elif low.endswith(".flac"):
        from mutagen.flac import FLAC, Picture
        f = FLAC(dst)
        f["TITLE"] = "Alt"
        if was == "comment":
            f["COMMENT"] = muster(mib).decode()
        else:
            p = Picture()
            p.type, p.mime, p.data = 3, "image/jpeg", jpeg(mib)
            f.add_picture(p)
        f.save()
    elif low.endswith(".wma"):
        from mutagen.asf import ASF, ASFByteArrayAttribute
        import struct
        f = ASF(dst)
        f["Title"] = "Alt"
        if was == "comment":
            f["Description"] = muster(mib).decode()
        else:
            mime = "image/jpeg".encode("utf-16-le") + b"\0\0"
            daten = jpeg(mib)
            f["WM/Picture"] = [ASFByteArrayAttribute(struct.pack("<bI", 3, len(daten)) + mime + b"\0\0" + daten)]
        f.save()
    else:
        raise SystemExit("unbekanntes Format: " + dst)


def multi(src, dst, art):
    shutil.copyfile(src, dst)
    if art in ("v24", "v23"):
        from mutagen.id3 import ID3, TPE1, TIT2
        t = ID3()
        t.add(TIT2(encoding=3 if art == "v24" else 1, text="Alt"))
        t.add(TPE1(encoding=3 if art == "v24" else 1, text=["Anna", "Bert"]))
        t.save(dst, v2_version=4 if art == "v24" else 3, v23_sep="/")
    else:
        from mutagen.flac import FLAC
        f = FLAC(dst)
        f["TITLE"] = "Alt"
        f["ARTIST"] = ["Anna", "Bert"]
        f.save()


def dump(path):
    import mutagen
    f = mutagen.File(path)
    out = []
    if f is None:
        print("FEHLER=kein Format")
        return
    from mutagen.asf import ASF
    from mutagen.id3 import ID3FileType
    if isinstance(f, ASF):
        for k, vals in f.tags.items():
            for v in vals:
                out.append("%s=%s" % (k, kurz(v.value if v.TYPE != 1 else bytes(v.value))))
    elif isinstance(f, ID3FileType):
        for frame in (f.tags or {}).values():
            if frame.FrameID == "APIC":
                out.append("APIC=%s" % bytes_kurz(frame.data))
            elif frame.FrameID == "COMM":
                out.append("COMM:%s=%s" % (frame.desc, kurz(frame.text[0] if frame.text else "")))
            elif hasattr(frame, "text"):
                for v in frame.text:
                    out.append("%s=%s" % (frame.FrameID, kurz(str(v))))
            else:
                out.append("%s=%s" % (frame.FrameID, kurz(frame._writeData())))
    elif hasattr(f.tags, "items") and not hasattr(f, "pictures"):
        for k, vals in (f.tags or {}).items():  # MP4: a list of values per atom
            for v in vals:
                out.append("%s=%s" % (k, kurz(bytes(v) if isinstance(v, (bytes, bytearray)) else v)))
    else:
        for k, v in f.tags or []:
            out.append("%s=%s" % (k.upper(), kurz(v)))
        for p in getattr(f, "pictures", []):
            out.append("PICTURE=%s" % bytes_kurz(p.data))
    for z in out:
        print(z)


def main():
    a = sys.argv[1:]
    if a and a[0] == "big" and len(a) == 5:
        big(a[1], a[2], a[3], int(a[4]))
        dump(a[2])
    elif a and a[0] == "multi" and len(a) == 4:
        multi(a[1], a[2], a[3])
    elif a and a[0] == "dump" and len(a) == 2:
        dump(a[1])
    else:
        raise SystemExit(__doc__ or "oracle.py big|multi|dump …")


if __name__ == "__main__":
    main()
