#include "gui/albums/albflow.h"

#include <QApplication>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QToolTip>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "albums/albensuche.h"
#include "gui/app/qt_dialogs.h"
#include "gui/app/row_actions.h"
#include "platform/text.h"

namespace kk::gui {

namespace fl = kk::albums::flow;
using fl::Richtung;

namespace {

// How many albums beyond the visible ones are loaded ahead on either side.
constexpr int vorlauf = 8;
// A single step glides this long; a held key moves one album per chain link.
constexpr int gleitzeit_ms = 150;
// A swipe needs this much way (in logical pixels) along its main direction.
constexpr qreal wischweg = 40;
// One notch of a mouse wheel.
constexpr int radraste = 120;

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The painted area

AlbflowFlaeche::AlbflowFlaeche(Talbflow &flow) : QWidget(&flow), flow_(flow) {
    setObjectName(QStringLiteral("albflowflaeche"));
    setAccessibleName(QStringLiteral("Alben"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setMouseTracking(false);
}

void AlbflowFlaeche::paintEvent(QPaintEvent *) {
    QElapsedTimer t;
    t.start();
    QPainter p(this);
    flow_.malen(p);
    ++flow_.bilder_gemalt_;
    if (flow_.bei_bild)
        flow_.bei_bild(t.nsecsElapsed());
}

void AlbflowFlaeche::mousePressEvent(QMouseEvent *event) {
    // A click on any cover opens the album in the middle.
    if (event->button() == Qt::LeftButton && flow_.kachel_bei(event->position().toPoint()) >= 0)
        flow_.mittelalbum_oeffnen();
}

void AlbflowFlaeche::wheelEvent(QWheelEvent *event) {
    const QPoint w = event->angleDelta();
    flow_.rad(std::abs(w.x()) > std::abs(w.y()) ? w.x() : w.y());
    event->accept();
}

bool AlbflowFlaeche::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto *h = static_cast<QHelpEvent *>(event);
        std::int64_t album = -1;
        if (flow_.kachel_bei(h->pos(), &album) >= 0)
            QToolTip::showText(h->globalPos(), qs(flow_.hinweis(album)).remove(QLatin1Char('\r')), this);
        else
            QToolTip::hideText();
        return true;
    }
    // Our own swipe recogniser: one finger, the way from touching to lifting decides.
    case QEvent::TouchBegin: {
        auto *t = static_cast<QTouchEvent *>(event);
        if (t->points().size() == 1) {
            flow_.wisch_start_ = t->points().first().position();
            flow_.wischt_ = true;
        }
        event->accept();
        return true;
    }
    case QEvent::TouchUpdate:
        if (static_cast<QTouchEvent *>(event)->points().size() != 1)
            flow_.wischt_ = false;
        event->accept();
        return true;
    case QEvent::TouchEnd: {
        auto *t = static_cast<QTouchEvent *>(event);
        if (flow_.wischt_ && !t->points().isEmpty())
            flow_.swipe(flow_.wisch_start_, t->points().first().position());
        flow_.wischt_ = false;
        event->accept();
        return true;
    }
    case QEvent::TouchCancel:
        flow_.wischt_ = false;
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The browse picture

Blaetterbild::Blaetterbild(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("img_hg_blaettern"));
    setAccessibleName(QStringLiteral("Blättern"));
    setToolTip(QStringLiteral("linke Hälfte: voriges Album, rechte Hälfte: nächstes Album"));
    setFixedSize(265, 57);
    setCursor(Qt::PointingHandCursor);
}

void Blaetterbild::set_bild(const QPixmap &bild) {
    bild_ = bild;
    update();
}

void Blaetterbild::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.drawPixmap(rect(), bild_);
}

void Blaetterbild::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        emit blaettern(fl::blaettern(static_cast<int>(event->position().x()), width()));
}

// ---------------------------------------------------------------------------------------------------------------
// The clock

Bewegungsuhr::Bewegungsuhr() {
    takt_.setTimerType(Qt::PreciseTimer);
    takt_.setInterval(bildtakt_ms);
    connect(&takt_, &QTimer::timeout, this, [this] {
        if (tick)
            tick(jetzt());
    });
}

void Bewegungsuhr::start() {
    seit_.start();
    takt_.start();
}

// ---------------------------------------------------------------------------------------------------------------
// The window

