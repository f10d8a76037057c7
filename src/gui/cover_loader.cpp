/*
 * Decodes cover pictures within limits on file size and memory, and runs the loading on a small
 * thread pool. anfordern fills warteschlange_ under mutex_, and arbeiter_starten starts only as
 * many pool tasks as are missing up to threads. Each task loops in arbeiten: it moves a job into
 * laufend_, loads it with cover_laden and posts the result to fertig on the object's own thread.
 * fertig stores a pixmap, or a null pixmap for no cover, in cache_, which nachsehen reads.
 * anfordern queues nothing until oeffnen has opened a flow.
 */
#include "gui/cover_loader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMetaObject>

#include <utility>

#include "media/file_types.h"
#include "tags/advanced_tag.h"

Q_LOGGING_CATEGORY(lcCover, "klangkiste.cover")

namespace kk::gui {

namespace {

// The decoder may allocate at most this much for one picture (a JPEG decodes scaled, so it needs far less).
constexpr int speicher_mb = 128;

QString text(const std::string &s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A JPEG ends with the marker FF D9. Inside the compressed data FF is always followed by 00 or a restart marker,
// so a file cut in its data has no FF D9 near its end. A few bytes of padding after the marker are common.
bool jpeg_vollstaendig(const QByteArray &bytes) {
    // Example: for a 100 000 byte file the marker must start at 95 904 or later. When no marker is
    // found, lastIndexOf gives -1, which is below any start, so the file counts as cut.
    const qsizetype von = std::max<qsizetype>(0, bytes.size() - 4096);
    return bytes.lastIndexOf(QByteArrayLiteral("\xFF\xD9")) >= von;
}

bool ist_webpfad(const std::string &datei) {
    const std::size_t p = datei.find("://");
    return p != std::string::npos && p < 10;
}

} // namespace

QImage cover_dekodieren(const QByteArray &bytes, int kante, QString *grund) {
    auto fehler = [grund](const QString &g) {
        if (grund)
            *grund = g;
        return QImage();
    };
    if (bytes.isEmpty())
        return fehler(QStringLiteral("leeres Bild"));
    if (bytes.size() > cover_max_bytes)
        return fehler(QStringLiteral("Bild zu groß (%1 Bytes)").arg(bytes.size()));
    if (kante <= 0)
        return fehler(QStringLiteral("keine Größe"));
    QBuffer puffer;
    puffer.setData(bytes);
    puffer.open(QIODevice::ReadOnly);
    QImageReader leser(&puffer);
    leser.setDecideFormatFromContent(true);
    leser.setAllocationLimit(speicher_mb);
    // format() and size() read only the header, so the checks below run before any pixel is
    // decoded.
    const QByteArray format = leser.format();
    if (format.isEmpty())
        return fehler(QStringLiteral("kein lesbares Bild"));
    const QSize s = leser.size();
    if (!s.isValid() || s.isEmpty())
        return fehler(QStringLiteral("unlesbares Bild (%1)").arg(leser.errorString()));
    // A JPEG is decoded at an eighth of its size at the least; every other format at its full size.
    const qint64 teiler = format == "jpeg" ? 8 : 1;
    // Example: an 8000 × 6000 JPEG needs 1000 × 750 × 4 = 3 000 000 bytes and passes. The same
    // size as a PNG needs 192 000 000 bytes, above the 134 217 728 of 128 MB, and is refused.
    if ((s.width() / teiler) * qint64(s.height() / teiler) * 4 > qint64(speicher_mb) * 1024 * 1024)
        return fehler(QStringLiteral("Bild zu groß (%1 × %2)").arg(s.width()).arg(s.height()));
    if (format == "jpeg" && !jpeg_vollstaendig(bytes))
        return fehler(QStringLiteral("JPEG abgeschnitten"));
    // Asks the reader for the tile size; a picture that still comes out at another size is scaled
    // afterwards.
    leser.setScaledSize(QSize(kante, kante));
    QImage bild;
    if (!leser.read(&bild) || bild.isNull())
        return fehler(QStringLiteral("Bild nicht lesbar (%1)").arg(leser.errorString()));
    if (bild.size() != QSize(kante, kante))
        bild = bild.scaled(kante, kante, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The formats a pixmap takes without another conversion.
    bild.convertTo(bild.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return bild;
}

CoverErgebnis cover_laden(kk::tags::TAdvancedTag &tag, const std::string &datei, const std::string &maske, int kante) {
    CoverErgebnis e;
    if (ist_webpfad(datei)) {
        e.grund = QStringLiteral("Webpfad");
        return e;
    }
    // The first embedded picture wins; a broken one is not replaced by the cover file.
    tag.loadfromfile(datei, true);
    // Empty picture streams are skipped. The first nonempty one decides, whether it decodes or
    // not, and ClearCovers drops the picture data the reused tag holds.
    for (const kk::tags::RCover &c : tag.Covers()) {
        if (c.CoverStream.empty())
            continue;
        QString g;
        e.bild =
            cover_dekodieren(QByteArray(c.CoverStream.data(), static_cast<qsizetype>(c.CoverStream.size())), kante, &g);
        if (e.bild.isNull()) {
            e.grund = QStringLiteral("eingebettetes Bild: ") + g;
            e.defekt = true;
        }
        tag.ClearCovers();
        return e;
    }
    const std::string cover = kk::media::albumcover_suchen(datei, maske);
    if (cover.empty()) {
        e.grund = QStringLiteral("kein Cover");
        return e;
    }
    QFile f(text(cover));
    // From here on any failure means a cover file was there but was unusable; only a successful
    // decode sets defekt back.
    e.defekt = true;
    if (!f.open(QIODevice::ReadOnly)) {
        e.grund = text(cover) + QStringLiteral(": ") + f.errorString();
        return e;
    }
    // The size is checked before readAll, so an oversized file is never read into memory.
    if (f.size() > cover_max_bytes) {
        e.grund = text(cover) + QStringLiteral(": Bild zu groß");
        return e;
    }
    QString g;
    e.bild = cover_dekodieren(f.readAll(), kante, &g);
    if (e.bild.isNull())
        e.grund = text(cover) + QStringLiteral(": ") + g;
    else
        e.defekt = false;
    return e;
}

// ---------------------------------------------------------------------------------------------------------------

CoverLoader::CoverLoader(QObject *parent) : QObject(parent) {
    pool_.setMaxThreadCount(threads);
    pool_.setObjectName(QStringLiteral("Coverlader"));
    // Costs are kilobytes (see fertig), so cache_kb sets the budget to 96 × 1024 kB.
    cache_.setMaxCost(cache_kb);
}

CoverLoader::~CoverLoader() {
    {
        const std::lock_guard lock(mutex_);
        // Workers look at beendet_ before each job, so after this each one finishes at most the
        // job it holds; waitForDone then waits for them.
        beendet_ = true;
        warteschlange_.clear();
    }
    pool_.waitForDone();
}

QString CoverLoader::schluessel(const QString &datei, int pixel) {
    // Example: 96 and "/m/a.mp3" give "96|/m/a.mp3", so the same album at two tile sizes is cached
    // twice.
    return QString::number(pixel) + QLatin1Char('|') + datei;
}

void CoverLoader::oeffnen(const std::string &maske) {
    const std::lock_guard lock(mutex_);
    offen_ = true;
    maske_ = maske;
    warteschlange_.clear();
}

void CoverLoader::schliessen() {
    const std::lock_guard lock(mutex_);
    offen_ = false;
    warteschlange_.clear();
}

void CoverLoader::anfordern(const std::vector<CoverAuftrag> &auftraege) {
    {
        const std::lock_guard lock(mutex_);
        warteschlange_.clear();
        if (!offen_)
            return;
        for (const CoverAuftrag &a : auftraege) {
            const QString k = schluessel(a.datei, a.pixel);
            // Empty names, sizes below 1, covers already cached and keys already running are
            // skipped.
            if (a.datei.isEmpty() || a.pixel <= 0 || cache_.contains(k) || laufend_.count(k))
                continue;
            // The mask is copied into each job when it is queued, so a running job keeps the mask
            // it started with.
            warteschlange_.push_back(Job{a.datei, a.pixel, maske_});
        }
    }
    arbeiter_starten();
}

void CoverLoader::arbeiter_starten() {
    int neu = 0;
    {
        const std::lock_guard lock(mutex_);
        // Counts the tasks to add while running plus new stays below threads and the queue holds
        // more jobs than new. Example: one worker running and five jobs waiting gives one new
        // task.
        while (arbeiter_ + neu<threads &&static_cast<int>(warteschlange_.size())> neu)
            ++neu;
        // Counted under the lock before the tasks start, so a second call cannot push the number
        // of workers past threads.
        arbeiter_ += neu;
    }
    for (int i = 0; i < neu; ++i)
        pool_.start([this] { arbeiten(); });
}

// A worker takes jobs until none waits. Its tag reader stays with its thread.
void CoverLoader::arbeiten() {
    // thread_local keeps one tag reader per pool thread across tasks, so workers never share one.
    thread_local std::unique_ptr<kk::tags::TAdvancedTag> tag;
    if (!tag)
        tag = std::make_unique<kk::tags::TAdvancedTag>();
    for (;;) {
        Job job;
        {
            const std::lock_guard lock(mutex_);
            if (beendet_ || warteschlange_.empty()) {
                // The count drops in the same locked step that finds the queue empty, so a later
                // anfordern starts a new task for jobs queued after this.
                --arbeiter_;
                return;
            }
            job = std::move(warteschlange_.front());
            warteschlange_.pop_front();
            // Marked as running under the same lock, so anfordern and ausstehend see the job
            // between queue and cache.
            laufend_.insert(schluessel(job.datei, job.pixel));
        }
        if (sperre)
            sperre();
        CoverErgebnis e = cover_laden(*tag, job.datei.toStdString(), job.maske, job.pixel);
        // Queued to this object: when it is gone before the call runs, Qt drops the call.
        QMetaObject::invokeMethod(
            this, [this, job, e = std::move(e)]() mutable { fertig(job, std::move(e)); }, Qt::QueuedConnection);
    }
}

void CoverLoader::fertig(const Job &job, CoverErgebnis ergebnis) {
    const QString k = schluessel(job.datei, job.pixel);
    {
        const std::lock_guard lock(mutex_);
        // Removed before the open check, so ausstehend stops counting the job even when its result
        // is dropped.
        laufend_.erase(k);
        // Nobody is waiting for it; the next flow asks again.
        if (!offen_)
            return;
    }
    if (ergebnis.bild.isNull()) {
        if (ergebnis.defekt)
            qCWarning(lcCover).noquote() << "Cover nicht verwendbar:" << job.datei << "-" << ergebnis.grund;
        else
            qCInfo(lcCover).noquote() << "Kein Cover:" << job.datei << "-" << ergebnis.grund;
        // A null pixmap with cost 1 records that there is no usable cover, so nachsehen answers
        // true and anfordern skips the album while it stays in the cache.
        cache_.insert(k, new QPixmap, 1);
    } else {
        // Cost in kilobytes, at least 1: a 256 × 256 picture in a 32-bit format is 262 144 bytes,
        // cost 256.
        const int kb = std::max<qsizetype>(1, ergebnis.bild.sizeInBytes() / 1024);
        cache_.insert(k, new QPixmap(QPixmap::fromImage(std::move(ergebnis.bild))), kb);
    }
    emit geladen(job.datei, job.pixel);
}

bool CoverLoader::nachsehen(const QString &datei, int pixel, QPixmap &bild) {
    const QPixmap *p = cache_.object(schluessel(datei, pixel));
    if (!p)
        return false;
    bild = *p;
    return true;
}

int CoverLoader::ausstehend() const {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(warteschlange_.size() + laufend_.size());
}

void CoverLoader::cache_leeren() {
    cache_.clear();
}

} // namespace kk::gui
