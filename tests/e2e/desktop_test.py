"""The desktop program as a user meets it: building an index through the windows with pause, resume, abort and
close; naming an index by typing; sorting descending with the mouse; deleting a file into the trash; the playlist
docked under the main window, filled from hits and kept across a restart."""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import (Fehler, Programm, aktiv, alle, finde, klick, klick_bis, musik_erzeugen, main, taste, texte, tippen, walk,  # noqa
                 warte)

VORLAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "index", "notag.mp3")
CAPTION = "Klangkiste Lite Ver. 1.00"


def cli(binary):
    return os.path.join(os.path.dirname(binary), "..", "cli", "klangkiste-cli")


def hauptfenster(p):
    return p.fenster("frame", CAPTION)


def frage_beantworten(p, text_anfang, knopf):
    """Answers the shown message that begins with `text_anfang` and waits until it is gone (another may follow)."""
    alert = warte(lambda: next((a for a in p.fenster_liste("alert")
                                if any(l.startswith(text_anfang) for l in texte(a))), None),
                  f"die Meldung {text_anfang!r}")
    labels = texte(alert)
    klick(finde(alert, "push button", knopf))
    warte(lambda: not any(any(l.startswith(text_anfang) for l in texte(a)) for a in p.fenster_liste("alert")),
          "die Meldung schließt")
    return labels


def fortschrittsfenster(p):
    """The progress window: the window of the program that holds "Pause" (it belongs to the main window)."""
    def suche():
        a = p.app()
        for i in range(a.childCount):
            c = a.getChildAtIndex(i)
            if c is not None and c.getRoleName() in ("dialog", "frame") and finde(c, "push button", "Pause"):
                return c
        return None
    return warte(suche, "das Fortschrittsfenster")


def bau_starten(p, anzahl, langsam_ms=0, steuerzeichen=False):
    """First start in an empty data folder: "Ja" to the offer, the music folder in the creation window, a name and
    the build; returns the progress window."""
    musik_erzeugen(p.musik, VORLAGE, anzahl, unterordner=30)
    if steuerzeichen:  # a control character in a name: the index cannot store it, the build logs it
        os.link(VORLAGE, os.path.join(p.musik, "Album 00", "Steuer\x01zeichen.mp3"))
    if langsam_ms:
        p.langsamer_musikordner(langsam_ms)
    p.starten()
    hauptfenster(p)
    frage_beantworten(p, "Es ist zur Zeit kein Index geladen.", "Ja")
    erstellen = p.fenster("dialog", "Erstellen/Aktualisieren eines Index")
    warte(lambda: any("Musik" in (i.name or "") for i in alle(erstellen, "list item")) or
          any("Musik" in (i.name or "") for i in alle(erstellen, "table cell")),
          "der Musikordner steht in der Liste")
    p.bild("erstellen")
    # An editable combo box is named by its text on the bus: the only one of the window.
    klick(finde(erstellen, "combo box"))
    taste("ctrl+a")
    tippen("Sammlung")
    klick(finde(erstellen, "push button", "Index Erstellen / Aktualisieren"))
    return fortschrittsfenster(p)


def hauptfenster_wieder_bereit(p):
    warte(lambda: p.kein_fenster("dialog", "Erstellen/Aktualisieren eines Index"), "das Erstellen-Fenster schließt")
    h = hauptfenster(p)
    suche = warte(lambda: finde(h, "combo box", "Suche"), "das Suchfeld")
    warte(lambda: aktiv(suche), "das Hauptfenster nimmt wieder Eingaben an")


def test_build_pause_resume_abort(binary, shots):
    with Programm(binary, shots, "build") as p:
        # 3000 files at 80 ms each, read eight at a time: about half a minute of building, time enough to pause it
        # by hand.
        f = bau_starten(p, 3000, langsam_ms=80)
        p.bild("laeuft")
        klick(finde(f, "push button", "Pause"))
        weiter = warte(lambda: finde(f, "push button", "Weiter"), "Pause wird zu Weiter")
        abbrechen = warte(lambda: finde(f, "push button", "Abbrechen"), "Abbrechen")
        if not (aktiv(weiter) and aktiv(abbrechen)):
            raise Fehler("die Knöpfe des Fortschrittsfensters sind gesperrt")
        p.bild("angehalten")
        klick(weiter)
        warte(lambda: finde(f, "push button", "Pause"), "Weiter wird zu Pause")
        klick(finde(f, "push button", "Abbrechen"))
        # Aborting closes the progress window and says so once.
        p.fenster("alert")
        p.bild("abgebrochen")
        frage_beantworten(p, "Index erstellen/aktualisieren abgebrochen", "OK")
        hauptfenster_wieder_bereit(p)
        p.bild("danach")