Talbflow::Talbflow(kk::session::Session &session, kk::albums::TAlbensuche &alben, RowActions &aktionen, QWidget *haupt)
    : QDialog(haupt, Qt::Window | Qt::FramelessWindowHint), TFormHook(this), s_(session), alben_(alben),
      aktionen_(aktionen), haupt_(haupt) {
    setObjectName(QStringLiteral("albflow"));
    setWindowTitle(QString::fromUtf8(fl::fenster_titel));
    setAccessibleName(QString::fromUtf8(fl::fenster_titel));
    setModal(true);
    QPalette weiss = palette();
    weiss.setColor(QPalette::Window, Qt::white);
    setPalette(weiss);

    flaeche_ = new AlbflowFlaeche(*this);
    titelpanel_ = new QLabel(QString::fromUtf8(fl::titel_leer), flaeche_);
    titelpanel_->setObjectName(QStringLiteral("laufendertitel"));
    titelpanel_->setAccessibleName(QStringLiteral("laufender Titel"));
    QFont titelschrift = titelpanel_->font();
    titelschrift.setPointSize(14);
    titelschrift.setBold(true);
    titelpanel_->setFont(titelschrift);
    titelpanel_->setStyleSheet(QStringLiteral("color: #004444"));
    titelpanel_->setMinimumWidth(400);
    titelpanel_->move(24, 24);
    blaettern_ = new Blaetterbild(flaeche_);
    deko_ = new QLabel(flaeche_);
    deko_->setObjectName(QStringLiteral("img_hg_alben"));
    deko_->setAccessibleName(QStringLiteral("Bild: Alben"));
    deko_->setFixedSize(241, 65);
    titel_ = new QListWidget(flaeche_);
    titel_->setObjectName(QStringLiteral("titelliste"));
    titel_->setAccessibleName(QStringLiteral("Titel des Albums"));
    titel_->setUniformItemSizes(true);
    // Read from a distance, like the covers.
    QFont listenschrift = titel_->font();
    listenschrift.setPointSize(14);
    titel_->setFont(listenschrift);
    titel_->setSpacing(2);
    titel_->installEventFilter(this);
    titel_->hide();

    schrift_.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    schrift_.setPointSize(16);
    schrift_.setBold(true);

    uhr_.tick = [this](int ms) { ticken(ms); };
    connect(blaettern_, &Blaetterbild::blaettern, this, [this](Richtung r) { schritt(r); });
    connect(&lader_, &CoverLoader::geladen, this, &Talbflow::cover_geladen);
    connect(titel_, &QListWidget::itemDoubleClicked, this, [this] { titel_abspielen(); });
}

Talbflow::~Talbflow() {
    uhr_.stop();
    uhr_.tick = nullptr;
    lader_.schliessen();
}

void Talbflow::anzeigen(std::int64_t minobjref, std::int64_t maxobjref) {
    if (!vorbereiten(minobjref, maxobjref))
        return;
    exec();
}

bool Talbflow::vorbereiten(std::int64_t minobjref, std::int64_t maxobjref) {
    if (maxobjref < minobjref) {
        s_.dialogs().warning(fl::aufruffehler_text);
        return false;
    }
    abbauen();
    min_ = minobjref;
    max_ = maxobjref;
    lader_.oeffnen(s_.konfig().coveroptdatei);
    titelpanel_->setText(QString::fromUtf8(fl::titel_leer));
    aufbauen();
    flaeche_->setFocus();
    return true;
}

// The window over the work area of the main window's monitor, both rows laid out for it, the pictures made at
// their sizes in device pixels.
void Talbflow::aufbauen() {
    QScreen *bildschirm = haupt_ && haupt_->screen() ? haupt_->screen() : QGuiApplication::primaryScreen();
    const QRect bereich = bildschirm ? bildschirm->availableGeometry() : QRect(0, 0, 1024, 768);
    if (geometry() != bereich)
        setGeometry(bereich);
    reihen_anlegen(bereich.size(), bildschirm ? bildschirm->devicePixelRatio() : 1.0);
}

