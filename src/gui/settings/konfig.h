// The settings window "Konfiguration": every setting on its page, filled from the settings record when it opens
// and stored with "Konfig speichern" (the checks and the file are core: app/konfig_fenster). Besides, the column
// chooser of the additional information, the style list with its preview, and buttons that open folders.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/konfig_fenster.h"
#include "gui/app/formhook.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QComboBox;

namespace kk::session {
class Session;
}

namespace kk::gui {

class TVclStylesPreview;

class Tfrmkonfig final : public QDialog, public TFormHook {
    Q_OBJECT
public:
    explicit Tfrmkonfig(kk::session::Session &session, QWidget *parent = nullptr);
    ~Tfrmkonfig() override;

    // Fills every control from the settings (first page active) and shows the window modally.
    void anzeigen();
    // Everything `anzeigen` does before the window opens.
    void fuellen();
    // "Konfig speichern"; true when the settings were stored and the window closed.
    bool speichern();
    // "Standard wiederherstellen".
    void wiederherstellen();

    // The controls as a record, and back.
    app::KonfigFormular formular() const;
    void formular_zeigen(const app::KonfigFormular &f);

    // --- Hooks (each has a working default) ---
    // A file chooser: open (false) or save (true); nullopt when cancelled.
    std::function<std::optional<std::string>(const std::string &titel, const std::string &start,
                                             const std::string &filter, bool speichern)>
        datei_waehlen;
    // Opens a folder in the file manager.
    std::function<void(const std::string &ordner)> ordner_oeffnen;
    std::function<void()> hilfe;
    std::function<void()> suchhistorie_loeschen;
    // After storing: the main window's index selection shows the list anew.
    std::function<void()> indexwahl_aktualisieren;
    // After the defaults were restored: the program ends without saving anything.
    std::function<void()> programm_beenden;
    // "Trace" on the remote-control page, after storing: shows the trace window.
    std::function<void()> trace_oeffnen;
    // The per-user start values and the program file they are kept for; the language in effect this run.
    std::string startwerte;
    std::string programmdatei;
    std::string sprache_wirksam = "DE";

    QTabWidget *seiten() const { return seiten_; }
    TVclStylesPreview *vorschau() const { return vorschau_; }
    app::Spaltenwahl &spaltenwahl() { return *spalten_; }

protected:
    void done(int r) override;
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    QWidget *seite_start();
    QWidget *seite_allgemein();
    QWidget *seite_suche();
    QWidget *seite_design();
    QWidget *seite_player();
    QWidget *seite_preplayer();
    QWidget *seite_web();
    QWidget *seite_dateitypen();
    QWidget *seite_streaminfo();
    QWidget *seite_api();
    void spalten_zeigen();
    void stil_waehlen(const QString &name);
    std::string sprache_gespeichert() const;
    void mindestaufloesung();
    void datei_knopf(QLineEdit *ziel, const QString &titel, const QString &filter, bool speichern);
    void ordner_knopf(QLineEdit *ziel);

    kk::session::Session &s_;
    std::unique_ptr<app::Spaltenwahl> spalten_;
    bool beenden_ = false;
    QTabWidget *seiten_ = nullptr;
    TVclStylesPreview *vorschau_ = nullptr;

    // "Start"
    QComboBox *cbLang_ = nullptr;
    QCheckBox *starttray_ = nullptr;
    QLineEdit *e_userid_ = nullptr;
    QLabel *startinfo_r_ = nullptr;
    QLabel *startinfo_w_ = nullptr;
    QCheckBox *c_indexausnetzwerk_ = nullptr;
    QLineEdit *e_indexausnetzwerk_ = nullptr;
    QCheckBox *c_debugmodus_ = nullptr;
    QLabel *labelspezialinf_ = nullptr;
    // "Allgemein"
    QCheckBox *logJN_ = nullptr;
    QLineEdit *logdateiname_ = nullptr;
    QCheckBox *fastcopyakt_ = nullptr;
    QLineEdit *fastcopyzieleingabe_ = nullptr;
    QCheckBox *ausMP3Indexloeschenfrage_ = nullptr;
    QCheckBox *c_index_wenigspeicher_ = nullptr;
    QRadioButton *c_coveroptAuto_ = nullptr;
    QRadioButton *c_coveroptFilter_ = nullptr;
    QLineEdit *e_coveroptdatei_ = nullptr;
    // "Sucheinstellungen"
    QCheckBox *eingabeloeschen_ = nullptr;
    QCheckBox *zusatzinfosladen_ = nullptr;
    QRadioButton *rgSpalten_[3] = {};
    QTreeWidget *zverfuegbar_ = nullptr;
    QTreeWidget *zauswahl_ = nullptr;
    QRadioButton *doppelklick_hinzufuegen_ = nullptr;
    QRadioButton *doppelklick_starten_ = nullptr;
    // "Design"
    QListWidget *stilliste_ = nullptr;
    QLabel *lbSelStyle_ = nullptr;
    QCheckBox *listefett_ = nullptr;
    QCheckBox *listegross_ = nullptr;
    QCheckBox *dpiscaling_ = nullptr;
    // "Player"
    QRadioButton *windows_standard_ = nullptr;
    QRadioButton *angegebenes_programm_ = nullptr;
    QLineEdit *mp3player_ = nullptr;
    QLineEdit *parameteradd_ = nullptr;
    QCheckBox *paramaddspace_ = nullptr;
    QLineEdit *wartezeit_ = nullptr;
    QCheckBox *c_videosgetrennt_ = nullptr;
    QLineEdit *videoplayer_ = nullptr;
    // "Pre-Player"
    QLineEdit *mp3playerpre_ = nullptr;
    // "Web-Index"
    QLineEdit *downloadpfad_ = nullptr;
    // "Dateitypen"
    QLineEdit *audiotypenliste_ = nullptr;
    QLineEdit *videotypenliste_ = nullptr;
    QLineEdit *audiotypeneingabe_ = nullptr;
    QLineEdit *videotypeneingabe_ = nullptr;
    QCheckBox *c_cue_ = nullptr;
    // "Streaminfo"
    QLineEdit *sitext_vorn_ = nullptr;
    QLineEdit *sitext_hinten_ = nullptr;
    QLineEdit *streaminfdatei_ = nullptr;
    QCheckBox *streaminfdateiaktiv_ = nullptr;
};

} // namespace kk::gui
