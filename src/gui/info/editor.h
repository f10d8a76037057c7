// "Editor": a plain-text window for reports (the playlist check among them). It loads text files by their
// byte-order mark (UTF-8, UTF-16 in both orders; without one as UTF-8 when the bytes are valid UTF-8, else
// Windows-1252), saves them as UTF-8 with byte-order mark through a temporary file, and searches downwards.
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

#include "gui/app/formhook.h"

class QPlainTextEdit;

namespace kk::ui {
class Dialogs;
}

namespace kk::gui {

// The text of a file's bytes by the rules above.
std::string editor_text_dekodieren(const std::string &bytes);

class TEditorDlg final : public QDialog, public TFormHook {
    Q_OBJECT
public:
    explicit TEditorDlg(ui::Dialogs &dialogs, QWidget *parent = nullptr);

    // Empties the window, loads `filename` when given and shows the window modally.
    void Anzeigen(const std::string &filename);
    // Everything `Anzeigen` does before the window opens.
    void vorbereiten(const std::string &filename);

    // "Öffnen": without a file name the chooser asks for one.
    bool oeffnen();
    bool laden(const std::string &datei);
    // "Speichern" / "Speichern unter"; false when cancelled or failed.
    bool speichern();
    bool speichern_unter();
    // "Suchen" asks for the text anew; "Weitersuchen" repeats the last one.
    void suchen(bool neu);

    bool geaendert() const { return geaendert_; }
    const std::string &dateiname() const { return datei_; }
    QPlainTextEdit *memo() const { return memo_; }

    // File choosers: open (false) or save (true); nullopt when cancelled. The save chooser does not ask about
    // overwriting: the window asks itself.
    std::function<std::optional<std::string>(bool speichern)> datei_waehlen;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    // Asks about a changed text; false keeps the window open.
    bool schliessen_erlaubt();
    void titel();

    ui::Dialogs &dialogs_;
    QPlainTextEdit *memo_;
    std::string datei_;
    std::string suchtext_;
    bool geaendert_ = false;
    bool laedt_ = false;
};

} // namespace kk::gui
