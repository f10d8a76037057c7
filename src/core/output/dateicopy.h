// Copying and moving hits of the search result into a folder, with the index following moved files, and the fast
// copy of the current hit into a preset folder (Ctrl+K). The window (`TDateicopy`, always on top) is a front end
// over the state and handlers here; progress and every file go to a status window that the user closes to stop.
//
// A run handles each file once, however many rows name it (the tracks of a CUE sheet and the sheet itself, one
// file under two paths): later rows of a moved file only get their index entry pointed at the new place. Moves on
// one file system are renames; across file systems a file is copied, and once a batch of copies is on disk (one
// syncfs), each source is deleted if it is still as it was read. No file is ever overwritten.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "index/progress.h"
#include "platform/files.h"
#include "player/player.h"
#include "ui/dialogs.h"

namespace kk::app {
struct Konfig;
}
namespace kk::search {
class TErgebnisliste;
}

namespace kk::output {

// The window `TDateicopy`.
inline constexpr const char *text_dateicopy_caption = "Dateie(en) kopieren / verschieben ";
inline constexpr const char *text_rbnuraktuelles = "nur aktuelle Datei";
inline constexpr const char *text_rballemarkierten = "alle markierten Dateien";
inline constexpr const char *text_rballeangezeigten = "alle angezeigen Dateien";
inline constexpr const char *text_label1 = "Momentan sind xx Dateien ausgewählt.";
inline constexpr const char *text_eine_datei = "Eine Datei ausgewählt.";
inline constexpr const char *text_n_dateien = "Es sind %d Dateie(n) ausgewählt.";
inline constexpr const char *text_zielverzeichnis = "Zielverzeichnis:";
inline constexpr const char *text_btnverz = "Verzeichnis wählen";
inline constexpr const char *text_rbkopieren = "Kopieren";
inline constexpr const char *text_rbverschieben = "Verschieben";
inline constexpr const char *text_cbchangeindex = "Index anpassen";
inline constexpr const char *text_btnstarten = "Starten";
inline constexpr const char *text_frage_verschieben = "Wollen Sie die Datei(en) verschieben?";
inline constexpr const char *text_frage_kopieren = "Wollen Sie die Datei(en) kopieren?";
inline constexpr const char *text_zu_wenig_platz = "Im Zielverzeichnis ist nicht genug Platz frei, trotzdem starten?";
inline constexpr const char *text_ziel_fehlt = "Das angegebene Zielverzeichnis existiert nicht!";
// Moving with "Index anpassen" while another program holds the index: the files would move and their rows could
// not follow.
inline constexpr const char *text_index_lesemodus =
    "Der Index ist im Lesemodus geöffnet: Dateien können nicht mit \"Index anpassen\" verschoben werden!";

// The main window's menu entries and tool buttons.
inline constexpr const char *text_menue_kopieren = "Datei(en) kopieren/verschieben";
inline constexpr const char *text_tb_kopieren = "Datei kopieren/verschieben";
inline constexpr const char *text_menue_schnellkopie = "Schnellkopierfunktion (auf vorkonfiguriertes Ziel)";

// The status window's lines.
inline constexpr const char *text_log_kopf = "Dateien Kopieren/Verschieben";
inline constexpr const char *text_log_abgebrochen = "*** Vorgang abgebrochen";
inline constexpr const char *text_log_beendet = "*** Kopiervorgang beendet";
inline constexpr const char *text_log_schon_da = "Datei befindet sich schon im Zielordner:";
inline constexpr const char *text_log_kopierfehler = "Fehler beim Kopieren der Datei:";
inline constexpr const char *text_log_loeschfehler = "Fehler beim Löschen der Datei:";
inline constexpr const char *text_log_index_nicht_angepasst = "Index nicht angepasst:";
inline constexpr const char *text_grund_veraendert = "Die Datei wurde während des Verschiebens verändert.";
// A file of a web index whose download has only been started now.
inline constexpr const char *text_log_nicht_bereit = "Datei ist noch nicht heruntergeladen (Download gestartet):";
// The file being copied when the run was stopped.
inline constexpr const char *text_log_nicht_fertig = "Nicht kopiert (Vorgang abgebrochen):";
// The end line's counts: "*** Kopiervorgang beendet: 6 Datei(en) kopiert, 27 nicht kopiert".
std::string beendet_text(bool verschieben, std::int64_t uebertragen, std::int64_t nicht_uebertragen);
// What the window shows at the end when files did not arrive.
std::string nicht_uebertragen_text(bool verschieben, std::int64_t nicht_uebertragen);
// Its pause button while files are copied.
inline constexpr const char *text_pause = "Pause      ";
inline constexpr const char *text_weiter = "Weiter     ";

// The fast copy.
inline constexpr const char *text_schnell_inaktiv =
    "Schnellkopierfunktion ist nicht aktiv, bitte sehen Sie in der Konfiguration nach!";
inline constexpr const char *text_schnell_keine_suche =
    "Schnellkopierfunktion:\n\rSie müssen zuerst über die Suchfunktion Mediendateien suchen bevor Sie diese kopieren "
    "können!";
inline constexpr const char *text_schnell_ziel_fehlt =
    "Schnellkopierfunktion:\n\rDas angegebene Zielverzeichnis existiert nicht!";
inline constexpr const char *text_schnell_fehler = "Fehler beim kopieren der Datei nach %s";

// The number the action log gives the stop of the additional-information thread on opening the window.
inline constexpr int thread_anlass_kopieren = 5;

// The status window of a run: its log and bar, whether the user has closed it (which stops the run) and, while
// files are copied, its pause button.
class Kopierfenster {
public:
    virtual ~Kopierfenster() = default;
    virtual ui::StatusLog &log() = 0;
    virtual void zeigen() = 0;
    virtual bool offen() const = 0;
    // The pause button is offered while the run copies; while it is pressed the run waits.
    virtual void pause_anbieten(bool an) { (void)an; }
    virtual bool pausiert() const { return false; }
    // Bytes done of the file being copied.
    virtual void dateifortschritt(std::uint64_t kopiert, std::uint64_t gesamt) {
        (void)kopiert;
        (void)gesamt;
    }
};

// The logic of that window for a front end: a `TStatusdlg`, visibility, and the pause button's text and state.
class TKopierstatus final : public Kopierfenster {
public:
    ui::StatusLog &log() override { return dlg; }
    void zeigen() override;
    bool offen() const override { return sichtbar; }
    void pause_anbieten(bool an) override;
    bool pausiert() const override { return pausiert_; }
    void dateifortschritt(std::uint64_t kopiert, std::uint64_t gesamt) override;

