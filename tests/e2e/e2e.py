"""The real program under Xvfb, driven as a user would: windows and controls are found on the accessibility bus
by their names, clicks and keys go through X and the window manager (xdotool). Every wait polls for a window or a
state; nothing sleeps for a fixed time and hopes."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

import pyatspi

TIMEOUT = 60.0


class Fehler(AssertionError):
    pass


def warte(bedingung, was, timeout=TIMEOUT):
    """Polls `bedingung` until it returns something true and returns that."""
    ende = time.monotonic() + timeout
    letzte = None
    while time.monotonic() < ende:
        try:
            wert = bedingung()
        except Exception as e:  # the tree changes under us while windows open and close
            letzte = e
            wert = None
        if wert:
            return wert
        time.sleep(0.1)
    raise Fehler(f"Zeit abgelaufen: {was}" + (f" ({letzte})" if letzte else ""))


def walk(o):
    if o is None:
        return
    yield o
    for i in range(o.childCount):
        try:
            c = o.getChildAtIndex(i)
        except Exception:
            continue
        if c is not None:
            yield from walk(c)


def finde(root, rolle, name=None, start=None):
    for o in walk(root):
        try:
            if o.getRoleName() != rolle:
                continue
            if name is not None and o.name != name:
                continue
            if start is not None and not (o.name or "").startswith(start):
                continue
            return o
        except Exception:
            continue
    return None


def alle(root, rolle):
    out = []
    for o in walk(root):
        try:
            if o.getRoleName() == rolle:
                out.append(o)
        except Exception:
            pass
    return out


def aktiv(o):
    return o.getState().contains(pyatspi.STATE_SENSITIVE)


def mitte(o):
    e = o.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x + e.width // 2, e.y + e.height // 2


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def klick(o):
    """A real click in the middle of the control, through X and the window manager (once it is laid out)."""
    warte(lambda: o.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).width > 0, "das Element ist sichtbar", 10)
    x, y = mitte(o)
    xdotool("mousemove", x, y, "click", "1")


def klick_bis(o, bedingung, was, versuche=3):
    """Clicks until `bedingung` holds: a click that reaches a window the window manager is still moving or
    activating on a loaded machine can be lost. Only for controls whose click does nothing when it misses."""
    for _ in range(versuche - 1):
        klick(o)
        try:
            return warte(bedingung, was, 10)
        except Fehler:
            pass
    klick(o)
    return warte(bedingung, was)


def tippen(text, verzoegerung_ms=12):
    xdotool("type", "--delay", verzoegerung_ms, text)


def taste(*tasten):
    xdotool("key", *tasten)


def texte(o):
    return [l.name for l in alle(o, "label") if l.name]


class Programm:
    """klangkiste with a data folder, a home and a music folder of its own."""

    def __init__(self, binary, screenshots, name):
        self.binary = binary
        self.screenshots = screenshots
        self.name = name
        self.schritt = 0
        self.tmp = tempfile.mkdtemp(prefix="kk_e2e_")
        self.home = os.path.join(self.tmp, "home")
        self.daten = os.path.join(self.tmp, "daten")
        self.musik = os.path.join(self.home, "Musik")
        os.makedirs(self.musik)
        os.makedirs(os.path.join(self.home, ".config"))
        with open(os.path.join(self.home, ".config", "user-dirs.dirs"), "w") as f:
            f.write('XDG_MUSIC_DIR="$HOME/Musik"\n')
        self.env = dict(os.environ)
        self.env.update(HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                        XDG_RUNTIME_DIR=self.tmp, QT_QPA_PLATFORM="xcb",
                        QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1", NO_AT_BRIDGE="0",
                        ASAN_OPTIONS="detect_leaks=0")
        self.hilfsprozesse = []
        self.proc = None

    def __enter__(self):
        desktop_starten()
        return self

    def langsamer_musikordner(self, ms):
        """Opening a file of the music folder takes `ms` milliseconds, as on a slow network share (the preloaded
        shim named by $KK_E2E_PRELOAD)."""
        shim = os.environ.get("KK_E2E_PRELOAD")
        if not shim or not os.path.exists(shim):
            raise Fehler("KK_E2E_PRELOAD nennt keine Bibliothek")
        self.env.update(LD_PRELOAD=shim, KK_E2E_LANGSAM=self.musik, KK_E2E_LANGSAM_MS=str(ms),
                        ASAN_OPTIONS="detect_leaks=0:verify_asan_link_order=0")

    def starten(self, *args):
        self.proc = subprocess.Popen([self.binary, "--data", self.daten, *args], env=self.env)
        return warte(self.app, "das Programm erscheint auf dem Bus")

    def app(self):
        d = pyatspi.Registry.getDesktop(0)
        for i in range(d.childCount):
            c = d.getChildAtIndex(i)
            if c is not None and "klangkiste" in (c.name or "").lower():
                return c
        return None

    def fenster(self, rolle, name=None, start=None, timeout=TIMEOUT):
        """Waits for a top-level window of the program (frame, dialog, alert) and returns it."""
        def suche():
            a = self.app()
            if a is None:
                return None
            for i in range(a.childCount):
                c = a.getChildAtIndex(i)
                if c is None or c.getRoleName() != rolle:
                    continue
                if name is not None and c.name != name:
                    continue
                if start is not None and not (c.name or "").startswith(start):
                    continue
                if not c.getState().contains(pyatspi.STATE_SHOWING):
                    continue
                return c
            return None
        return warte(suche, f"Fenster {rolle} {name or start or ''}", timeout)

    def kein_fenster(self, rolle, name=None, start=None):
        a = self.app()
        for i in range(a.childCount):
            c = a.getChildAtIndex(i)
            if c is None or c.getRoleName() != rolle:
                continue
            if (name is None or c.name == name) and (start is None or (c.name or "").startswith(start)) and \
                    c.getState().contains(pyatspi.STATE_SHOWING):
                return False
        return True

    def fenster_liste(self, rolle):
        """The program's shown top-level windows of one role."""
        a = self.app()
        out = []
        for i in range(a.childCount if a is not None else 0):
            c = a.getChildAtIndex(i)
            if c is not None and c.getRoleName() == rolle and c.getState().contains(pyatspi.STATE_SHOWING):
                out.append(c)
        return out

    def fenster_anzahl(self, rolle):
        return len(self.fenster_liste(rolle))

    def bild(self, was):
        """A screenshot of the whole screen as the user sees it."""
        self.schritt += 1
        os.makedirs(self.screenshots, exist_ok=True)
        ziel = os.path.join(self.screenshots, f"e2e_{self.name}_{self.schritt:02d}_{was}.png")
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-video_size", "1600x1000", "-i",
                        os.environ.get("DISPLAY", ":99"), "-frames:v", "1", ziel], check=False)

    def beenden(self):
        if self.proc and self.proc.poll() is None:
            # SIGTERM closes the program in order, as a logout does.
            self.proc.terminate()
            try:
                self.proc.wait(20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def __exit__(self, *exc):
        if exc[0] is not None:  # what the screen showed when the test failed
            self.bild("fehler")
        self.beenden()
        # Gone from the bus before the next test looks for "klangkiste".
        warte(lambda: self.app() is None, "das Programm ist vom Bus", 20)
        shutil.rmtree(self.tmp, ignore_errors=True)
        return False


_desktop = []


def desktop_starten():
    """The accessibility bus and the window manager, once for the whole run."""
    if _desktop:
        return
    _desktop.append(subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"]))
    _desktop.append(subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    time.sleep(0.5)


def musik_erzeugen(ordner, vorlage, anzahl, unterordner=50):
    """`anzahl` files in `unterordner` folders, hard links of one small real file (cheap, distinct paths)."""
    for i in range(anzahl):
        d = os.path.join(ordner, f"Album {i % unterordner:02d}")
        os.makedirs(d, exist_ok=True)
        ziel = os.path.join(d, f"Titel {i:05d}.mp3")
        try:
            os.link(vorlage, ziel)
        except OSError:
            shutil.copyfile(vorlage, ziel)


def main(tests):
    """Runs the test functions with (binary, screenshot dir[, names to run]); prints one closing line."""
    binary, screenshots = sys.argv[1], sys.argv[2]
    if len(sys.argv) > 3:  # only the tests named after the two arguments
        tests = [t for t in tests if t.__name__ in sys.argv[3:]]
    bestanden = gescheitert = 0
    for test in tests:
        try:
            test(binary, screenshots)
            print(f"PASS {test.__name__}", flush=True)
            bestanden += 1
        except Exception as e:
            print(f"FAIL {test.__name__}: {e}", flush=True)
            traceback.print_exc()
            gescheitert += 1
    for p in _desktop:
        p.terminate()
    print(f"e2e: {bestanden} passed, {gescheitert} failed", flush=True)
    sys.exit(1 if gescheitert else 0)
