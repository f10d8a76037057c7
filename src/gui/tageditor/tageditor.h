// "Mediendatei-Info / TAG-Editor": one media file's tags, covers, rating and groups, stream and file facts. The
// window draws the fields of kk::tags::Tageditor and forwards its buttons; all rules live there.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

#include "session/session.h"
#include "session/tag_walk.h"
#include "tags/tageditor.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QFormLayout;
class QHBoxLayout;
class QTimer;
class QWidget;

namespace kk::gui {

class TTageditor : public QDialog, public kk::session::TageditorFenster {
    Q_OBJECT
public:
    TTageditor(kk::session::Session &session, QWidget *parent = nullptr);
    ~TTageditor() override;

    // Shows the file modally (manual mode) or applies the record's rating and groups without showing anything
    // (the automatic modes). The result is the editor's: something changed.
    bool anzeigen(const std::string &pfad, kk::tags::RTagEditExt &ext, const kk::tags::gruppenarray &gruppen) override;
    // Plain file information for one file, without a record (remote control, the playlist).
    bool anzeigen(const std::string &pfad);

    kk::tags::Tageditor &logik() { return e_; }
    // Where "DE"/"EN" are kept: a file in the user's configuration folder of the program.
    static std::string sprachdatei();
    // The picture file and its type for "hinzufügen" (tests replace the dialogs).
    std::function<std::optional<std::pair<std::string, std::uint8_t>>()> cover_waehlen;
    std::function<std::optional<std::string>(const std::string &vorschlag)> export_ziel;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool oeffnen(const std::string &pfad, kk::tags::RTagEditExt *ext, const kk::tags::gruppenarray &gruppen);
    void bauen();
    QWidget *tag_seite();
    QWidget *v1_seite();
    QHBoxLayout *tagknoepfe(QWidget *w, bool v1);
    QWidget *cover_seite();
    QWidget *rechte_seite();
    void zeigen();      // editor -> widgets
    void uebernehmen(); // widgets -> editor
    void geaendert();   // an edit by the user
    void titel_setzen();
    void covers_zeigen(int wahl);
    void fakten_zeigen();
    void gruppen_zeigen();
    void schliessen_mit(kk::tags::Rtageditextoutaktion aktion);
    void beschaeftigt(const std::string &text);
    void mehr();
    void abspielen();
    void sprache(const QString &kuerzel);

    kk::session::Session &s_;
    kk::tags::Tageditor e_;
    bool fuellen_ = false;
    bool ergebnis_ = false;

    QLabel *dateiname_ = nullptr;
    QString dateiname_text_;
    QTimer *lauftext_ = nullptr;
    QTabWidget *tabs_ = nullptr;
    QWidget *seite_tag_ = nullptr, *seite_weitere_ = nullptr, *seite_cover_ = nullptr, *seite_v1_ = nullptr;
    // The advanced tag.
    QLabel *art_ = nullptr;
    QLineEdit *track_ = nullptr, *titel_ = nullptr, *artist_ = nullptr, *album_ = nullptr, *jahr_ = nullptr,
              *composer_ = nullptr, *orgartist_ = nullptr, *copyright_ = nullptr, *url_ = nullptr, *encoder_ = nullptr,
              *bpm_ = nullptr;
    QComboBox *genre_ = nullptr;
    QPlainTextEdit *kommentar_ = nullptr;
    QSpinBox *synchpos_ = nullptr;
    QListWidget *rohframes_ = nullptr;
    // Covers.
    QComboBox *coverwahl_ = nullptr;
    QLabel *coverbild_ = nullptr;
    // ID3v1.
    QLabel *art1_ = nullptr;
    QLineEdit *track1_ = nullptr, *titel1_ = nullptr, *artist1_ = nullptr, *album1_ = nullptr, *jahr1_ = nullptr,
              *kommentar1_ = nullptr;
    QComboBox *genre1_ = nullptr;
    // Facts, rating and groups.
    QFormLayout *format_ = nullptr;
    QLabel *dateityp_ = nullptr, *groesse_ = nullptr, *datum_ = nullptr;
    QWidget *bewertung_ = nullptr;
    QCheckBox *wertung_an_ = nullptr;
    QSlider *wertung_ = nullptr;
    QTableWidget *gruppen_ = nullptr;
    QComboBox *gruppenwahl_ = nullptr;
    // Bottom.
    QPushButton *vorherige_ = nullptr, *naechste_ = nullptr, *ok_ = nullptr;
    QLabel *position_ = nullptr;
    QLabel *nur_lesen_ = nullptr;
    QCheckBox *unicode_ = nullptr;
    QWidget *busy_ = nullptr;
    QLabel *busy_text_ = nullptr;
};

} // namespace kk::gui