def test_build_with_log_closes_with_schliessen(binary, shots):
    with Programm(binary, shots, "build_log") as p:
        f = bau_starten(p, 30, steuerzeichen=True)
        # The summary and the request to read the log first; behind them the finished build with log lines stays open for them, its abort button
        # turned into "Schließen".
        frage_beantworten(p, "Index wurde erstellt/aktualisiert", "OK")
        frage_beantworten(p, "Bitte Lesen Sie die aufgetretenen Meldungen", "OK")
        schliessen = warte(lambda: finde(f, "push button", "Schließen"), "Abbrechen wird zu Schließen")
        p.bild("fertig_mit_log")
        if not aktiv(schliessen):
            raise Fehler("Schließen ist gesperrt")
        klick(schliessen)
        hauptfenster_wieder_bereit(p)


def index_anlegen(binary, p, name="Musik", anzahl=30):
    musik_erzeugen(p.musik, VORLAGE, anzahl, unterordner=3)
    subprocess.run([cli(binary), "--data", p.daten, "index", "create", name, p.musik], env=p.env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(os.path.join(p.daten, "Klangkiste.INI"), "w") as f:
        f.write(f"[KONFIG]\r\nPROGVERS=1.00\r\nINSTDATUM=46000\r\nAKTUELL={name}\r\nZusatzinfosladen=0\r\n")


def gestartet(p):
    """The start sequence is over: its logo is gone."""
    h = hauptfenster(p)
    def fertig():
        for l in alle(h, "label"):
            if l.name in ("Einlesen der Indexdatei(en)", "Start wird abgeschlossen") and \
                    l.getState().contains(__import__("pyatspi").STATE_SHOWING):
                return False
        return True
    warte(fertig, "der Start ist abgeschlossen")
    return h


def suchen(p, text):
    h = gestartet(p)
    box = warte(lambda: finde(h, "combo box", "Suche"), "das Suchfeld")
    warte(lambda: aktiv(box), "das Suchfeld nimmt Eingaben an")
    klick(box)
    taste("ctrl+a")
    tippen(text)
    taste("Return")


def zeilen(p):
    h = hauptfenster(p)
    tabelle = finde(h, "table", "Suchergebnis")
    return [c.name for c in alle(tabelle, "table cell") if c.name]


def test_sort_descending_with_the_mouse(binary, shots):
    with Programm(binary, shots, "sort") as p:
        index_anlegen(binary, p)
        p.starten()
        hauptfenster(p)
        suchen(p, "*")
        warte(lambda: len(zeilen(p)) > 2, "Treffer")
        h = hauptfenster(p)
        klick(finde(h, "push button", "Sortieren"))
        ab = warte(lambda: finde(h, "radio button", "abst."), "das Sortiermenü")
        klick(ab)
        warte(lambda: ab.getState().contains(__import__("pyatspi").STATE_CHECKED), "abst. ist gewählt")
        if finde(h, "radio button", "abst.") is None:
            raise Fehler("das Sortiermenü hat sich geschlossen")
        eintrag = warte(lambda: finde(h, "list item", "nach Name"), "der Eintrag nach Name")
        klick(eintrag)
        time.sleep(0.5)
        p.bild("absteigend")
        namen = zeilen(p)
        if namen != sorted(namen, reverse=True):
            raise Fehler(f"nicht absteigend: {namen[:5]}")


def test_second_start_searches_from_the_search_cache(binary, shots):
    with Programm(binary, shots, "suchcache") as p:
        index_anlegen(binary, p, anzahl=12)
        cache = os.path.join(p.daten, "index", "Musik.suchcache")
        p.starten()
        suchen(p, "*")
        warte(lambda: len(zeilen(p)) == 12, "alle Treffer")
        # The first start loaded the index and left its search cache beside it.
        warte(lambda: os.path.exists(cache), "der Suchcache ist geschrieben")
        p.beenden()
        # The next start opens the index from the cache: the search answers the same, and the cache stays.
        vorher = os.path.getmtime(cache)
        p.starten()
        suchen(p, "*")
        warte(lambda: len(zeilen(p)) == 12, "alle Treffer aus dem Cache")
        p.bild("aus_dem_cache")
        if os.path.getmtime(cache) != vorher:
            raise Fehler("der Suchcache wurde beim zweiten Start neu geschrieben")
        # A cache that does not belong to the index any more is not used: the index is loaded and it is rewritten.
        with open(cache, "r+b") as f:
            f.seek(100)
            b = f.read(1)
            f.seek(100)
            f.write(bytes([b[0] ^ 0x20]))
        p.beenden()
        p.starten()
        suchen(p, "*")
        warte(lambda: len(zeilen(p)) == 12, "alle Treffer nach dem Laden")


def test_delete_goes_to_the_trash(binary, shots):
    with Programm(binary, shots, "loeschen") as p:
        index_anlegen(binary, p, anzahl=6)
        p.starten()
        suchen(p, "*")
        warte(lambda: len(zeilen(p)) > 2, "Treffer")
        h = hauptfenster(p)
        alert = klick_bis(finde(h, "push button", "Datei löschen"), lambda: p.fenster("alert", timeout=0.5),
                          "die Frage zum Löschen")
        p.bild("frage")
        frage = " ".join(texte(alert))
        if ".mp3" not in frage or "Papierkorb" not in frage:
            raise Fehler(f"die Frage nennt die Datei und den Papierkorb nicht: {frage!r}")
        # "Nein" is the default: Enter keeps the file.
        taste("Return")
        warte(lambda: p.kein_fenster("alert"), "die Frage schließt")
        muell = os.path.join(p.home, ".local", "share", "Trash", "files")
        if os.path.isdir(muell) and os.listdir(muell):
            raise Fehler("Enter hat gelöscht")
        klick(finde(h, "push button", "Datei löschen"))
        alert = p.fenster("alert")
        klick(finde(alert, "push button", "Ja"))
        warte(lambda: os.path.isdir(muell) and len(os.listdir(muell)) == 1, "die Datei liegt im Papierkorb")


def test_tag_editor_edit_and_ok(binary, shots):
    with Programm(binary, shots, "tageditor") as p:
        # A file with a cover (written by mutagen) beside plain ones.
        quelle = os.path.join(os.path.dirname(VORLAGE), "..", "tags", "v23_latin1.mp3")
        os.makedirs(p.musik, exist_ok=True)
        lied = os.path.join(p.musik, "Mit Cover.mp3")
        shutil.copyfile(quelle, lied)
        index_anlegen(binary, p, anzahl=2)
        p.starten()
        suchen(p, "aus")  # xdotool types ASCII reliably
        warte(lambda: len(zeilen(p)) >= 1, "der Treffer")
        h = hauptfenster(p)
        klick(finde(h, "push button", "Datei Info / TAG-Editor"))
        e = p.fenster("dialog", "Dateiinformationen / Tageditor")
        klick(warte(lambda: finde(e, "page tab", "Cover"), "der Reiter Cover"))
        p.bild("cover")
        klick(finde(e, "page tab", "Tag"))
        titel = warte(lambda: finde(e, "text", "Titel"), "das Feld Titel")
        klick(titel)
        taste("ctrl+a")
        tippen("Neu getippt")
        warte(lambda: p.fenster("dialog", "Dateiinformationen / Tageditor (geändert)", timeout=5), "(geändert)")
        p.bild("geaendert")
        klick(finde(e, "push button", "Ok"))
        warte(lambda: p.kein_fenster("dialog", start="Dateiinformationen"), "der Editor schließt")
        aus = subprocess.run([cli(binary), "--data", p.daten, "tags", lied], env=p.env, check=True,
                             capture_output=True, text=True).stdout
        if "Title: Neu getippt" not in aus:
            raise Fehler(f"nicht gespeichert: {aus}")
        warte(lambda: any("Neu getippt" in z for z in zeilen(p)), "der Treffer zeigt den neuen Titel")


def test_tag_editor_asks_for_further_names_and_shows_m4a_read_only(binary, shots):
    with Programm(binary, shots, "tageditor_namen") as p:
        # One file under two names in the music folder, and an M4A file (its tags are only shown).
        daten = os.path.join(os.path.dirname(VORLAGE), "..")
        os.makedirs(p.musik, exist_ok=True)
        lied = os.path.join(p.musik, "Erster Name.mp3")
        shutil.copyfile(os.path.join(daten, "tags", "plain.mp3"), lied)
        anderer = os.path.join(p.musik, "Zweiter Name.mp3")
        os.link(lied, anderer)
        m4a = os.path.join(p.musik, "Apfel.m4a")
        shutil.copyfile(os.path.join(daten, "tags_formats", "mutagen.m4a"), m4a)
        m4a_vorher = open(m4a, "rb").read()
        index_anlegen(binary, p, anzahl=0)
        p.starten()
        suchen(p, "*")
        warte(lambda: len(zeilen(p)) >= 3, "die drei Treffer")
        h = hauptfenster(p)

        def treffer(teil):
            tabelle = finde(h, "table", "Suchergebnis")
            return next(c for c in alle(tabelle, "table cell") if c.name and teil in c.name)
        klick(treffer("Zweiter"))
        klick(finde(h, "push button", "Datei Info / TAG-Editor"))
        e = p.fenster("dialog", "Dateiinformationen / Tageditor")
        titel = warte(lambda: finde(e, "text", "Titel"), "das Feld Titel")
        klick(titel)
        taste("ctrl+a")
        tippen("Unter allen Namen")
        klick(finde(e, "push button", "Ok"))
        p.bild("frage_weitere_namen")
        frage_beantworten(p, anderer + " hat weitere Namen (harte Verknüpfungen)", "Ja")
        warte(lambda: p.kein_fenster("dialog", start="Dateiinformationen"), "der Editor schließt")
        aus = subprocess.run([cli(binary), "--data", p.daten, "tags", lied], env=p.env, check=True,
                             capture_output=True, text=True).stdout
        if "Title: Unter allen Namen" not in aus or os.stat(lied).st_nlink != 2:
            raise Fehler(f"nicht unter beiden Namen gespeichert: {aus}")

        klick(treffer("Köln"))
        klick(finde(h, "push button", "Datei Info / TAG-Editor"))
        e = p.fenster("dialog", "Dateiinformationen / Tageditor")
        zeile = warte(lambda: finde(e, "label", "Nur lesen"), "die Zeile Nur lesen")
        if zeile.description != "Nur lesen: das Format kann diesen Tag nicht schreiben (M4A)":
            raise Fehler(f"die Zeile sagt nicht, warum: {zeile.description!r}")
        p.bild("m4a_nur_lesen")
        klick(finde(e, "push button", "Abbruch"))
        warte(lambda: p.kein_fenster("dialog", start="Dateiinformationen"), "der Editor schließt")
        if open(m4a, "rb").read() != m4a_vorher:
            raise Fehler("die M4A-Datei wurde verändert")


def playlisten_zeilen(pl):
    tabelle = finde(pl, "table", "Playliste")
    return [c.name.strip() for c in alle(tabelle, "table cell") if c.name and c.name.strip()]


def playliste_zeigen(p):
    """All hits listed and the playlist window shown; returns the main window and the playlist."""
    p.starten()
    suchen(p, "*")
    warte(lambda: len(zeilen(p)) > 2, "Treffer")
    h = hauptfenster(p)
    klick(finde(h, "push button", "Playliste zeigen"))
    return h, p.fenster("frame", "Playliste")


def treffer_in_playliste(p, h, pl, anzahl):
    """The first `anzahl` hits added with "#" while the playlist is shown."""
    tabelle = finde(h, "table", "Suchergebnis")
    for zelle in [c for c in alle(tabelle, "table cell") if c.name][:anzahl]:
        klick(zelle)
        taste("numbersign")
    warte(lambda: len(playlisten_zeilen(pl)) == anzahl, f"{anzahl} Einträge in der Playliste")


def test_playlist_from_hits_survives_a_restart(binary, shots):
    with Programm(binary, shots, "playliste") as p:
        index_anlegen(binary, p, anzahl=6)
        h, pl = playliste_zeigen(p)
        # Docked: right under the main window, as wide as it.
        hx, hy, hb, hh = h.queryComponent().getExtents(__import__("pyatspi").DESKTOP_COORDS)
        px, py, pb, ph = pl.queryComponent().getExtents(__import__("pyatspi").DESKTOP_COORDS)
        if py < hy + hh or py > hy + hh + 60 or abs(px - hx) > 20:
            raise Fehler(f"nicht angedockt: Hauptfenster {(hx, hy, hb, hh)}, Playliste {(px, py, pb, ph)}")
        treffer_in_playliste(p, h, pl, 3)
        eintraege = playlisten_zeilen(pl)
        # The second entry leaves with the tool button.
        klick(next(c for c in alle(finde(pl, "table", "Playliste"), "table cell")
                   if c.name and c.name.strip() == eintraege[1]))
        klick(finde(pl, "push button", "Datei aus Liste entfernen"))
        warte(lambda: playlisten_zeilen(pl) == [eintraege[0], eintraege[2]], "der zweite Eintrag ist entfernt")
        p.bild("playliste")
        p.beenden()
        with open(os.path.join(p.daten, "UserPlaylists", "Default.m3u"), encoding="utf-8", newline="") as f:
            gespeichert = f.read()
        if gespeichert.count("#EXTINF:0,") != 2 or not gespeichert.startswith("#EXTM3U\r\n"):
            raise Fehler(f"die Playliste ist nicht gespeichert: {gespeichert!r}")
        # The next start shows the window again with the same entries.
        p.starten()
        pl = p.fenster("frame", "Playliste")
        warte(lambda: playlisten_zeilen(pl) == [eintraege[0], eintraege[2]], "die Einträge nach dem Neustart")


def test_playlist_export_through_its_menu(binary, shots):
    with Programm(binary, shots, "export") as p:
        index_anlegen(binary, p, anzahl=4)
        h, pl = playliste_zeigen(p)
        treffer_in_playliste(p, h, pl, 2)
        # The file menu's entry opens the export window; the format and the name are chosen by hand.
        klick(finde(pl, "push button", "Playlistendateimenü"))
        time.sleep(0.5)
        taste("Up")  # from the end: "Playliste drucken", then "Playliste exportieren"
        taste("Up")
        taste("Return")
        d = p.fenster("dialog", "Playliste exportieren")
        klick(finde(d, "radio button", "M3U (UTF8) für Squeezebox andere Linux  Mediaplayer"))
        ziel = os.path.join(p.home, "export.m3u")
        # The name comes from the file chooser (Qt's own under this window manager): typed into its name field.
        klick(finde(d, "push button", "wählen"))
        time.sleep(1.5)
        taste("ctrl+a")
        tippen(ziel)
        taste("Return")
        feld = finde(d, "text", "Dateiname")
        warte(lambda: feld.queryText().getText(0, -1) == ziel, "der gewählte Dateiname")
        p.bild("exportfenster")
        klick(finde(d, "push button", "Start"))
        frage_beantworten(p, "Playliste exportiert", "OK")
        with open(ziel, encoding="utf-8-sig") as f:
            inhalt = f.read()
        zeilen_m3u = [z for z in inhalt.splitlines() if z and not z.startswith("#")]
        if len(zeilen_m3u) != 2 or not all(z.startswith(p.musik) for z in zeilen_m3u):
            raise Fehler(f"die Playliste ist nicht exportiert: {inhalt!r}")


def test_typing_an_index_name_asks_once(binary, shots):
    with Programm(binary, shots, "name") as p:
        index_anlegen(binary, p, name="Riesig", anzahl=4)
        p.starten()
        h = hauptfenster(p)
        klick(finde(h, "push button", "Index"))
        verwaltung = p.fenster("dialog", "Indexverwaltung")
        klick(finde(verwaltung, "push button", "Neu erstellen"))
        erstellen = p.fenster("dialog", "Erstellen/Aktualisieren eines Index")
        klick(finde(erstellen, "combo box"))
        taste("ctrl+a")
        # Typing on past an existing name: no question in the middle of a word.
        tippen("Riesig Zwei", verzoegerung_ms=120)
        time.sleep(1.5)
        if p.fenster_anzahl("alert") != 0:
            raise Fehler("mitten im Tippen gefragt")
        # The existing name, then a pause: exactly one question.
        taste("ctrl+a")
        tippen("Riesig", verzoegerung_ms=20)
        p.fenster("alert")
        time.sleep(1.0)
        if p.fenster_anzahl("alert") != 1:
            raise Fehler(f"{p.fenster_anzahl('alert')} Fragen gleichzeitig")
        p.bild("eine_frage")
        frage_beantworten(p, "Wollen Sie den Index", "Nein")


def test_album_explorer_docked_shows_an_album(binary, shots):
    from e2e import mitte, xdotool
    with Programm(binary, shots, "alben") as p:
        index_anlegen(binary, p, anzahl=9)
        # Albums by their folders (the files have no tags); the explorer closed at the start.
        with open(os.path.join(p.daten, "Klangkiste.INI"), "a") as f:
            f.write("Suchalbum=v\r\nALBENEXPLORER=0\r\n")
        p.starten()
        h = gestartet(p)
        if p.fenster_anzahl("frame") != 1:
            raise Fehler("der Albenexplorer ist beim Start offen")
        klick(finde(h, "push button", "Albenexplorer zeigen"))
        ex = p.fenster("frame", "Albenexplorer")
        # Docked: at the right edge of the main window, same top and height.
        hx, hy, hb, hh = h.queryComponent().getExtents(__import__("pyatspi").DESKTOP_COORDS)
        ax, ay, ab, ah = ex.queryComponent().getExtents(__import__("pyatspi").DESKTOP_COORDS)
        if ax < hx + hb - 5 or ax > hx + hb + 40 or abs(ay - hy) > 40 or abs(ah - hh) > 10:
            raise Fehler(f"nicht angedockt: Hauptfenster {(hx, hy, hb, hh)}, Albenexplorer {(ax, ay, ab, ah)}")
        klick(finde(ex, "push button", "Alle Alben"))
        liste = finde(ex, "table", "Alben")
        def alben():
            return [c.name for c in alle(liste, "table cell") if c.name]
        warte(lambda: alben() == ["Album 00", "3", "Album 01", "3", "Album 02", "3"], "drei Alben mit je drei Titeln")
        p.bild("alle_alben")
        zelle = next(c for c in alle(liste, "table cell") if c.name == "Album 01")
        x, y = mitte(zelle)
        xdotool("mousemove", x, y, "click", "--repeat", "2", "--delay", "80", "1")
        def titel():
            return sorted(n.strip() for n in zeilen(p) if n.strip().startswith("Titel"))
        warte(lambda: titel() == ["Titel 00001", "Titel 00004", "Titel 00007"], "die Titel von Album 01")
        p.bild("album_gezeigt")
        # "Stöbern": the covers full-screen. Enter lists the centre album's tracks, a move closes the list and glides
        # to a neighbour, Escape leaves the flow.
        klick(finde(ex, "push button", "Stöbern"))
        flow = p.fenster("dialog", "Albenauswahl")
        time.sleep(1)

        def spuren():
            return sorted((i.name or "").strip() for i in alle(finde(flow, "list", "Titel des Albums"), "list item"))
        taste("Return")
        warte(lambda: spuren() == ["Titel 00001", "Titel 00004", "Titel 00007"], "die Titel in der Liste")
        p.bild("albenflow_titel")
        taste("Right")
        time.sleep(0.6)
        taste("Return")
        warte(lambda: len(spuren()) == 3 and "Titel 00001" not in spuren(), "die Titel des Nachbaralbums")
        p.bild("albenflow_nachbar")
        taste("Escape")
        warte(lambda: p.kein_fenster("dialog", "Albenauswahl"), "der Albenflow schließt")


if __name__ == "__main__":
    main([test_build_pause_resume_abort, test_build_with_log_closes_with_schliessen, test_tag_editor_edit_and_ok,
          test_tag_editor_asks_for_further_names_and_shows_m4a_read_only,
          test_sort_descending_with_the_mouse, test_second_start_searches_from_the_search_cache,
          test_delete_goes_to_the_trash, test_typing_an_index_name_asks_once,
          test_playlist_from_hits_survives_a_restart, test_playlist_export_through_its_menu,
          test_album_explorer_docked_shows_an_album])
