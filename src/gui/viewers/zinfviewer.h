// The additional-information box ("Zusatzinformationen"): a small read-only window that lists every known fact
// of the current result row. The main window opens it from its menu and, while it is open, refreshes it on every
// click in the result list. Its placement is restored when it is shown and saved when it is closed.
#pragma once

#include <QDialog>
#include <QPlainTextEdit>
#include <cstdint>
#include <string>

#include "app/settings.h"
#include "gui/app/formhook.h"

namespace kk::search {
class TErgebnisliste;
}
namespace kk::ui {
class Dialogs;
}

namespace kk::gui {

// The lines of the box for result row `zeile`: the message line when the row's column 0 is empty, else one line
// per fact, its label padded with blanks to 15 characters followed by the value (a fact without value shows its
// label only).
std::string zinf_text(search::TErgebnisliste &liste, std::int64_t zeile);

class Tzinfviewer : public QDialog, public TFormHook {
    Q_OBJECT
public:
    // `konfigdatei` is the settings file the placement is kept in.
    Tzinfviewer(search::TErgebnisliste &liste, app::Konfig &konfig, std::string konfigdatei, ui::Dialogs &dialogs,
                QWidget *parent = nullptr);

    // Restores the placement (unless the box is open already), fills the box for the current row and shows it (not
    // modal). The menu handler logs
    // "DateiInfobox zeigen: " + the path before it calls this.
    void anzeigen();
    void anzeigen(std::int64_t zeile);
    // The main window's click in the result list: remembers the row and refills the box while it is open.
    void aktualisieren(std::int64_t zeile);
    // Fills caption and memo for the current row (logs "Zusatzinformationsbox laden für: " + column 0).
    void laden();

    std::int64_t zeile() const { return zeile_; }
    QPlainTextEdit *memo() const { return Zinf_; }

    // Every way of closing (the close button, Escape) ends here: the placement is saved.
    void done(int r) override;

private:
    search::TErgebnisliste &liste_;
    app::Konfig &konfig_;
    std::string konfigdatei_;
    ui::Dialogs &dialogs_;
    QPlainTextEdit *Zinf_;
    std::int64_t zeile_ = 0;
};

} // namespace kk::gui
