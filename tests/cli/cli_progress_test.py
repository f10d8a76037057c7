#!/usr/bin/env python3
"""The progress line of "index create" on a terminal, its absence on a pipe and with --quiet, and Ctrl+C ending a
build with the rows written so far kept.

Usage: cli_progress_test.py KLANGKISTE-CLI SLOW-FOLDER-PRELOAD TESTDATA
The preload makes opening a file of the music folder slow, so a build runs long enough to watch and interrupt."""
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

CLI, PRELOAD, DATA = sys.argv[1:4]
BREITE = 60


def musikordner(wurzel, anzahl):
    """`anzahl` MP3 files in three folders (hard links of one small fixture)."""
    quelle = os.path.join(DATA, "index", "notag.mp3")
    for i in range(anzahl):
        ordner = os.path.join(wurzel, "musik", "Ordner %d mit einem langen Namen, der nicht passt" % (i % 3))
        os.makedirs(ordner, exist_ok=True)
        os.link(quelle, os.path.join(ordner, "lied%04d.mp3" % i))
    return os.path.join(wurzel, "musik")


class Fortschritt(unittest.TestCase):
    def setUp(self):
        self.wurzel = tempfile.mkdtemp(prefix="kk_cli_progress_")
        self.daten = os.path.join(self.wurzel, "daten")

    def tearDown(self):
        shutil.rmtree(self.wurzel, ignore_errors=True)

    def umgebung(self, musik, ms):
        env = dict(os.environ)
        env.update(LD_PRELOAD=PRELOAD, KK_E2E_LANGSAM=musik, KK_E2E_LANGSAM_MS=str(ms),
                   ASAN_OPTIONS="detect_leaks=0:verify_asan_link_order=0")
        return env

    def auf_terminal(self, args, env):
        """Runs the program with stderr on a pseudo-terminal of BREITE columns; returns status and what it showed."""
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, BREITE, 0, 0))
        proc = subprocess.Popen([CLI, "--data", self.daten, *args], stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=slave, env=env)
        os.close(slave)
        gelesen = b""
        while True:
            try:
                stueck = os.read(master, 4096)
            except OSError:  # EIO: the program closed the terminal
                break
            if not stueck:
                break
            gelesen += stueck
        os.close(master)
        proc.communicate(timeout=60)
        return proc.returncode, gelesen.decode("utf-8")

    def test_line_updates_on_a_terminal_and_ends_in_its_final_state(self):
        musik = musikordner(self.wurzel, 90)
        # Eight files are opened at a time: 90 at 150 ms each take about a second and a half, a few redraws.
        status, text = self.auf_terminal(["index", "create", "Lieder", musik], self.umgebung(musik, 150))
        self.assertEqual(status, 0, text)
        if os.environ.get("KK_ZEIGEN"):
            print(repr(text))
        text = text.replace("\r\n", "\n")  # the terminal's own line ends
        zeilen = [z for z in re.split(r"\r\x1b\[K|\n", text) if z]
        fortschritt = [z for z in zeilen if z.startswith("Einlesen ")]
        staende = {int(m.group(1)) for z in fortschritt for m in [re.match(r"Einlesen (\d+)/90 ", z)] if m}
        self.assertGreaterEqual(len(staende), 2, text)  # it moved
        self.assertTrue(any("Dateien/s  Rest " in z and "…" in z for z in fortschritt), text)
        for z in zeilen:
            if not z.startswith("Information: "):
                self.assertLess(len(z), BREITE, z)  # never into the last column
        # The final state stays on its own line, and the closing message follows on the next.
        self.assertIn("\nEinlesen abgeschlossen 90/90", "\n" + text.replace("\r\x1b[K", "\n"))
        self.assertRegex(text, r"Einlesen abgeschlossen 90/90[^\n]*\nInformation: Index wurde erstellt")

    def test_no_line_on_a_pipe_or_with_quiet(self):
        musik = musikordner(self.wurzel, 12)
        proc = subprocess.run([CLI, "--data", self.daten, "index", "create", "Lieder", musik],
                              capture_output=True, text=True, env=self.umgebung(musik, 0), timeout=60)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertTrue(proc.stderr.startswith("Information: Index wurde erstellt"), proc.stderr)
        self.assertNotIn("\r", proc.stderr)
        self.assertNotIn("\x1b", proc.stderr)
        status, text = self.auf_terminal(["index", "update", "Lieder", "--quiet"], self.umgebung(musik, 0))
        self.assertEqual(status, 0, text)
        self.assertNotIn("\x1b", text)
        self.assertNotIn("Einlesen", text)

    def test_ctrl_c_keeps_the_rows_written_and_exits_130(self):
        musik = musikordner(self.wurzel, 400)
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, BREITE, 0, 0))
        proc = subprocess.Popen([CLI, "--data", self.daten, "index", "create", "Lieder", musik],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=slave,
                                env=self.umgebung(musik, 200))
        os.close(slave)
        # Interrupt once the line shows the build past its first files (400 files, opened eight at a time, take ten
        # seconds at this pace).
        gelesen = ""
        ende = time.monotonic() + 60
        while time.monotonic() < ende:
            bereit, _, _ = select.select([master], [], [], 1)
            if bereit:
                try:
                    gelesen += os.read(master, 4096).decode("utf-8", "replace")
                except OSError:
                    break
            if any(int(n) >= 20 for n in re.findall(r"Einlesen (\d+)/400", gelesen)):
                break
        proc.send_signal(signal.SIGINT)
        while True:
            try:
                stueck = os.read(master, 4096)
            except OSError:
                break
            if not stueck:
                break
            gelesen += stueck.decode("utf-8", "replace")
        os.close(master)
        proc.wait(timeout=60)
        self.assertEqual(proc.returncode, 130, gelesen)
        self.assertIn("Information: Index erstellen/aktualisieren abgebrochen", gelesen)
        self.assertIn("Einlesen abgebrochen", gelesen)  # the final state of the line
        # The index is there, opens, and holds some rows but not all.
        liste = subprocess.run([CLI, "--data", self.daten, "index", "list"], capture_output=True, text=True)
        self.assertEqual(liste.stdout, "Lieder\n")
        suche = subprocess.run([CLI, "--data", self.daten, "search", "--index", "Lieder", "--media", "l", "*"],
                               capture_output=True, text=True, timeout=60)
        self.assertEqual(suche.returncode, 0, suche.stderr)
        zeilen = suche.stdout.splitlines()
        self.assertGreater(len(zeilen), 0)
        self.assertLess(len(zeilen), 400)
        self.assertTrue(all("lied" in z for z in zeilen), zeilen[:3])


if __name__ == "__main__":
    if not os.path.exists(PRELOAD):
        print("slow-folder preload missing: " + PRELOAD)
        sys.exit(77)
    unittest.main(argv=sys.argv[:1])