void Talbflow::reihen_anlegen(QSize groesse, qreal dpr) {
    gebaut_fuer_ = groesse;
    flaeche_->setGeometry(0, 0, groesse.width(), groesse.height());
    const int w = groesse.width(), h = groesse.height();
    reihe_ = fl::coverreihe(w, h, w);
    hreihe_ = fl::hintergrundreihe(w, h);
    cover_ = fl::coverkacheln(reihe_, min_, max_);
    hinter_ = fl::hintergrundkacheln(hreihe_);
    offene_kachel_ = -1;
    versatz_ = 0;

    const int pixel = static_cast<int>(std::lround(reihe_.groesse * dpr));
    if (pixel != pixel_) {
        bilder_.clear();
        pixel_ = pixel;
    }
    bilder_vorbereiten(groesse, dpr);
    blaettern_->move(w - blaettern_->width() - 12, 12);
    deko_->move(w - deko_->width() - 12, h - deko_->height() - 12);
    covers_anfordern();
    flaeche_->update();
}

void Talbflow::abbauen() {
    uhr_.stop();
    gehalten_.reset();
    radsumme_ = 0;
    wischt_ = false;
    lader_.schliessen();
    titel_->hide();
    titel_->clear();
    offene_kachel_ = -1;
    versatz_ = 0;
    schritte_ = 0;
    cover_.clear();
    hinter_.clear();
    bilder_.clear();
    alben_daten_.clear();
    datei_album_.clear();
}

