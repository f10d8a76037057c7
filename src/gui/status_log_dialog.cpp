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

void StatusLogDialog::anzeigen() {
    const QString t = qs(log_.memo());
    if (memo_->toPlainText() != t) {
        memo_->setPlainText(t);
        memo_->moveCursor(QTextCursor::End);
    }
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
