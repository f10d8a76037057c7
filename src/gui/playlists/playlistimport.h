// "Playliste importieren": replaces the user playlist by the media files a list of other software names. The tab
// "Universal (Ansi)" reads any text list line by line (whole lines, a cut between two markers, or columns), the tab
// "Universal (UTF8)" reads playlists in UTF-8 with path rewriting. The reading is kk::playlists::import_ansi and
// import_utf8; they read the whole list first, so a list that cannot be read leaves the playlist as it was.
//
// Zeilenleserfelder are the line-reading controls this window shares with the marking import.
#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/app/formhook.h"
#include "playlists/liste_import.h"
#include "session/session.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace kk::gui {

// How a value is taken out of a list line, as controls: whole lines with an optional cut, or columns.
class Zeilenleserfelder : public QWidget {
    Q_OBJECT
public:
    // `praefix` names the cut's edits ("c2_" gives c2_ausschnitt_von); `zweite_spalte` adds the second column.
    Zeilenleserfelder(const char *praefix, bool zweite_spalte, QWidget *parent = nullptr);

    kk::playlists::Zeilenleser leser() const;
    void setLeser(const kk::playlists::Zeilenleser &z);

private:
    void freigeben();

    QRadioButton *c2_Zeile_;
    QCheckBox *c2_zeileausschnitt_;
    QLineEdit *von_;
    QLineEdit *bis_;
    QRadioButton *c2_spalten_;
    QComboBox *c2_trenner_;
    QLineEdit *c2_tz_;
    QSpinBox *c2_spalte1_;
    QSpinBox *c2_spalte2_ = nullptr;
    std::vector<QWidget *> ausschnitt_, spalten_;
};

class Tuserplaylistenimport : public QDialog, public TFormHook {
    Q_OBJECT
public:
    Tuserplaylistenimport(kk::session::Session &session, QWidget *parent = nullptr);

    // Both start buttons enabled and captioned "Einlesen", the first tab in front; shown modally.
    void anzeigen();

    std::string dateiname() const;
    // Sets the list file; a known extension sets the line reading of its kind.
    void setDateiname(const std::string &name);

    kk::playlists::Zeilenleser leser() const;
    void setLeser(const kk::playlists::Zeilenleser &z);
    kk::playlists::Utf8Importoptionen utf8optionen() const;
    void setUtf8optionen(const kk::playlists::Utf8Importoptionen &o);

    // The start buttons of the two tabs.
    void start_ansi();
    void start_utf8();

    // The open dialog behind "wählen"; replaced in tests. The chosen file, nothing when cancelled.
    std::function<std::optional<std::string>()> datei_waehlen;

private:
    void dateiwaehlen();
    void preset(kk::playlists::Preset p);
    void squeezebox();
    // Reads with `lesen` and, once the list proved readable, replaces the playlist by its files.
    void einlesen(QPushButton *knopf,
                  const std::function<std::optional<std::vector<std::string>>(std::string &fehler)> &lesen);
    void beschriften(QPushButton *knopf, const std::string &text);

    kk::session::Session &s_;
    bool laeuft_ = false;
    QLineEdit *Dateiname_;
    QPushButton *dateiwaehlen_;
    QTabWidget *tabs_;
    Zeilenleserfelder *felder_;
    QPushButton *b_startANSI_;
    QCheckBox *c1_Replace_;
    QLineEdit *c1_replacefrom_;
    QLineEdit *c1_replaceto_;
    QCheckBox *c1_ConvertLinux_;
    QPushButton *b_startUTF8_;
};

// The caption of the CSV preset buttons: the kind and an example line.
QString csv_presettext();

} // namespace kk::gui
