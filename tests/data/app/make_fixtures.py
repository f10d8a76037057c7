#!/usr/bin/env python3
"""Writes the settings file fixture as the Windows program leaves it: Windows-1252, CR LF, keys in the order the
program first writes them, a window placement section before KONFIG. Run from this folder."""

keys = [
    ("INSTDATUM", "45358"),
    ("PROGVERS", "1.00"),
    ("STYLENAME", "Carbon"),
    ("userid", "KXABYQWERTPLMNBVCXYUIOPAS"),
    ("UCOUNT", "17"),
    ("debugstart", "1"),
    ("sortaufsteigend", "0"),
    ("ALBENEXPLORER", "0"),
    ("USERPLAYLISTE", "1"),
    ("userplaylistemode", "1"),
    ("userplaylistesavepos", "3"),
    ("indexausnetzwerk", r"\\nas\Musik\Index für alle"),
    ("indexausnetzwerkladen", "1"),
    ("DOPPELKLICKMP3STARTEN", "0"),
    ("SUCHEEINGABELOESCHEN", "1"),
    ("Suchalbum", "v"),
    ("Suchverfahren", "n"),
    ("Suchquelle", "w"),
    ("Suchenach", "l"),
    ("SUCHEINALLENLISTEN", "1"),
    ("Zusatzinfosladen", "0"),
    ("AlsEigeneSpalte", "2"),
    ("Spaltenposition", "321"),
    ("stroredabfragepos", "4"),
    ("zinfauswahl", "12HFAB"),
    ("zinfbreiten", "80;60;45;120"),
    ("Log", "1"),
    ("Logdatei", r"C:\Users\Jürgen\AppData\Roaming\Klangkiste\Klangkiste.log"),
    ("MP3PLAYER", r"C:\Program Files (x86)\Winamp\Winamp.EXE"),
    ("STANDARDPLAYER", "0"),
    ("VIDEOPLAYER", r"C:\Program Files (x86)\VideoLAN\VLC\vlc.exe"),
    ("VIDEOPLAYERGETRENNT", "1"),
    ("MP3PLAYERPARAMETERADD", "/ADD"),
    ("MP3PLAYERPARAMETERADDSPACE", "1"),
    ("wartezeit_add", "250"),
    ("AKTUELL", "Hörbücher & Märchen"),
    ("DOWNLOADDIR", r"C:\Users\Jürgen\AppData\Roaming\Klangkiste\download"),
    ("MP3PLAYERPRE", r"C:\Program Files (x86)\Winamp_Pre\Winamp.EXE"),
    ("FASTCOPY_Ziel", "E:\\"),
    ("FASTCOPY_aktiv", "1"),
    ("ausMP3Indexloeschenfrage", "0"),
    ("listefettdrucken", "1"),
    ("listegrossdrucken", "1"),
    ("dpiscaling", "0"),
    ("indexmemmode", "5"),
    ("cuedateienlesen", "0"),
    ("zusaetzlicheaudiodateien", ".MKA,.OPUS,"),
    ("zusaetzlichevideodateien", ".M2TS,"),
    ("sitext_vorn", "Jetzt läuft:"),
    ("sitext_hinten", "«Radio Süd» – 5 €"),
    ("streaminfdatei", r"C:\Stream\titel.txt"),
    ("streaminfdateiaktiv", "1"),
    ("STARTTRAY", "0"),
    ("Bildeditor", r"C:\Windows\system32\mspaint.exe"),
    ("coveroptdatei", "folder.jpg"),
]
begriffe = {1: "Grönemeyer", 2: "Die Ärzte", 3: "Straße", 50: "Ende"}
alben = {1: "Weiße Rose", 7: "Überall"}
for i in range(1, 51):
    keys.append((f"suchbegriff{i}", begriffe.get(i, "")))
for i in range(1, 51):
    keys.append((f"suchbegriff_alb{i}", alben.get(i, "")))

lines = ["[FORM_Tmainform]", "Left=120", "Top=80", "Width=1024", "Height=700", "WindowState=0", "[KONFIG]"]
lines += [f"{k}={v}" for k, v in keys]
with open("Klangkiste_windows.INI", "wb") as f:
    f.write(("\r\n".join(lines) + "\r\n").encode("cp1252"))
