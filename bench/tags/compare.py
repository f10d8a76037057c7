#!/usr/bin/env python3
"""Runs tags_bench and prints ours against TagLib side by side.

usage: bench/tags/compare.py BUILD/bench/tags/tags_bench [--files=N] [benchmark flags]
"""
import json
import subprocess
import sys
import tempfile


def main():
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        cmd = sys.argv[1:] + ["--benchmark_out=" + out.name, "--benchmark_out_format=json",
                              "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"]
        subprocess.run(cmd, check=True)
        data = json.load(open(out.name))
    med = {b["run_name"].replace("/real_time", ""): b for b in data["benchmarks"]
           if b.get("aggregate_name") == "median"}
    unit = {"ms": 1e3, "us": 1, "ns": 1e-3}

    def per_file_us(b, key):
        return b[key] / b["files"] * unit[b["time_unit"]]

    a, b = med["Ours/ID3v2"], med["TagLib/ID3v2"]
    print("\n%-28s %12s %12s %8s   %12s %12s" % ("median of 3", "ours us/file", "TagLib", "speedup",
                                                "ours CPU", "TagLib CPU"))
    print("%-28s %12.1f %12.1f %7.1fx   %12.1f %12.1f" % (
        "ID3v2 fields, per file", per_file_us(a, "real_time"), per_file_us(b, "real_time"),
        b["real_time"] / a["real_time"], per_file_us(a, "cpu_time"), per_file_us(b, "cpu_time")))


if __name__ == "__main__":
    main()
