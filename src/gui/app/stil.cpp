/*
 * Lists and applies the selectable styles and recolours grey glyphs to fit them. The list puts the
 * Windows entry and a separator in front, then the sorted Qt styles and the dark Fusion variant.
 * Applying a style makes it through the style factory and sets a palette: its own standard
 * palette, the dark one, or the desktop palette saved before the first change. The file-scope
 * state holds the active style name and the language at start. glyphen_fuer_stil uses the active
 * style to decide whether flat buttons and marked labels get their greyscale images recoloured in
 * the window's text colour.
 */
#include "gui/app/stil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>

#include <algorithm>

namespace kk::gui {

namespace {

// Stays stil_windows until stil_anwenden sets a real style.
QString aktiver_stil = stil_windows;
QString start_sprache = QStringLiteral("DE");

bool ist_windows(const QString &name) {
    return name.compare(stil_windows, Qt::CaseInsensitive) == 0;
}

// The desktop's palette as the application had it before a style of ours changed it.
QPalette &desktop_palette() {
    // Captured on the first call only. stil_anwenden calls this before it changes anything, so the
    // palette it saves is the one from before any change.
    static QPalette p = QApplication::palette();
    return p;
}

} // namespace

QStringList stil_liste() {
    QStringList andere;
    // The Windows entry is left out here, and names that differ only in case appear once.
    for (const QString &k : QStyleFactory::keys())
        if (!ist_windows(k) && !andere.contains(k, Qt::CaseInsensitive))
            andere << k;
    // Fusion is always offered, since the dark variant is built on it.
    if (!andere.contains(QStringLiteral("Fusion"), Qt::CaseInsensitive))
        andere << QStringLiteral("Fusion");
    andere << stil_fusion_dunkel;
    std::sort(andere.begin(), andere.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // Windows and the separator head the list. Everything else follows in case-insensitive order.
    return QStringList{stil_windows, stil_trenner} + andere;
}

std::unique_ptr<QStyle> stil_erzeugen(const QString &name) {
    // A null style means the desktop's own look, which includes the separator if it is chosen.
    if (ist_windows(name) || name == stil_trenner)
        return nullptr;
    if (name == stil_fusion_dunkel)
        return std::unique_ptr<QStyle>(QStyleFactory::create(QStringLiteral("Fusion")));
    // The factory returns null for an unknown name, and this is then treated like Windows.
    return std::unique_ptr<QStyle>(QStyleFactory::create(name));
}

QPalette dunkle_palette() {
    QPalette p;
    const QColor fenster(45, 45, 48), basis(30, 30, 32), text(230, 230, 230), knopf(58, 58, 62);
    const QColor auswahl(42, 110, 187), aus(128, 128, 128);
    p.setColor(QPalette::Window, fenster);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, basis);
    p.setColor(QPalette::AlternateBase, fenster);
    p.setColor(QPalette::ToolTipBase, knopf);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, aus);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, knopf);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(255, 90, 90));
    p.setColor(QPalette::Light, QColor(75, 75, 80));
    p.setColor(QPalette::Midlight, QColor(66, 66, 70));
    p.setColor(QPalette::Mid, QColor(40, 40, 42));
    p.setColor(QPalette::Dark, QColor(25, 25, 27));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, auswahl);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(110, 170, 240));
    p.setColor(QPalette::LinkVisited, QColor(170, 140, 230));
    for (auto rolle : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, rolle, aus);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(70, 70, 74));
    return p;
}

QPalette stil_palette(const QString &name, const QPalette &desktop) {
    if (name == stil_fusion_dunkel)
        return dunkle_palette();
    if (std::unique_ptr<QStyle> s = stil_erzeugen(name))
        return s->standardPalette();
    return desktop;
}

