// The visual styles: "Windows" is the stored name of the desktop's own look (Qt's default style, which honours
// -style and QT_STYLE_OVERRIDE); the program carries "Fusion" and "Fusion Dunkel" (Fusion with our dark palette)
// and offers every other installed Qt style. Monochrome pictures are recoloured so they stay visible on dark styles.
#pragma once

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <memory>

class QStyle;
class QWidget;

namespace kk::gui {

inline const QString stil_windows = QStringLiteral("Windows");
inline const QString stil_trenner = QStringLiteral("------------");
inline const QString stil_fusion_dunkel = QStringLiteral("Fusion Dunkel");

// "Windows", the separator, then every other style sorted ("Windows" in any letter case only once, first).
QStringList stil_liste();
// A new style object for `name` (null for "Windows" and unknown names: the desktop's look).
std::unique_ptr<QStyle> stil_erzeugen(const QString &name);
// The palette that goes with the style.
QPalette stil_palette(const QString &name, const QPalette &desktop);
QPalette dunkle_palette();

// Applies the style to the application at start. An unknown name gives the desktop's look; the stored name stays.
void stil_anwenden(const QString &name);
// The name of the style in effect this run ("Windows" for the desktop's look).
QString stil_aktiv();

// The interface language this run started with ("DE" or "EN"); a change takes effect at the next start.
void sprache_beim_start_setzen(const QString &kuerzel);
QString sprache_beim_start();

// Recolours a grey picture for the text colour `text`: white stays, light becomes the text colour, dark becomes
// middle grey (black text) or the text colour halved. Pictures with colour, empty ones or ones wider than 1025
// pixels come back unchanged.
QImage glyphen_einfaerben(const QImage &bild, QColor text);
// Recolours the icons of the flat buttons of `fenster` and of its labels marked with the property "einfaerben",
// for the text colour of its palette.
void glyphen_einfaerben(QWidget *fenster);
// The same for a window made after the start, unless the stored and the active style are both "Windows".
void glyphen_fuer_stil(QWidget *fenster, const QString &stylename);

} // namespace kk::gui
