// Album covers for the album flow, loaded in the background: two worker threads, each with a tag reader of its own,
// take the first embedded picture of an album's file or else the cover file beside it, and decode it at the size
// a tile needs in device pixels. The GUI thread turns the result into a pixmap and keeps it, or the fact that the
// album has no usable picture, in a cache of 96 MB. Jobs run in the order asked for; asking again drops the jobs
// that were not taken yet. Results that arrive while no flow is open are dropped.
#pragma once

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace kk::tags {
class TAdvancedTag;
}

namespace kk::gui {

// One cover to load: the album's media file and the tile's edge in device pixels.
struct CoverAuftrag {
    QString datei;
    int pixel = 0;
};

// What a worker found for one album: the picture at the asked size, or a null picture and why.
struct CoverErgebnis {
    QImage bild;
    QString grund;
    bool defekt = false; // a picture was there but could not be used (not: there is none)
};

// Picture files larger than this are not read.
inline constexpr qint64 cover_max_bytes = 64ll * 1024 * 1024;

// Decodes picture bytes by their content (never by a name) into an edge × edge picture, stretched. A JPEG
// decodes scaled down; a picture that is cut off, not a picture, or too large gives a null picture and the reason.
QImage cover_dekodieren(const QByteArray &bytes, int kante, QString *grund);
// The worker's job: the first embedded picture of `datei` (read with `tag`), else the cover file beside it
// (`albumcover_suchen` with the mask), decoded at kante × kante. A web path is not read.
CoverErgebnis cover_laden(kk::tags::TAdvancedTag &tag, const std::string &datei, const std::string &maske, int kante);

class CoverLoader final : public QObject {
    Q_OBJECT
public:
    static constexpr int threads = 2;
    static constexpr int cache_kb = 96 * 1024;

    explicit CoverLoader(QObject *parent = nullptr);
    // Drops what waits and waits for the jobs that run.
    ~CoverLoader() override;

    // A flow opens with this cover mask ("coveroptdatei"): results of earlier openings are no longer wanted.
    void oeffnen(const std::string &maske);
    // The flow closes: waiting jobs are dropped, results of running ones are ignored.
    void schliessen();
    // The covers wanted now, the most urgent first. Those in the cache or already running are skipped; jobs from
    // an earlier call that no worker has taken are dropped.
    void anfordern(const std::vector<CoverAuftrag> &auftraege);
    // True when the cache knows the cover; `bild` is then the picture or null for "no cover".
    bool nachsehen(const QString &datei, int pixel, QPixmap &bild);
    // Jobs waiting or running.
    int ausstehend() const;
    void cache_leeren();

    // Tests: a worker calls this before each job (it may block to hold the worker).
    std::function<void()> sperre;

signals:
    // A cover (or the fact that there is none) is now in the cache.
    void geladen(const QString &datei, int pixel);

private:
    struct Job {
        QString datei;
        int pixel = 0;
        std::string maske;
    };
    void arbeiter_starten();
    void arbeiten();
    void fertig(const Job &job, CoverErgebnis ergebnis);
    static QString schluessel(const QString &datei, int pixel);

    QThreadPool pool_;
    QCache<QString, QPixmap> cache_;
    mutable std::mutex mutex_;
    std::deque<Job> warteschlange_;
    std::set<QString> laufend_;
    int arbeiter_ = 0;
    bool beendet_ = false;
    bool offen_ = false;
    std::string maske_;
};

} // namespace kk::gui