void stil_anwenden(const QString &name) {
    desktop_palette();
    std::unique_ptr<QStyle> s = stil_erzeugen(name);
    // Without a style, only the name is reset, and nothing is set on the application.
    if (!s) {
        aktiver_stil = stil_windows;
        return;
    }
    const QPalette palette = stil_palette(name, desktop_palette());
    // release hands ownership of the style to QApplication.
    QApplication::setStyle(s.release());
    QApplication::setPalette(palette);
    aktiver_stil = name;
}

QString stil_aktiv() {
    return aktiver_stil;
}

void sprache_beim_start_setzen(const QString &kuerzel) {
    // Only "EN" is kept. Any other code becomes "DE".
    start_sprache = kuerzel == QStringLiteral("EN") ? kuerzel : QStringLiteral("DE");
}

QString sprache_beim_start() {
    return start_sprache;
}

QImage glyphen_einfaerben(const QImage &bild, QColor text) {
    // A null image, or one wider than 1025 pixels, comes back unchanged.
    if (bild.isNull() || bild.width() > 1025)
        return bild;
    QImage b = bild.convertToFormat(QImage::Format_ARGB32);
    // Each channel is capped at 254, so a recoloured pixel never equals the 255 that the loop
    // below leaves alone.
    const int tr = std::min(text.red(), 254), tg = std::min(text.green(), 254), tb = std::min(text.blue(), 254);
    for (int y = 0; y < b.height(); ++y) {
        const auto *z = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < b.width(); ++x)
            if (qRed(z[x]) != qGreen(z[x]) || qGreen(z[x]) != qBlue(z[x]))
                return bild;
    }
    const bool schwarz = tr == 0 && tg == 0 && tb == 0;
    const QRgb hell = qRgb(tr, tg, tb);
    // Dark parts take half the text colour. For example, text (230,230,230) gives 230 for light
    // parts and 115 for dark ones. Black text would make them black too, so mid-grey is used
    // instead.
    const QRgb dunkel = schwarz ? qRgb(128, 128, 128) : qRgb(tr >> 1, tg >> 1, tb >> 1);
    for (int y = 0; y < b.height(); ++y) {
        auto *z = reinterpret_cast<QRgb *>(b.scanLine(y));
        for (int x = 0; x < b.width(); ++x) {
            const int grau = qRed(z[x]);
            // Pure white is treated as background and keeps its colour.
            if (grau == 255)
                continue;
            const QRgb neu = grau >= 128 ? hell : dunkel;
            // Only the colour is replaced. The pixel's alpha stays as it was.
            z[x] = (neu & 0x00FFFFFFu) | (z[x] & 0xFF000000u);
        }
    }
    return b;
}

void glyphen_einfaerben(QWidget *fenster) {
    if (!fenster)
        return;
    const QColor text = fenster->palette().color(QPalette::WindowText);
    for (QAbstractButton *b : fenster->findChildren<QAbstractButton *>()) {
        const auto *tool = qobject_cast<QToolButton *>(b);
        const auto *push = qobject_cast<QPushButton *>(b);
        const bool flach = (tool && tool->autoRaise()) || (push && push->isFlat());
        // Only flat buttons, meaning auto-raised tool buttons and flat push buttons, that carry an
        // icon are recoloured.
        if (!flach || b->icon().isNull())
            continue;
        const QPixmap p = b->icon().pixmap(b->iconSize());
        if (!p.isNull())
            b->setIcon(QIcon(QPixmap::fromImage(glyphen_einfaerben(p.toImage(), text))));
    }
    for (QLabel *l : fenster->findChildren<QLabel *>()) {
        // Labels take part only when they have the "einfaerben" property set to true.
        if (!l->property("einfaerben").toBool())
            continue;
        const QPixmap p = l->pixmap();
        if (!p.isNull())
            l->setPixmap(QPixmap::fromImage(glyphen_einfaerben(p.toImage(), text)));
    }
}

void glyphen_fuer_stil(QWidget *fenster, const QString &stylename) {
    // Recolouring is skipped only when both the requested style and the active style are Windows.
    if (stylename == stil_windows && aktiver_stil == stil_windows)
        return;
    glyphen_einfaerben(fenster);
}

} // namespace kk::gui
