// "Albenauswahl": the album flow, a white borderless window over the whole work area of its monitor. A row of
// large cover tiles runs left and right over the album explorer's list, a row of smaller background tiles moves
// the other way behind it. Tiles are plain records painted by one widget from pixmaps made at the tile's size in
// device pixels; covers come from the background loader. One offset animates every move: a step glides, a held
// key chains steps at one album per 100 ms without stopping. Opening the album in the middle turns its tile into
// the list of its tracks; choosing a track plays it.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QPixmap>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "albums/albflow.h"
#include "gui/app/formhook.h"
#include "gui/cover_loader.h"
#include "session/session.h"

class QLabel;
class QListWidget;

namespace kk::albums {
class TAlbensuche;
}

namespace kk::gui {

class RowActions;
class Talbflow;

// The painted area: background picture, both tile rows, the placeholders with their texts.
class AlbflowFlaeche final : public QWidget {
    Q_OBJECT
public:
    explicit AlbflowFlaeche(Talbflow &flow);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    Talbflow &flow_;
};

// The browse picture: a press on its right half shows the next album, on its left half the one before.
class Blaetterbild final : public QWidget {
    Q_OBJECT
public:
    explicit Blaetterbild(QWidget *parent);
    void set_bild(const QPixmap &bild);

signals:
    void blaettern(kk::albums::flow::Richtung r);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPixmap bild_;
};

// The clock of the moves: while it runs it hands the milliseconds since its start to the flow, one frame every
// 16 ms on a precise beat (a late frame does not push the following ones back).
class Bewegungsuhr final : public QObject {
public:
    static constexpr int bildtakt_ms = 16;
    Bewegungsuhr();
    std::function<void(int ms)> tick;
    void start();
    void stop() { takt_.stop(); }
    bool laeuft() const { return takt_.isActive(); }
    int jetzt() const { return laeuft() ? static_cast<int>(seit_.elapsed()) : 0; }

private:
    QTimer takt_;
    QElapsedTimer seit_;
};

class Talbflow : public QDialog, public TFormHook {
    Q_OBJECT
public:
    Talbflow(kk::session::Session &session, kk::albums::TAlbensuche &alben, RowActions &aktionen, QWidget *haupt);
    ~Talbflow() override;

    // Shows the files of an album in the main window (the main window's `albumwaehlen`).
    std::function<void(const std::string &albenname)> albumwaehlen;

    // Builds the flow over album rows minobjref … maxobjref and shows it modally.
    void anzeigen(std::int64_t minobjref, std::int64_t maxobjref);
    // Everything before the window opens: false (after the warning) when the range is wrong.
    bool vorbereiten(std::int64_t minobjref, std::int64_t maxobjref);
    // Makes the window and its pictures for the monitor now, so that opening it later shows at once.
    void vorwaermen();

    // --- Moving and opening ---
    // One step; `gleiten`: a single glide, otherwise a link of a held key's chain, started at `zeit` of the
    // clock (now when negative).
    void schritt(kk::albums::flow::Richtung r, bool gleiten = true, int zeit = -1);
    // The album in the middle: its tile becomes the list of its tracks.
    void mittelalbum_oeffnen();
    // Plays the selected entry of the track list.
    void titel_abspielen();
    void titelliste_schliessen();

