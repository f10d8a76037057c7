// The sort menu of the main window: the 16 sort orders, the direction and the shuffle button. It slides open
// below the search options and closes by itself three seconds after the mouse last moved over it, never while
// the mouse rests on it. Choosing the direction keeps the menu open; an order or the shuffle button closes it.
#pragma once

#include <QFrame>
#include <QTimer>

class QListWidget;
class QPushButton;
class QRadioButton;

namespace kk::gui {

class SortMenu final : public QFrame {
    Q_OBJECT
public:
    explicit SortMenu(QWidget *parent);

    // Opens below `oben` (y in the parent), right-aligned 20 pixels from the parent's right edge.
    void oeffnen(int oben, bool aufsteigend);
    void schliessen();
    bool offen() const { return isVisible() && !schliesst_; }
    bool aufsteigend() const;
    QListWidget *sortwahlbox() { return liste_; }
    QPushButton *b_zmischen() { return mischen_; }
    QRadioButton *sort_auf() { return auf_; }
    QRadioButton *sort_ab() { return ab_; }
    int volle_hoehe() const;
    // How long the menu stays open after the mouse last moved over it (tests shorten it).
    void set_schliesszeit(int ms) { schliesstimer_.setInterval(ms); }

signals:
    void sortieren(int art, bool aufsteigend);
    void mischen();
    void richtungGeaendert(bool aufsteigend);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    void schritt();
    void zeit_abgelaufen();

    QListWidget *liste_;
    QRadioButton *auf_;
    QRadioButton *ab_;
    QPushButton *mischen_;
    QTimer schliesstimer_;
    QTimer animation_;
    bool schliesst_ = false;
};

} // namespace kk::gui
