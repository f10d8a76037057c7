// "Playliste importieren": replaces the user playlist by the media files a list of other software names. The tab
// "Universal (Ansi)" reads any text list line by line (whole lines, a cut between two markers, or columns), the tab
// "Universal (UTF8)" reads playlists in UTF-8 with path rewriting. The reading is kk::playlists::import_ansi and
// import_utf8; they read the whole list first, so a list that cannot be read leaves the playlist as it was.
//
// Zeilenleserfelder and Tlistendateifenster are the line-reading controls and the window base this window shares
// with the marking import.
#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "gui/app/formhook.h"
#include "playlists/liste_import.h"
#include "session/session.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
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

// The base of the windows that read a list file line by line (this one and the marking import): the file row with
// "wählen", the line-reading controls and the preset buttons. A file chosen or set applies the preset of its kind.
class Tlistendateifenster : public QDialog, public TFormHook {
    Q_OBJECT
public:
    std::string dateiname() const;
    // Sets the list file; a known extension applies its preset.
    void setDateiname(const std::string &name);

    kk::playlists::Zeilenleser leser() const;
    void setLeser(const kk::playlists::Zeilenleser &z);

    // The open dialog behind "wählen"; replaced in tests. The chosen file, nothing when cancelled.
    std::function<std::optional<std::string>()> datei_waehlen;

protected:
    explicit Tlistendateifenster(QWidget *parent);

    // The group "Voreinstellungen:" with a button for each of `presets`, in this order, two to a row.
    QGroupBox *presetknoepfe(std::initializer_list<kk::playlists::Preset> presets, QWidget *parent);
    // What a preset button and a known extension do.
    virtual void preset(kk::playlists::Preset p) = 0;

    // The row "Dateiname:", for the window to place.
    QHBoxLayout *dateizeile_;
    // Made by the window, inside the part of it where they belong.
    Zeilenleserfelder *felder_ = nullptr;

private:
    QLineEdit *Dateiname_;
};

class Tuserplaylistenimport : public Tlistendateifenster {
    Q_OBJECT
public:
    Tuserplaylistenimport(kk::session::Session &session, QWidget *parent = nullptr);

    // Both start buttons enabled and captioned "Einlesen", the first tab in front; shown modally.
    void anzeigen();

    kk::playlists::Utf8Importoptionen utf8optionen() const;
    void setUtf8optionen(const kk::playlists::Utf8Importoptionen &o);

    // The start buttons of the two tabs.
    void start_ansi();
    void start_utf8();

private:
    // Sets the line reading of the preset's kind.
    void preset(kk::playlists::Preset p) override;
    void squeezebox();
    // Reads with `lesen` and, once the list proved readable, replaces the playlist by its files.
    void einlesen(QPushButton *knopf,
                  const std::function<std::optional<std::vector<std::string>>(std::string &fehler)> &lesen);
    void beschriften(QPushButton *knopf, const std::string &text);

    kk::session::Session &s_;
    bool laeuft_ = false;
    QTabWidget *tabs_;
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