    // --- What the window shows (also for tests) ---
    const kk::albums::flow::Reihe &coverreihe() const { return reihe_; }
    const kk::albums::flow::Reihe &hintergrundreihe() const { return hreihe_; }
    const std::vector<kk::albums::flow::Kachel> &cover() const { return cover_; }
    const std::vector<kk::albums::flow::Kachel> &hintergrund() const { return hinter_; }
    // The album of the tile in the middle (where the row comes to rest), -1 for none.
    std::int64_t mittelalbum() const;
    // Steps taken since the flow opened.
    std::int64_t schritte() const { return schritte_; }
    // The visual offset of the cover row while it glides (0 at rest).
    double versatz() const { return versatz_; }
    bool bewegt_sich() const;
    // The tile under a point of the window (drawn position), -1 for none; its album in *album.
    int kachel_bei(QPoint p, std::int64_t *album = nullptr) const;
    // The tile's hint: album name, "\n\r", track count + " Titel".
    std::string hinweis(std::int64_t album) const;
    // True when the album's cover is loaded (false: the placeholder is drawn).
    bool hat_cover(std::int64_t album) const;
    // Every tile in sight shows what it is going to show (its cover, or the placeholder for good).
    bool sichtbare_fertig() const;
    QListWidget *titelliste() const { return titel_; }
    Blaetterbild *blaetterbild() const { return blaettern_; }
    AlbflowFlaeche *flaeche() const { return flaeche_; }
    CoverLoader &lader() { return lader_; }
    int kachelpixel() const { return pixel_; }
    // Frames painted and the paint time of the last one (for measuring).
    std::int64_t bilder() const { return bilder_gemalt_; }
    std::function<void(qint64 nanosekunden)> bei_bild;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *obj, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void done(int r) override;

private:
    friend class AlbflowFlaeche;

    struct Bild {
        QPixmap pixmap;
        bool bekannt = false; // asked the cache or the loader answered
    };
    struct Album {
        std::string name;
        std::string anzahl;
        QString datei; // the album's file, empty until asked (or none)
        bool datei_gelesen = false;
    };

    void aufbauen();
    void reihen_anlegen(QSize groesse, qreal dpr);
    void bilder_vorbereiten(QSize groesse, qreal dpr);
    void abbauen();
    const Album &album(std::int64_t a) const;
    Album &album_daten(std::int64_t a);
    void covers_anfordern();
    void cover_geladen(const QString &datei, int pixel);
    double versatz_bei(int t) const;
    void ticken(int ms);
    void reihen_neu_malen();
    void malen(QPainter &p);
    void kachel_malen(QPainter &p, int x, std::int64_t album);
    // The tiles as drawn: (left edge, album) for every cover tile that shows, with the gaps at either end filled.
    std::vector<std::pair<int, std::int64_t>> gezeichnete_cover() const;
    static QPixmap svg_bild(const QString &datei, QSize logisch, qreal dpr, bool deckend);
    void swipe(QPointF von, QPointF bis);
    void rad(int winkel);

    kk::session::Session &s_;
    kk::albums::TAlbensuche &alben_;
    RowActions &aktionen_;
    QWidget *haupt_;
    AlbflowFlaeche *flaeche_ = nullptr;
    QListWidget *titel_ = nullptr;
    Blaetterbild *blaettern_ = nullptr;
    QLabel *deko_ = nullptr;
    QLabel *titelpanel_ = nullptr;

    std::int64_t min_ = 0, max_ = -1;
    QSize gebaut_fuer_;
    kk::albums::flow::Reihe reihe_, hreihe_;
    std::vector<kk::albums::flow::Kachel> cover_, hinter_;
    int offene_kachel_ = -1;
    double versatz_ = 0;
    Bewegungsuhr uhr_;
    double glide_von_ = 0;
    int glide_start_ = 0, glide_dauer_ = 1;
    bool glide_linear_ = false;
    std::optional<kk::albums::flow::Richtung> gehalten_;
    int kettenzeit_ = 0;
    int radsumme_ = 0;
    QPointF wisch_start_;
    bool wischt_ = false;

    CoverLoader lader_;
    int pixel_ = 0;
    std::unordered_map<std::int64_t, Bild> bilder_;
    std::unordered_map<std::int64_t, Album> alben_daten_;
    QHash<QString, std::int64_t> datei_album_;
    QPixmap hintergrund_, kachelbild_, platzhalter_;
    QSize bilder_fuer_;
    qreal bilder_dpr_ = 0;
    QFont schrift_;
    std::int64_t bilder_gemalt_ = 0;
    std::int64_t schritte_ = 0;
};

} // namespace kk::gui
