/*
 * Implements the text editor window. Bytes read from disk are turned into UTF-8 by their
 * byte-order mark, shown in a plain-text memo, and written back as UTF-8 with a mark through
 * QSaveFile. Two flags carry the state: laedt_ marks memo changes made by the code so they do not
 * set geaendert_, and geaendert_ makes close, Escape and Beenden ask about saving. datei_ is the
 * current file; when it is empty, Öffnen and Speichern ask for a name through the replaceable
 * datei_waehlen. The search keeps its text in suchtext_ between Weitersuchen calls.
 */
#include "gui/info/editor.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QShortcut>
#include <QVBoxLayout>

#include "gui/app/qt_dialogs.h"
#include "platform/files.h"
#include "platform/text.h"
#include "ui/dialogs.h"

namespace kk::gui {

namespace pf = kk::platform;

// The mark's bytes are stripped before converting; bytes without a mark go to ansi_to_utf8
// unchanged.
std::string editor_text_dekodieren(const std::string &bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return bytes.substr(3);
    if (bytes.starts_with("\xFF\xFE"))
        return pf::utf16le_bytes_to_utf8(std::string_view(bytes).substr(2));
    if (bytes.starts_with("\xFE\xFF"))
        return pf::utf16be_bytes_to_utf8(std::string_view(bytes).substr(2));
    return pf::ansi_to_utf8(bytes);
}

TEditorDlg::TEditorDlg(ui::Dialogs &dialogs, QWidget *parent) : QDialog(parent), TFormHook(this), dialogs_(dialogs) {
    setObjectName(QStringLiteral("EditorDlg"));
    setWindowTitle(QStringLiteral("Editor"));
    resize(800, 600);
    // The overwrite confirmation is switched off here because speichern asks on its own, and only
    // for a newly chosen name.
    datei_waehlen = [this](bool speichern) -> std::optional<std::string> {
        QFileDialog d(this, speichern ? QStringLiteral("Speichern unter") : QStringLiteral("Öffnen"));
        d.setNameFilters({QStringLiteral("Textdateien (*.txt *.log)"), QStringLiteral("Alle Dateien (*)")});
        d.setDefaultSuffix(QStringLiteral("txt"));
        d.setAcceptMode(speichern ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        d.setFileMode(speichern ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        d.setOption(QFileDialog::DontConfirmOverwrite, true);
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return std::nullopt;
        return us(d.selectedFiles().front());
    };

    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    auto *menu = new QMenuBar(this);
    l->setMenuBar(menu);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("memo"));
    memo_->setAccessibleName(QStringLiteral("Text"));
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    l->addWidget(memo_);
    // Only user edits count as changes: code that fills or clears the memo sets laedt_ around the
    // call.
    connect(memo_, &QPlainTextEdit::textChanged, this, [this] {
        if (!laedt_)
            geaendert_ = true;
    });

    QMenu *datei = menu->addMenu(QStringLiteral("&Datei"));
    datei->addAction(QStringLiteral("Öffnen"), QKeySequence(Qt::CTRL | Qt::Key_O), this, [this] { oeffnen(); });
    datei->addAction(QStringLiteral("Speichern"), QKeySequence(Qt::CTRL | Qt::Key_S), this, [this] { speichern(); });
    datei->addAction(QStringLiteral("Speichern unter"), this, [this] { speichern_unter(); });
    datei->addSeparator();
    datei->addAction(QStringLiteral("Beenden"), this, [this] { close(); });
    QMenu *bearbeiten = menu->addMenu(QStringLiteral("&Bearbeiten"));
    bearbeiten->addAction(QStringLiteral("Kopieren"), memo_, &QPlainTextEdit::copy);
    bearbeiten->addAction(QStringLiteral("Einfügen"), memo_, &QPlainTextEdit::paste);
    bearbeiten->addAction(QStringLiteral("Ausschneiden"), memo_, &QPlainTextEdit::cut);
    bearbeiten->addAction(QStringLiteral("Alles markieren"), memo_, &QPlainTextEdit::selectAll);
    bearbeiten->addSeparator();
    bearbeiten->addAction(QStringLiteral("Suchern"), this, [this] { suchen(true); });
    bearbeiten->addAction(QStringLiteral("Weitersuchen"), QKeySequence(Qt::Key_F3), this, [this] { suchen(false); });
    // Ctrl+F acts like Weitersuchen: it asks for a text only when none is stored yet.
    auto *strg_f = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(strg_f, &QShortcut::activated, this, [this] { suchen(false); });
}

void TEditorDlg::titel() {
    setWindowTitle(datei_.empty() ? QStringLiteral("Editor") : qs(datei_) + QStringLiteral(" - Editor"));
}

// The clear runs under laedt_ so the empty memo is not a change. A failed load leaves the window
// empty and without a file name.
void TEditorDlg::vorbereiten(const std::string &filename) {
    laedt_ = true;
    memo_->clear();
    laedt_ = false;
    suchtext_.clear();
    datei_.clear();
    geaendert_ = false;
    titel();
    if (!filename.empty())
        laden(filename);
}

void TEditorDlg::Anzeigen(const std::string &filename) {
    vorbereiten(filename);
    exec();
}

// On a read failure datei_ is cleared, so the memo's text is no longer tied to a file and the next
// Speichern asks for a name.
bool TEditorDlg::laden(const std::string &datei) {
    std::string fehler;
    const std::optional<std::string> bytes = pf::read_file(datei, &fehler);
    if (!bytes) {
        dialogs_.warning(fehler.empty() ? "Die Datei " + datei + " konnte nicht gelesen werden." : fehler);
        datei_.clear();
        titel();
        return false;
    }
    laedt_ = true;
    memo_->setPlainText(qs(editor_text_dekodieren(*bytes)));
    laedt_ = false;
    datei_ = datei;
    geaendert_ = false;
    titel();
    return true;
}

bool TEditorDlg::oeffnen() {
    // With a current file, Öffnen reloads that file from disk without asking; the chooser appears
    // only when there is no current file.
    std::string ziel = datei_;
    if (ziel.empty()) {
        std::optional<std::string> d = datei_waehlen(false);
        if (!d)
            return false;
        ziel = *d;
    }
    return laden(ziel);
}

bool TEditorDlg::speichern() {
    std::string ziel = datei_;
    if (ziel.empty()) {
        std::optional<std::string> d = datei_waehlen(true);
        if (!d)
            return false;
        ziel = *d;
        // The overwrite question comes only for a name just chosen; saving to the current file
        // overwrites it without asking.
        if (pf::path_exists(ziel) && !dialogs_.question_destructive("Wollen Sie die Datei überschreiben?"))
            return false;
    }
    // Through a temporary file: a failed write leaves the old file as it was.
    QSaveFile f(qs(ziel));
    const QByteArray text = QByteArray("\xEF\xBB\xBF") + memo_->toPlainText().toUtf8();
    // Writing fewer bytes than the text holds also counts as a failure and skips commit.
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
        dialogs_.warning("Die Datei " + ziel + " konnte nicht gespeichert werden:\n\r" + us(f.errorString()));
        return false;
    }
    datei_ = ziel;
    geaendert_ = false;
    titel();
    return true;
}

bool TEditorDlg::speichern_unter() {
    // Clearing datei_ makes speichern ask for a target and ask about overwriting; on cancel or
    // failure the old name comes back.
    const std::string alt = datei_;
    datei_.clear();
    if (speichern())
        return true;
    datei_ = alt;
    titel();
    return false;
}

void TEditorDlg::suchen(bool neu) {
    if (neu)
        suchtext_.clear();
    QTextCursor c = memo_->textCursor();
    // Starts at the selection start. A repeated search starts one character later, so the match
    // that is selected now is not found again. Example: with a match at 10 selected, Weitersuchen
    // searches from 11, clamped to the text length and ignoring case.
    int ab = c.selectionStart();
    if (suchtext_.empty()) {
        std::optional<std::string> t = dialogs_.input("Suchen", "Bitte Text eingeben:", "");
        if (!t || t->empty())
            return;
        suchtext_ = *t;
    } else {
        ab += 1;
    }
    const QString text = memo_->toPlainText();
    const QString gesucht = qs(suchtext_);
    const qsizetype pos = text.indexOf(gesucht, std::min<qsizetype>(ab, text.size()), Qt::CaseInsensitive);
    if (pos < 0) {
        dialogs_.information("Der Suchtext wurde nicht gefunden! (Es wurde von der aktuellen Cursorposition abwärts "
                             "gesucht)");
        return;
    }
    c.setPosition(static_cast<int>(pos));
    c.setPosition(static_cast<int>(pos + gesucht.size()), QTextCursor::KeepAnchor);
    memo_->setTextCursor(c);
}

bool TEditorDlg::schliessen_erlaubt() {
    if (!geaendert_)
        return true;
    // Yes still keeps the window open when the save is cancelled or fails; Cancel or any other
    // answer keeps it open.
    switch (dialogs_.question_cancel("Die Datei wurde verändert, wollen Sie speichern?")) {
    case ui::Answer::Yes:
        return speichern();
    case ui::Answer::No:
        return true;
    default:
        return false;
    }
}

void TEditorDlg::closeEvent(QCloseEvent *event) {
    if (schliessen_erlaubt()) {
        // Clearing the flag keeps another close path from asking again once the user has decided.
        geaendert_ = false;
        event->accept();
        QDialog::closeEvent(event);
    } else {
        event->ignore();
    }
}

void TEditorDlg::reject() {
    if (!schliessen_erlaubt())
        return;
    geaendert_ = false;
    QDialog::reject();
}

} // namespace kk::gui
