#include "status_log_dialog.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "qt_dialogs.h"

namespace kk::gui {

StatusLogDialog::StatusLogDialog(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Statusdlg"));
    setWindowTitle(QStringLiteral("Klangkiste"));
    auto *lay = new QVBoxLayout(this);
    memo_ = new QPlainTextEdit(this);
    memo_->setReadOnly(true);
    memo_->setObjectName(QStringLiteral("memo"));
    bar_ = new QProgressBar(this);
    auto *knoepfe = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(memo_);
    lay->addWidget(bar_);
    lay->addWidget(knoepfe);
    resize(520, 360);
    log_.on_change = [this] { anzeigen(); };
}

// Only the lines added since the last call are appended; the whole text is set again only when the log was
// cleared or restarted. So a progress step costs nothing however long the log is.
void StatusLogDialog::anzeigen() {
    const std::vector<std::string> &z = log_.zeilen;
    const bool fortsetzung = zeilen_ > 0 && z.size() >= zeilen_ && z.front() == erste_ && z[zeilen_ - 1] == letzte_;
    if (!fortsetzung) {
        memo_->setPlainText(QtDialogs::display_text(log_.memo()));
        memo_->moveCursor(QTextCursor::End);
    } else if (z.size() > zeilen_) {
        // The document holds the lines joined by line breaks, so each new line is a break and its text at the end.
        memo_->moveCursor(QTextCursor::End);
        for (std::size_t i = zeilen_; i < z.size(); ++i)
            memo_->insertPlainText(QStringLiteral("\n") + QtDialogs::display_text(z[i]));
    }
    zeilen_ = z.size();
    erste_ = z.empty() ? std::string() : z.front();
    letzte_ = z.empty() ? std::string() : z.back();
    bar_->setVisible(log_.bar_sichtbar);
    bar_->setMaximum(static_cast<int>(std::min<long long>(log_.maximum, INT_MAX)));
    bar_->setValue(static_cast<int>(std::min<long long>(log_.position, INT_MAX)));
}

void StatusLogDialog::clear(bool hide_progressbar) {
    log_.clear(hide_progressbar);
    anzeigen();
}
void StatusLogDialog::set_progress_max(long long max) {
    log_.set_progress_max(max);
    anzeigen();
}
void StatusLogDialog::set_progress(long long value) {
    log_.set_progress(value);
    anzeigen();
}
void StatusLogDialog::add_log(const std::string &msg) {
    log_.add_log(msg);
    anzeigen();
}

} // namespace kk::gui
