// "Produktinformationen": version and date of the program, the maker, links to the web site, the version page and
// the donation page, and the feedback mail. Maker, pages and mail address are settings of the build; a line whose
// value is empty is not shown.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "gui/app/formhook.h"

class QLabel;

namespace kk::app {
struct Konfig;
}
namespace kk::ui {
class Dialogs;
}

namespace kk::gui {

struct Produktdaten {
    std::string hersteller;
    std::string webseite;
    std::string versionsseite; // the program version is appended as the query text
    std::string spendenseite;
    std::string supportmail;
};
// The values this program was built with.
Produktdaten produktdaten();

// The first line: "Klangkiste Version <version up to its first blank> - <date>".
std::string info_zeile(const std::string &programmversion, const std::string &programmdatum);
// The "mailto:" link of the feedback mail.
std::string feedback_link(const app::Konfig &k, const std::string &programmversion, const std::string &empfaenger);
// The version page with the program version as its query text.
std::string update_link(const std::string &versionsseite, const std::string &programmversion);

class Tinfoform final : public QDialog, public TFormHook {
    Q_OBJECT
public:
    Tinfoform(const app::Konfig &konfig, std::string programmversion, std::string programmdatum, Produktdaten daten,
              ui::Dialogs &dialogs, QWidget *parent = nullptr);

    // Logs "Infoframe anzeigen" and shows the window modally.
    void anzeigen();

    // Hands a link (web page or "mailto:") to the desktop; false when that failed.
    std::function<bool(const std::string &link)> link_oeffnen;
    std::function<void()> hilfe;

    void feedback();
    void webseite();
    void update_pruefen();
    void spenden();

private:
    const app::Konfig &konfig_;
    std::string version_;
    Produktdaten daten_;
    ui::Dialogs &dialogs_;
};

} // namespace kk::gui