    // The pause button and closing the window.
    void pauseClick();
    void schliessen();

    indexing::TStatusdlg dlg;
    bool sichtbar = false;
    bool pause_sichtbar = false;
    std::string pause_text = text_pause;
    std::uint64_t datei_kopiert = 0, datei_gesamt = 0;
    std::function<void()> on_change;

private:
    void geaendert() {
        if (on_change)
            on_change();
    }
    bool pausiert_ = false;
};

enum class Kopierauswahl { NurAktuelle, AlleMarkierten, AlleAngezeigten };

// What a run did.
struct Kopierbilanz {
    std::int64_t uebertragen = 0;     // files that arrived (and, moved, left their place)
    std::int64_t fehler = 0;          // files that failed
    std::int64_t schon_da = 0;        // files that were in the target folder already
    std::int64_t index_angepasst = 0; // rows pointed at the new place
    std::int64_t index_nicht_angepasst = 0;
    std::int64_t nicht_bereit = 0; // web-index files whose download was only started
    std::int64_t nicht_fertig = 0; // the file being copied when the run was stopped
    bool abgebrochen = false;
    // Every file that was taken up and did not arrive; each is named with its reason in the log.
    std::int64_t nicht_uebertragen() const { return fehler + schon_da + nicht_bereit + nicht_fertig; }
};

class TDateicopy {
public:
    TDateicopy(search::TErgebnisliste &liste, const app::Konfig &konfig, ui::Dialogs &dialogs, ui::EventPump &pumpe);

