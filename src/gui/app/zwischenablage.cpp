#include "gui/app/zwischenablage.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QUrl>

#include "gui/app/qt_dialogs.h"

namespace kk::gui {

QMimeData *dateien_als_mime(const std::vector<std::string> &dateien) {
    auto *daten = new QMimeData;
    QList<QUrl> links;
    QStringList pfade;
    QByteArray gnome("copy");
    for (const std::string &d : dateien) {
        const QUrl u = QUrl::fromLocalFile(qs(d));
        links << u;
        pfade << qs(d);
        gnome += '\n' + u.toEncoded();
    }
    daten->setUrls(links);
    daten->setText(pfade.join(QLatin1Char('\n')));
    daten->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    return daten;
}

void dateien_in_zwischenablage(const std::vector<std::string> &dateien) {
    if (dateien.empty())
        return;
    QApplication::clipboard()->setMimeData(dateien_als_mime(dateien));
}

} // namespace kk::gui
