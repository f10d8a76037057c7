/*
 * Wraps the clipboard bytes built by kk::output in a QMimeData subclass that hands them back
 * unchanged, and turns dropped or pasted data back into local paths. On the way in, the raw
 * "text/uri-list" bytes are parsed line by line by link_pfad, which accepts only "file:" links
 * with no host or with "localhost". Qt's parsed URLs are used only when that format is absent.
 */
#include "gui/app/zwischenablage.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include "output/zwischenablage.h"

namespace kk::gui {
namespace out = kk::output;
namespace {

QByteArray bytes(const std::string &s) {
    // Copies by size, so zero bytes and bytes that are not UTF-8 stay as they are.
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// The path of one "file:" link of this machine, percent-decoded to its bytes; empty for anything else.
std::string link_pfad(QByteArray zeile) {
    zeile = zeile.trimmed();
    if (zeile.size() < 6 || zeile.left(5).toLower() != "file:")
        return {};
    QByteArray rest = zeile.mid(5);
    if (rest.startsWith("//")) {
        rest = rest.mid(2);
        const qsizetype schraeg = rest.indexOf('/');
        if (schraeg < 0)
            return {};
        const QByteArray rechner = rest.left(schraeg).toLower();
        if (!rechner.isEmpty() && rechner != "localhost")
            return {};
        rest = rest.mid(schraeg);
    }
    if (!rest.startsWith('/'))
        return {};
    // A query or fragment is no part of a file's name ("#" and "?" in names arrive encoded).
    const qsizetype ende = rest.indexOf('#') >= 0 ? rest.indexOf('#') : rest.size();
    const QByteArray pfad = QByteArray::fromPercentEncoding(rest.left(ende));
    // A percent-encoded zero byte cannot be part of a path, so such a link is dropped.
    if (pfad.contains('\0'))
        return {};
    return pfad.toStdString();
}

// QMimeData keeps "text/uri-list" as parsed links and gives back its own encoding of them; these bytes are
// handed out as they were made.
class Dateidaten final : public QMimeData {
public:
    void setzen(const char *format, const std::string &daten) {
        formate_ << QString::fromLatin1(format);
        daten_ << bytes(daten);
    }
    QStringList formats() const override { return formate_; }
    bool hasFormat(const QString &format) const override { return formate_.contains(format); }

protected:
    QVariant retrieveData(const QString &format, QMetaType) const override {
        // A format maps by its position to the bytes given with it in setzen; an unknown format
        // gives an empty variant.
        const qsizetype i = formate_.indexOf(format);
        return i < 0 ? QVariant() : QVariant(daten_[i]);
    }

private:
    QStringList formate_;
    QList<QByteArray> daten_;
};

} // namespace

QMimeData *dateien_als_mime(const std::vector<std::string> &dateien) {
    const out::Zwischenablagedaten d = out::zwischenablage_daten(dateien);
    auto *daten = new Dateidaten;
    daten->setzen(out::mime_uri_list, d.uri_list);
    daten->setzen(out::mime_gnome, d.gnome);
    daten->setzen(out::mime_kde_cut, d.kde_cut);
    daten->setzen(out::mime_text, d.text);
    return daten;
}

void dateien_in_zwischenablage(const std::vector<std::string> &dateien) {
    if (dateien.empty())
        return;
    // Qt's clipboard takes ownership of the mime data.
    QApplication::clipboard()->setMimeData(dateien_als_mime(dateien));
}

std::vector<std::string> dateien_aus_mime(const QMimeData *daten) {
    std::vector<std::string> v;
    if (!daten)
        return v;
    const QString liste = QString::fromLatin1(out::mime_uri_list);
    // When the list is present it alone decides: a list that yields no local file gives an empty
    // result, with no fallback to urls().
    if (daten->hasFormat(liste)) {
        for (const QByteArray &zeile : daten->data(liste).split('\n')) {
            if (zeile.trimmed().startsWith('#'))
                continue;
            if (std::string p = link_pfad(zeile); !p.empty())
                v.push_back(std::move(p));
        }
        return v;
    }
    for (const QUrl &u : daten->urls())
        if (u.isLocalFile())
            v.push_back(QFile::encodeName(u.toLocalFile()).toStdString());
    return v;
}

} // namespace kk::gui
