// "Playliste exportieren": writes the user playlist for other software, as a CSV file, an M3U list in the ANSI code
// page or a UTF-8 M3U list for network players (path rewriting, a current-track line, file links). The formats are
// kk::playlists::exportieren; this window holds their options in its controls, none of them in the settings. It is a
// plain dialog: it takes no part in the program's window placement.
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

#include "playlists/playlist_export.h"
#include "session/session.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kk::gui {

class Tuserplaylistenexport : public QDialog {
    Q_OBJECT
public:
    Tuserplaylistenexport(kk::session::Session &session, QWidget *parent = nullptr);

    // Enables "Start" and shows the window modally.
    void anzeigen();

    // The options as the controls hold them, and the controls set from options.
    kk::playlists::Exportoptionen optionen() const;
    void setOptionen(const kk::playlists::Exportoptionen &o);
    std::string dateiname() const;
    void setDateiname(const std::string &name);

    // "Start": asks before replacing a file, writes the checked format and tells the outcome.
    void start();
    // "Squeezebox": the preset for network players and the hint to adapt its paths.
    void squeezebox();

    // The save dialog behind "wählen"; replaced in tests. The chosen file, nothing when cancelled.
    std::function<std::optional<std::string>()> datei_waehlen;

private:
    void ausgabedateiwaehlen();
    void freigeben();

    kk::session::Session &s_;
    QLineEdit *Dateiname_;
    QRadioButton *rbCSV_;
    QRadioButton *rbM3UANSI_;
    QRadioButton *rbM3UUTF8_;
    QCheckBox *cb_curtrack_;
    QCheckBox *cb_Replace_;
    QLineEdit *cb_replacefrom_;
    QLineEdit *cb_replaceto_;
    QCheckBox *cb_ConvertLinux_;
    QCheckBox *cb_exturl_;
    QPushButton *bv_squeezebox_;
    QPushButton *b_start_;
};

} // namespace kk::gui
