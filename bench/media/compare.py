#!/usr/bin/env python3
"""Runs media_bench and prints ours against TagLib side by side.

usage: bench/media/compare.py BUILD/bench/media/media_bench [--files=N] [benchmark flags]
"""
import json
import subprocess
import sys
import tempfile

PAIRS = [
    ("CBR MP3, per file", "Ours/CBR", "TagLib/CBR/Average"),
    ("VBR MP3, per file (ours: full scan)", "Ours/VBR/FullScan", "TagLib/VBR/Average"),
    ("VBR MP3, per file (TagLib Accurate)", "Ours/VBR/FullScan", "TagLib/VBR/Accurate"),
    ("FLAC, per file", "Ours/FLAC", "TagLib/FLAC"),
    ("WAV, per file", "Ours/WAV", "TagLib/WAV"),
    ("Ogg Vorbis, per file", "Ours/OGG", "TagLib/OGG"),
    ("Opus, per file", "Ours/OPUS", "TagLib/OPUS"),
    ("WMA, per file", "Ours/WMA", "TagLib/WMA"),
    ("M4A (AAC, ALAC), per file", "Ours/M4A", "TagLib/M4A"),
    ("AIFF, per file", "Ours/AIFF", "TagLib/AIFF"),
]
# Formats TagLib does not read: ours alone.
ALONE = [("ADTS AAC, per file", "Ours/ADTS"), ("Videos (MP4, MKV, WebM, AVI, FLV), per file", "Ours/Video")]


def main():
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        cmd = sys.argv[1:] + ["--benchmark_out=" + out.name, "--benchmark_out_format=json",
                              "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"]
        subprocess.run(cmd, check=True)
        data = json.load(open(out.name))
    med = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") == "median":
            med[b["run_name"]] = b
    def per_file_us(b, key):
        return b[key] / b["files"] * {"ms": 1e3, "us": 1, "ns": 1e-3}[b["time_unit"]]
    print("\n%-40s %12s %12s %8s   %12s %12s" % ("median of 3", "ours us/file", "TagLib", "speedup",
                                                "ours CPU", "TagLib CPU"))
    for title, ours, theirs in PAIRS:
        if ours not in med or theirs not in med:
            continue
        a, b = med[ours], med[theirs]
        print("%-40s %12.1f %12.1f %7.1fx   %12.1f %12.1f" % (
            title, per_file_us(a, "real_time"), per_file_us(b, "real_time"),
            b["real_time"] / a["real_time"], per_file_us(a, "cpu_time"), per_file_us(b, "cpu_time")))
    for title, ours in ALONE:
        if ours in med:
            a = med[ours]
            print("%-40s %12.1f %12s %8s   %12.1f" % (title, per_file_us(a, "real_time"), "-", "-",
                                                      per_file_us(a, "cpu_time")))
    for name in ("Ours/VBR/FullScan", "Ours/CBR/DemandedScan"):
        if name in med:
            print("%-40s %9.0f MB/s" % (name + " scan rate", med[name]["bytes_per_second"] / 1e6))


if __name__ == "__main__":
    main()
