// The toolbar above the result list: one button per row action, numbered as the program has always named them
// ("tb1" … "tb18"); each is named for screen readers by its action's text.
#pragma once

#include <QToolBar>

class QToolButton;

namespace kk::gui {

class RowActions;

class ResultToolbar final : public QToolBar {
    Q_OBJECT
public:
    ResultToolbar(RowActions &aktionen, QWidget *parent);
    QToolButton *tb(int nr) const { return nr >= 1 && nr <= 18 ? tb_[nr] : nullptr; }

signals:
    // The mouse entered a button: the current row is brought into sight before the command may act on it.
    void zeigerAufKnopf();

protected:
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    void knopf(int nr, const QString &hint, const QIcon &icon, QAction *action);

    QToolButton *tb_[19] = {};
};

} // namespace kk::gui
