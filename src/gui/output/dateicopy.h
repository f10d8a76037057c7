// The window "Dateie(en) kopieren / verschieben ": which hits (the current one, the marked ones, all shown ones),
// the target folder, copy or move and whether the index follows moved files. It stays on top of the other
// windows; its state and handlers are kk::output::TDateicopy, the run reports to the status window
// `Tkopierstatus`, which the window takes from the registry when it starts.
#pragma once

#include <QDialog>

#include <optional>

#include "gui/app/formhook.h"
#include "output/dateicopy.h"
#include "session/session.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kk::gui {

class WindowRegistry;

class TDateicopy : public QDialog, public TFormHook {
    Q_OBJECT
public:
    TDateicopy(kk::session::Session &session, WindowRegistry &fenster, QWidget *parent = nullptr);

    // The menu entry: without a hit only the information; otherwise the window set back and shown modally.
    void anzeigen();
    kk::output::TDateicopy &kern() { return kern_; }
    // The outcome of the last run ("Starten" that ran), for the tests.
    const std::optional<kk::output::Kopierbilanz> &bilanz() const { return bilanz_; }

    QRadioButton *rbnuraktuelles, *rballemarkierten, *rballeangezeigten;
    QLabel *Label1;
    QLineEdit *edt_Verzeichnis;
    QPushButton *btnVerz;
    QRadioButton *rbKopieren, *rbVerschieben;
    QCheckBox *cbChangeIndex;
    QPushButton *btnStarten;

private:
    // The controls as the logic's state says.
    void uebernehmen();
    void starten();

    kk::session::Session &s_;
    WindowRegistry &fenster_;
    kk::output::TDateicopy kern_;
    std::optional<kk::output::Kopierbilanz> bilanz_;
};

// Ctrl+K: the current hit into the preset folder.
bool schnellkopie(kk::session::Session &session);

} // namespace kk::gui