    // --- Set by the owner ---
    // Stops the additional-information thread (its log line "Thread 01:5 stoppen").
    std::function<void()> thread_stoppen;
    // Closes the window once the run starts.
    std::function<void()> schliessen;
    player::Shell shell = player::standard_shell();
    // Free bytes in a folder (tests put a full disk here).
    std::function<std::optional<std::uint64_t>(const std::string &ordner)> freier_platz = platform::free_space;
    // Test aid: called just before a moved file's source is deleted (where a killed process would stop).
    std::function<void(const std::string &quelle)> vor_quelle_loeschen_fuer_tests;

    // --- The window's state ---
    Kopierauswahl auswahl = Kopierauswahl::NurAktuelle;
    bool verschieben = false;
    bool index_anpassen = false;
    bool index_anpassen_aktiv = false; // cbChangeIndex enabled
    std::string verzeichnis;           // edt_Verzeichnis
    std::string label = text_label1;

    // The menu entry: false (after the no-result information) without a hit; otherwise the thread is stopped and
    // the window set back to "Kopieren", "nur aktuelle Datei", "Index anpassen" off. The window is then shown.
    bool oeffnen();
    // The radio buttons.
    void auswahl_setzen(Kopierauswahl a);
    void verschieben_setzen(bool v);
    // "Verzeichnis wählen".
    void verzeichnis_waehlen();
    // "Starten": asks, then runs. nullopt when nothing ran (No, no folder, not enough space declined).
    std::optional<Kopierbilanz> starten(Kopierfenster &fenster);
    // The run itself (without the question).
    std::optional<Kopierbilanz> kopierenstarten(Kopierfenster &fenster);

    // Copies or moves one file, the status written to `log`; true when the file arrived and, moved, its source is
    // gone. A move across file systems waits for its own sync.
    bool dateiuebertragen(std::string quelle, const std::string &ziel, bool verschieben_, const std::string &indexname,
                          ui::StatusLog &log);
    // Points the index row of result row `zeile` at `pfad` (stored as the row's adaptation reads it back); false
    // and "Index nicht angepasst:" in `log` when no stored form reads back as `pfad`.
    bool indexpfadsetzen(std::int64_t zeile, const std::string &pfad, ui::StatusLog *log = nullptr);

private:
    // One file of a run, however many rows name it.
    struct Vorgang {
        enum class Stand { Fertig, Ausstehend, Fehler };
        std::string quelle, ziel;
        Stand stand = Stand::Fehler;
        bool verschoben = false;
        platform::FileIdentity quelle_id, ziel_id;
        std::uint64_t bytes = 0;
        std::vector<std::int64_t> zeilen;  // rows whose index entry follows once the move is done
        std::vector<std::int64_t> gefolgt; // rows pointed at the target before the source goes
    };
    struct Lauf;

    std::vector<std::int64_t> gewaehlte_zeilen();
    bool platz_pruefen(const std::string &ordner, const std::vector<std::int64_t> &zeilen);
    void zeile_uebertragen(Lauf &lauf, std::int64_t zeile);
    // Transfers file `vorgang` of the run, not seen before; it gets the outcome.
    void uebertragen(Lauf &lauf, std::size_t vorgang);
    // Finishes the moves across file systems that wait for their sync.
    void ausstehende_abschliessen(Lauf &lauf);
    // True when the row now points at the file's new place.
    bool index_folgen(Lauf &lauf, const Vorgang &vorgang, std::int64_t zeile);
    bool fortschritt(Lauf &lauf, std::uint64_t kopiert, std::uint64_t gesamt);
    void warten_solange_pausiert(Kopierfenster &fenster);
    static void fehler_melden(ui::StatusLog &log, const char *text, const std::string &quelle,
                              const std::string &grund);

    search::TErgebnisliste &liste_;
    const app::Konfig &konfig_;
    ui::Dialogs &dialogs_;
    ui::EventPump &pumpe_;
};

// The fast copy (Ctrl+K): the current hit into "FASTCOPY_Ziel", never over an existing file, with the list's
// please-wait panel shown; every outcome but success is told as a message. `pumpe` keeps the window alive while a
// large file is copied.
bool schnellkopieren(search::TErgebnisliste &liste, const app::Konfig &konfig, ui::EventPump *pumpe = nullptr,
                     const player::Shell &shell = player::standard_shell());

} // namespace kk::output
