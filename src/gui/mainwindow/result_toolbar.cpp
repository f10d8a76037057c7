/*
 * Builds the toolbar of row commands. The constructor makes one auto-raised tool button per action
 * through knopf, which names the button "tb" plus its number, wires its click to the action's
 * trigger and stores it in tb_ under that number. The toolbar filters events for every button, so
 * entering any of them emits zeigerAufKnopf before a click can reach the action.
 */
#include "gui/mainwindow/result_toolbar.h"

#include <QAction>
#include <QEvent>
#include <QStyle>
#include <QToolButton>

#include "gui/app/row_actions.h"

namespace kk::gui {

ResultToolbar::ResultToolbar(RowActions &a, QWidget *parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("toolbar"));
    setAccessibleName(QStringLiteral("Befehle"));
    setIconSize(QSize(20, 20));
    // Icons come from two sources: standard ones from the current style, and the program's own
    // from the resources as ":/name.svg", so "tb_markieren" loads ":/tb_markieren.svg".
    auto standard = [this](QStyle::StandardPixmap p) { return style()->standardIcon(p); };
    auto eigen = [](const char *name) {
        return QIcon(QStringLiteral(":/") + QLatin1String(name) + QStringLiteral(".svg"));
    };
    knopf(1, QStringLiteral("Datei abspielen (Doppelklick)"), standard(QStyle::SP_MediaPlay), a.abspielen);
    knopf(2, QStringLiteral("Datei zu Playliste des Players hinzufügen (='#'-Taste)"), eigen("tb_hinzufuegen"),
          a.hinzufuegen);
    knopf(3, QStringLiteral("Datei vorhöhren (auf optionaler 2. Soundkarte) (='<'-Taste)"),
          standard(QStyle::SP_MediaVolume), a.vorhoeren);
    knopf(4, QStringLiteral("Datei Info / Tageditor"), standard(QStyle::SP_FileDialogDetailedView), a.tageditor);
    knopf(5, QStringLiteral("Datei Infobox anzeigen"), standard(QStyle::SP_MessageBoxInformation), a.infobox);
    // Separators are actions, not buttons, so they take no number and leave tb_ untouched.
    addSeparator();
    knopf(6, QStringLiteral("Datei markieren (='+'-Taste)"), eigen("tb_markieren"), a.markieren);
    knopf(7, QStringLiteral("Alle markieren"), eigen("tb_alle_markieren"), a.alle_markieren);
    knopf(8, QStringLiteral("Alle Markierungen aufheben"), eigen("tb_keine_markieren"), a.keine_markieren);
    knopf(9, QStringLiteral("Alle markierten zu Playliste hinzufügen"), eigen("tb_markierte_hinzu"), a.markierte_hinzu);
    knopf(10, QStringLiteral("Alle gezeigten zu Playliste hinzufügen"), eigen("tb_gezeigte_hinzu"), a.gezeigte_hinzu);
    knopf(11, QStringLiteral("Datei kopieren/verschieben"), standard(QStyle::SP_FileDialogNewFolder), a.kopieren);
    knopf(12, QStringLiteral("Schnellkopierfunktion (auf vorkonfiguriertes Ziel)"), standard(QStyle::SP_ArrowForward),
          a.schnellkopie);
    addSeparator();
    knopf(13, QStringLiteral("Datei löschen"), standard(QStyle::SP_TrashIcon), a.loeschen);
    knopf(14, QStringLiteral("alle markierten Dateien löschen"), standard(QStyle::SP_DialogDiscardButton),
          a.markierte_loeschen);
    knopf(15, QStringLiteral("Verzeichnis im Explorer öffnen"), standard(QStyle::SP_DirOpenIcon), a.verzeichnis);
    knopf(16, QStringLiteral("Suchergebnis drucken"), standard(QStyle::SP_FileIcon), a.drucken);
    knopf(17, QStringLiteral("Suchergebnis exportieren"), standard(QStyle::SP_DialogSaveButton), a.exportieren);
    knopf(18, QStringLiteral("Spieldauer ausrechnen"), standard(QStyle::SP_BrowserReload), a.spieldauer);
}

void ResultToolbar::knopf(int nr, const QString &hint, const QIcon &icon, QAction *action) {
    auto *b = new QToolButton(this);
    b->setObjectName(QStringLiteral("tb%1").arg(nr));
    b->setAutoRaise(true);
    b->setToolTip(hint);
    // The screen-reader name is the action's short text, while the tooltip carries the longer
    // hint; action must not be null here.
    b->setAccessibleName(action->text());
    b->setIcon(icon);
    b->setIconSize(QSize(20, 20));
    // A click runs the action through trigger, so the same handler serves the button and every
    // other place that uses the action.
    connect(b, &QToolButton::clicked, action, &QAction::trigger);
    b->installEventFilter(this);
    // The number indexes tb_ directly: slot 0 stays null, and tb(nr) returns null outside 1 to 18.
    // A repeated number would overwrite the earlier pointer.
    tb_[nr] = b;
    addWidget(b);
}

bool ResultToolbar::eventFilter(QObject *obj, QEvent *event) {
    // Only an Enter event on a tool button counts. The event is passed on to the base class and
    // never consumed, so the button still receives it.
    if (event->type() == QEvent::Enter && qobject_cast<QToolButton *>(obj))
        emit zeigerAufKnopf();
    return QToolBar::eventFilter(obj, event);
}

} // namespace kk::gui
