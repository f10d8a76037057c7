// The wait panel ("Bitte warten") with its two coffee-cup pictures, swapped at most once a second while a long
// operation runs, and the start logo panel with its message line.
#pragma once

#include <QElapsedTimer>
#include <QFrame>

class QLabel;

namespace kk::gui {

class WaitPanel final : public QFrame {
    Q_OBJECT
public:
    explicit WaitPanel(QWidget *parent);

    // Shows the first picture, centres the panel (25 pixels below the middle) and paints it at once.
    void bittewartenanzeigen();
    // Swaps the pictures when at least a second passed since the last change.
    void Kaffeeanimation();
    int bild() const { return bild_; }

private:
    void bild_setzen(int nr);

    QLabel *I_Kaffeetasse_;
    QElapsedTimer seit_;
    int bild_ = 1;
};

class StartLogo final : public QFrame {
    Q_OBJECT
public:
    explicit StartLogo(QWidget *parent);
    void meldung(const QString &text);
    QString meldung() const;
    void zentrieren();

private:
    QLabel *meldung_;
};

} // namespace kk::gui
