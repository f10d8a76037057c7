// The export window "Liste exportieren": writes the current search result to a file chosen by the user, as a
// readable text list, an M3U playlist or a data file of "|"-separated fields. The layouts themselves are
// search::Texportliste; this window holds their options in its controls (none is kept in the settings).
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <optional>
#include <string>

#include "app/settings.h"
#include "gui/app/formhook.h"
#include "search/suchexport.h"

namespace kk::ui {
class Dialogs;
}

namespace kk::gui {

class Texportliste : public QDialog, public TFormHook {
    Q_OBJECT
public:
    // The main window opens it only when the result list has hits.
    Texportliste(search::TErgebnisliste &liste, app::Konfig &konfig, ui::Dialogs &dialogs, QWidget *parent = nullptr);

    // Shows the window modally; it closes itself after a successful export.
    void anzeigen();

    // The target file as the button "wählen" sets it.
    void setDateiname(const std::string &name);
    std::string dateiname() const;
    // What the buttons do: true when the file was written (the window then closes).
    bool exportieren(search::Exportformat format);
    // The options as the controls hold them.
    search::Exportoptionen optionen() const;
    // The layouts of the core export, with the controls' options.
    search::Texportliste &kern() { return kern_; }

    // The save dialog behind "wählen"; replaced in tests. Returns the chosen file, nothing when cancelled.
    std::function<std::optional<std::string>()> dateiwahl;

private:
    void ausgabedateiwaehlen();
    void lwkonv_faerben();

    search::Texportliste kern_;

    QLineEdit *Dateiname_;
    QPushButton *ausgabedateiwaehlen_;
    QCheckBox *te_pfadausgabe_;
    QRadioButton *te_titelliste_;
    QRadioButton *te_dateiliste_;
    QCheckBox *se_Korrektur_pfad_;
    QLineEdit *e_lwkonv_;
    QCheckBox *se_korrektur_schraegstrich_;
    QCheckBox *se_ersetzen2_;
    QLineEdit *e_ersetzen2_;
    QCheckBox *se_ersetzen1_;
    QLineEdit *e_ersetzen1_;
    QPushButton *btnexport_text_;
    QPushButton *btnexport_m3u_;
    QPushButton *btnexport_daten_;
};

} // namespace kk::gui