// The built-in pictures at the sizes of a window of `groesse`, made once for each size and density.
void Talbflow::bilder_vorbereiten(QSize groesse, qreal dpr) {
    if (groesse == bilder_fuer_ && dpr == bilder_dpr_)
        return;
    bilder_fuer_ = groesse;
    bilder_dpr_ = dpr;
    const fl::Reihe c = fl::coverreihe(groesse.width(), groesse.height(), groesse.width());
    const fl::Reihe h = fl::hintergrundreihe(groesse.width(), groesse.height());
    // The floor of the background: as wide as the window, its proportions kept, at the bottom.
    QSize boden = QSvgRenderer(QStringLiteral(":/alb_hintergrund.svg")).defaultSize();
    boden.scale(groesse.width(), groesse.height(), Qt::KeepAspectRatio);
    hintergrund_ = svg_bild(QStringLiteral(":/alb_hintergrund.svg"), boden, dpr, true);
    kachelbild_ = svg_bild(QStringLiteral(":/alb_kachel.svg"), QSize(h.groesse, h.groesse), dpr, true);
    platzhalter_ = svg_bild(QStringLiteral(":/alb_platzhalter.svg"), QSize(c.groesse, c.groesse), dpr, true);
    blaettern_->set_bild(svg_bild(QStringLiteral(":/alb_blaettern.svg"), blaettern_->size(), dpr, false));
    deko_->setPixmap(svg_bild(QStringLiteral(":/alb_alben.svg"), deko_->size(), dpr, false));
    // The first placeholder text does not wait for the font to be looked up and its letters drawn.
    QImage probe(64, 32, QImage::Format_RGB32);
    QPainter p(&probe);
    p.setFont(schrift_);
    p.drawText(0, 24, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÜ abcdefghijklmnopqrstuvwxyzäöüß 0123456789"));
}

void Talbflow::vorwaermen() {
    if (isVisible())
        return;
    QScreen *bildschirm = haupt_ && haupt_->screen() ? haupt_->screen() : QGuiApplication::primaryScreen();
    if (!bildschirm)
        return;
    setGeometry(bildschirm->availableGeometry());
    create();
    bilder_vorbereiten(bildschirm->availableGeometry().size(), bildschirm->devicePixelRatio());
}

// A built-in picture at `logisch` × its device pixel ratio; an opaque one is made without alpha (drawn faster).
QPixmap Talbflow::svg_bild(const QString &datei, QSize logisch, qreal dpr, bool deckend) {
    QImage bild(logisch * dpr, deckend ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    bild.fill(deckend ? Qt::white : Qt::transparent);
    QSvgRenderer svg(datei);
    QPainter p(&bild);
    svg.render(&p);
    p.end();
    QPixmap pm = QPixmap::fromImage(std::move(bild));
    pm.setDevicePixelRatio(dpr);
    return pm;
}

void Talbflow::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // The window got another size than it was built for (a window manager, another work area): the rows are
    // laid out anew for it.
    if (max_ >= min_ && size() != gebaut_fuer_)
        reihen_anlegen(size(), devicePixelRatioF());
    else
        flaeche_->setGeometry(rect());
}

void Talbflow::done(int r) {
    abbauen();
    max_ = min_ - 1;
    QDialog::done(r);
}

// ---------------------------------------------------------------------------------------------------------------
// Albums and covers

Talbflow::Album &Talbflow::album_daten(std::int64_t a) {
    auto [it, neu] = alben_daten_.try_emplace(a);
    if (neu) {
        it->second.name = alben_.albumname(a);
        it->second.anzahl = alben_.grid().getcell(1, a);
    }
    return it->second;
}

const Talbflow::Album &Talbflow::album(std::int64_t a) const {
    return const_cast<Talbflow *>(this)->album_daten(a);
}

std::string Talbflow::hinweis(std::int64_t a) const {
    const Album &d = album(a);
    return d.name + "\n\r" + d.anzahl + fl::titel_suffix;
}

bool Talbflow::hat_cover(std::int64_t a) const {
    const auto it = bilder_.find(a);
    return it != bilder_.end() && it->second.bekannt && !it->second.pixmap.isNull();
}

bool Talbflow::sichtbare_fertig() const {
    for (const auto &[x, a] : gezeichnete_cover()) {
        const auto it = bilder_.find(a);
        if (it == bilder_.end() || !it->second.bekannt)
            return false;
    }
    return true;
}

// The covers of the tiles in sight, from the middle outwards, then the albums ahead on either side. Pixmaps of
// albums out of that reach are let go (the loader's cache keeps them).
void Talbflow::covers_anfordern() {
    if (cover_.empty() || pixel_ <= 0)
        return;
    const int mitte = flaeche_->width() / 2;
    std::vector<std::pair<int, std::int64_t>> sicht = gezeichnete_cover();
    std::sort(sicht.begin(), sicht.end(), [this, mitte](const auto &a, const auto &b) {
        return std::abs(a.first + reihe_.groesse / 2 - mitte) < std::abs(b.first + reihe_.groesse / 2 - mitte);
    });
    std::vector<std::int64_t> alben;
    std::unordered_set<std::int64_t> gesehen;
    auto dazu = [&](std::int64_t a) {
        if (a >= min_ && a <= max_ && gesehen.insert(a).second)
            alben.push_back(a);
    };
    for (const auto &[x, a] : sicht)
        dazu(a);
    // Beyond the tiles in sight the ring goes on from the middle album.
    std::int64_t vor = mittelalbum(), zurueck = vor;
    if (vor >= min_) {
        const int reichweite = (static_cast<int>(sicht.size()) + 1) / 2 + vorlauf;
        for (int i = 0; i < reichweite; ++i) {
            vor = fl::naechstes_album(vor, min_, max_);
            zurueck = fl::voriges_album(zurueck, min_, max_);
            dazu(vor);
            dazu(zurueck);
        }
    }
    std::vector<CoverAuftrag> auftraege;
    for (const std::int64_t a : alben) {
        Album &d = album_daten(a);
        if (!d.datei_gelesen) {
            d.datei_gelesen = true;
            if (const auto pfad = alben_.dateipfad(a))
                d.datei = qs(*pfad);
        }
        Bild &b = bilder_[a];
        if (b.bekannt)
            continue;
        if (d.datei.isEmpty()) {
            b.bekannt = true;
            continue;
        }
        datei_album_.insert(d.datei, a);
        if (lader_.nachsehen(d.datei, pixel_, b.pixmap))
            b.bekannt = true;
        else
            auftraege.push_back({d.datei, pixel_});
    }
    for (auto it = bilder_.begin(); it != bilder_.end();) {
        if (gesehen.count(it->first)) {
            ++it;
            continue;
        }
        if (const auto d = alben_daten_.find(it->first); d != alben_daten_.end())
            datei_album_.remove(d->second.datei);
        it = bilder_.erase(it);
    }
    lader_.anfordern(auftraege);
}

void Talbflow::cover_geladen(const QString &datei, int pixel) {
    if (pixel != pixel_)
        return;
    const auto it = datei_album_.constFind(datei);
    if (it == datei_album_.constEnd())
        return;
    const std::int64_t album = it.value();
    Bild &b = bilder_[album];
    b.bekannt = lader_.nachsehen(datei, pixel, b.pixmap);
    // A cover loaded ahead waits for its tile to come into sight.
    for (const auto &[x, a] : gezeichnete_cover())
        if (a == album) {
            reihen_neu_malen();
            break;
        }
}

// ---------------------------------------------------------------------------------------------------------------
// Painting

std::vector<std::pair<int, std::int64_t>> Talbflow::gezeichnete_cover() const {
    std::vector<std::pair<int, std::int64_t>> v;
    const int dx = static_cast<int>(std::lround(versatz_));
    for (const fl::Kachel &k : cover_)
        if (k.album >= min_ && k.album <= max_)
            v.emplace_back(k.links + dx, k.album);
    if (v.empty())
        return v;
    std::sort(v.begin(), v.end());
    // While a move glides the row may leave a gap at an end: the ring goes on there.
    const int s = reihe_.schritt, breite = flaeche_->width();
    while (v.front().first > 0)
        v.insert(v.begin(), {v.front().first - s, fl::voriges_album(v.front().second, min_, max_)});
    while (v.back().first + reihe_.groesse < breite)
        v.emplace_back(v.back().first + s, fl::naechstes_album(v.back().second, min_, max_));
    std::erase_if(v, [this, breite](const auto &e) { return e.first + reihe_.groesse <= 0 || e.first >= breite; });
    return v;
}

int Talbflow::kachel_bei(QPoint p, std::int64_t *album) const {
    if (p.y() < reihe_.oben || p.y() >= reihe_.oben + reihe_.groesse)
        return -1;
    const auto v = gezeichnete_cover();
    for (std::size_t i = 0; i < v.size(); ++i)
        if (p.x() >= v[i].first && p.x() < v[i].first + reihe_.groesse) {
            if (album)
                *album = v[i].second;
            return static_cast<int>(i);
        }
    return -1;
}

void Talbflow::malen(QPainter &p) {
    const QRect r = flaeche_->rect();
    p.fillRect(r, Qt::white);
    if (!hintergrund_.isNull()) {
        const QSizeF hg = hintergrund_.deviceIndependentSize();
        p.drawPixmap(QPointF((r.width() - hg.width()) / 2, r.height() - hg.height()), hintergrund_);
    }
    if (cover_.empty())
        return;
    // The background row moves the other way, by its own step per album.
    if (!hinter_.empty() && reihe_.schritt > 0) {
        const int hs = hreihe_.schritt;
        const int dx = static_cast<int>(std::lround(-versatz_ * hs / reihe_.schritt));
        // All background tiles look alike: the row is drawn from its leftmost tile on, gaps at the ends filled.
        int links = INT_MAX;
        for (const fl::Kachel &k : hinter_)
            links = std::min(links, k.links + dx);
        while (links > 0)
            links -= hs;
        for (int x = links; x < r.width(); x += hs)
            if (x + hreihe_.groesse > 0)
                p.drawPixmap(QPoint(x, hreihe_.oben), kachelbild_);
    }
    const int offen_x = offene_kachel_ >= 0 ? cover_[static_cast<std::size_t>(offene_kachel_)].links : INT_MIN;
    for (const auto &[x, a] : gezeichnete_cover()) {
        if (x == offen_x && titel_->isVisible())
            continue;
        kachel_malen(p, x, a);
    }
}

void Talbflow::kachel_malen(QPainter &p, int x, std::int64_t a) {
    const QRect ziel(x, reihe_.oben, reihe_.groesse, reihe_.groesse);
    const auto it = bilder_.find(a);
    if (it != bilder_.end() && !it->second.pixmap.isNull()) {
        p.drawPixmap(ziel, it->second.pixmap);
        return;
    }
    p.drawPixmap(ziel.topLeft(), platzhalter_);
    const Album &d = album(a);
    p.setFont(schrift_);
    p.setPen(QColor(0, 68, 68));
    const QFontMetrics fm(schrift_);
    const int breite = reihe_.groesse - 20;
    p.drawText(QRect(x + 10, ziel.top() + 20, breite, fm.height()), Qt::AlignLeft | Qt::AlignTop,
               fm.elidedText(qs(d.name), Qt::ElideRight, breite));
    p.drawText(QRect(x + 10, ziel.top() + 50, breite, fm.height()), Qt::AlignLeft | Qt::AlignTop,
               qs(d.anzahl + fl::titel_suffix));
}

// ---------------------------------------------------------------------------------------------------------------
// Moving

// Only the band of the two rows changes while they move.
void Talbflow::reihen_neu_malen() {
    const int oben = std::min(hreihe_.oben, reihe_.oben);
    const int unten = std::max(hreihe_.oben + hreihe_.groesse, reihe_.oben + reihe_.groesse);
    flaeche_->update(0, oben, flaeche_->width(), unten - oben);
}

bool Talbflow::bewegt_sich() const {
    return uhr_.laeuft();
}

// The offset of the current glide at time t of the clock: from glide_von_ down to zero, eased out or linear.
double Talbflow::versatz_bei(int t) const {
    const double p = std::clamp(static_cast<double>(t - glide_start_) / glide_dauer_, 0.0, 1.0);
    static const QEasingCurve auslaufen(QEasingCurve::OutCubic);
    const double k = glide_linear_ ? p : auslaufen.valueForProgress(p);
    return glide_von_ * (1.0 - k);
}

// One clock drives every move, and it keeps running while a key is held: a link of the chain starts its glide
// on the 100 ms beat of the chain (not on the frame that notices it), so the row moves at one even speed and no
// frame waits for a timer to come round again.
void Talbflow::ticken(int ms) {
    if (gehalten_) {
        // After a stall (a slow disk, a busy machine) the chain does not race to catch up.
        if (ms - kettenzeit_ > 3 * fl::movetimer_ms)
            kettenzeit_ = ms - fl::movetimer_ms;
        while (gehalten_ && ms - kettenzeit_ >= fl::movetimer_ms) {
            kettenzeit_ += fl::movetimer_ms;
            schritt(*gehalten_, false, kettenzeit_);
        }
    }
    versatz_ = versatz_bei(ms);
    reihen_neu_malen();
    if (!gehalten_ && ms >= glide_start_ + glide_dauer_) {
        versatz_ = 0;
        uhr_.stop();
    }
}

void Talbflow::schritt(Richtung r, bool gleiten, int zeit) {
    if (cover_.empty() || reihe_.schritt <= 0)
        return;
    if (titel_->isVisible())
        titelliste_schliessen();
    if (!uhr_.laeuft()) {
        glide_von_ = versatz_;
        glide_start_ = 0;
        glide_dauer_ = 1;
        uhr_.start();
    }
    const int t = zeit >= 0 ? zeit : uhr_.jetzt();
    const int s = reihe_.schritt;
    fl::schritt_cover(cover_, r, s, min_, max_);
    ++schritte_;
    fl::schritt_hintergrund(hinter_, r, hreihe_.schritt);
    // The tiles are at their targets now; the offset puts them back where they were seen and glides to zero.
    // Taps faster than the glide never let the row fall more than two albums behind.
    const double weg = r == Richtung::rueckwaerts ? -s : s;
    glide_von_ = std::clamp(versatz_bei(t) - weg, -2.0 * s, 2.0 * s);
    glide_start_ = t;
    glide_linear_ = !gleiten;
    glide_dauer_ = std::max(1, gleiten ? gleitzeit_ms
                                       : static_cast<int>(std::lround(fl::movetimer_ms * std::abs(glide_von_) / s)));
    versatz_ = versatz_bei(uhr_.jetzt());
    reihen_neu_malen();
    if (const std::int64_t a = mittelalbum(); a >= min_)
        flaeche_->setAccessibleDescription(qs(hinweis(a)).remove(QLatin1Char('\r')));
    covers_anfordern();
}

void Talbflow::rad(int winkel) {
    // Fine-grained wheels and touchpads send parts of a notch: they add up.
    radsumme_ += winkel;
    while (radsumme_ <= -radraste) {
        radsumme_ += radraste;
        schritt(Richtung::rueckwaerts);
    }
    while (radsumme_ >= radraste) {
        radsumme_ -= radraste;
        schritt(Richtung::vorwaerts);
    }
}

void Talbflow::swipe(QPointF von, QPointF bis) {
    const QPointF d = bis - von;
    if (std::abs(d.x()) >= std::abs(d.y())) {
        if (d.x() <= -wischweg)
            schritt(Richtung::rueckwaerts);
        else if (d.x() >= wischweg)
            schritt(Richtung::vorwaerts);
        else if (std::abs(d.x()) < 8 && kachel_bei(bis.toPoint()) >= 0)
            mittelalbum_oeffnen(); // a tap on a cover
        return;
    }
    if (d.y() >= wischweg)
        mittelalbum_oeffnen();
}

void Talbflow::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // The first press moves at once; while the key stays down the chain moves on every 100 ms. The
        // keyboard's own repeats add nothing.
        if (!event->isAutoRepeat()) {
            const Richtung r = event->key() == Qt::Key_Left ? Richtung::vorwaerts : Richtung::rueckwaerts;
            gehalten_.reset();
            schritt(r, true);
            gehalten_ = r;
            kettenzeit_ = uhr_.jetzt();
        }
        event->accept();
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!event->isAutoRepeat()) {
            if (titel_->isVisible())
                titel_abspielen();
            else
                mittelalbum_oeffnen();
        }
        event->accept();
        return;
    case Qt::Key_Escape:
        event->accept();
        reject();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void Talbflow::keyReleaseEvent(QKeyEvent *event) {
    if ((event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) && !event->isAutoRepeat()) {
        gehalten_.reset();
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void Talbflow::changeEvent(QEvent *event) {
    QDialog::changeEvent(event);
    // A key let go in another window never says so here.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        gehalten_.reset();
}

bool Talbflow::eventFilter(QObject *obj, QEvent *event) {
    // The track list keeps Up and Down; the keys of the flow go on to the window.
    if (obj == titel_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto *k = static_cast<QKeyEvent *>(event);
        switch (k->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (event->type() == QEvent::KeyPress)
                keyPressEvent(k);
            else
                keyReleaseEvent(k);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(obj, event);
}

// ---------------------------------------------------------------------------------------------------------------
// The album in the middle and its tracks

std::int64_t Talbflow::mittelalbum() const {
    const int i = fl::mittelkachel(cover_, reihe_.groesse, flaeche_->width());
    return i < 0 ? -1 : cover_[static_cast<std::size_t>(i)].album;
}

void Talbflow::mittelalbum_oeffnen() {
    const int i = fl::mittelkachel(cover_, reihe_.groesse, flaeche_->width());
    if (i < 0)
        return;
    const std::int64_t a = cover_[static_cast<std::size_t>(i)].album;
    if (titel_->isVisible() || a < min_ || a > max_)
        return;
    // The row stands still under the list.
    uhr_.stop();
    gehalten_.reset();
    versatz_ = 0;
    offene_kachel_ = i;
    const fl::Kachel &k = cover_[static_cast<std::size_t>(i)];
    titel_->setGeometry(k.links, reihe_.oben, reihe_.groesse, reihe_.groesse);
    titel_->clear();
    auto *warte = new QListWidgetItem(QString::fromUtf8(fl::warte_eintrag));
    warte->setFlags(Qt::NoItemFlags);
    titel_->addItem(warte);
    titel_->setEnabled(false);
    titel_->show();
    flaeche_->repaint();

    alben_.grid().setrow(a);
    if (albumwaehlen)
        albumwaehlen(alben_.albumname(a));
    // The search may have let the user close the flow meanwhile.
    if (!isVisible() || offene_kachel_ != i)
        return;
    auto &liste = s_.ergebnisliste();
    titel_->clear();
    const std::int64_t n = liste.trefferzahl();
    for (std::int64_t r = 0; r < n; ++r)
        titel_->addItem(qs(liste.grid().getcell(0, r)));
    titel_->setEnabled(true);
    if (titel_->count() > 0)
        titel_->setCurrentRow(0);
    titel_->setFocus();
}

void Talbflow::titel_abspielen() {
    if (!titel_->isVisible() || !titel_->isEnabled())
        return;
    const int r = titel_->currentRow();
    const auto &grid = s_.ergebnisliste().grid();
    if (r < 0 || r >= grid.rowcount() || !titel_->currentItem() || !titel_->currentItem()->isSelected())
        return;
    s_.display().select_row(r);
    aktionen_.abspielen_zeile(r);
}

void Talbflow::titelliste_schliessen() {
    titel_->hide();
    titel_->clear();
    offene_kachel_ = -1;
    flaeche_->setFocus();
    flaeche_->update();
}

} // namespace kk::gui
