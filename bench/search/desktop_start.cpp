// From the start of the desktop program to the hits of its first search painted: the program's own start sequence
// (settings, the main window, the remembered index opened) under a real X server, then a word typed into the
// search box and Enter, as a user does the moment the box takes input. Prints one line of milliseconds since the
// process started: the box taking input, the hits painted, and (when the index was opened from its search cache)
// the background load taken over.
//
//   desktop_start --data FOLDER WORD     (the folder's settings name the index to open: AKTUELL=…)
#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "app/startup.h"
#include "gui/app/klangkiste_app.h"
#include "gui/app/program.h"
#include "gui/app/qt_dialogs.h"
#include "gui/mainwindow/main_window.h"

namespace {

// Milliseconds since the kernel started this process.
double seit_prozessstart() {
    std::ifstream f("/proc/self/stat");
    std::string s((std::istreambuf_iterator<char>(f)), {});
    std::istringstream rest(s.substr(s.rfind(')') + 2));
    std::string feld;
    for (int i = 3; i <= 22; ++i)
        rest >> feld; // field 22: start time in clock ticks after boot
    timespec jetzt{};
    ::clock_gettime(CLOCK_BOOTTIME, &jetzt);
    const double start_ms = std::stod(feld) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    return static_cast<double>(jetzt.tv_sec) * 1000.0 + static_cast<double>(jetzt.tv_nsec) / 1e6 - start_ms;
}

class Gemalt : public QObject {
public:
    std::function<void()> bei_malen;
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Paint && bei_malen)
            QTimer::singleShot(0, this, bei_malen); // after this paint has reached the screen's buffer
        return QObject::eventFilter(o, e);
    }
};

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "desktop_start --data ORDNER WORT\n");
        return 2;
    }
    const QString wort = QString::fromUtf8(argv[3]);
    const bool schritte = std::getenv("KK_SCHRITTE") != nullptr;
    auto schritt = [&](const char *was) {
        if (schritte)
            std::fprintf(stderr, "%-28s %6.0f ms\n", was, seit_prozessstart());
    };
    schritt("main");
    kk::gui::KlangkisteApp app(argc, argv);
    schritt("Anwendung");
    kk::gui::QtDialogs dialogs;
    kk::app::StartupOptions optionen;
    optionen.args = {"--data", argv[2]};
    optionen.einzelinstanz = false;
    std::optional<kk::app::StartupState> state = kk::app::programm_starten(optionen, dialogs);
    if (!state)
        return 1;
    schritt("Einstellungen");
    kk::gui::Programm programm(*state, dialogs);
    kk::gui::TMainform &h = programm.mainform();
    dialogs.set_parent(&h);
    schritt("Fenster gebaut");
    h.show();
    schritt("gezeigt");

    double bereit = 0, gemalt = 0;
    auto *box = h.findChild<QComboBox *>(QStringLiteral(), Qt::FindChildrenRecursively);
    for (auto *c : h.findChildren<QComboBox *>())
        if (c->accessibleName() == QStringLiteral("Suche"))
            box = c;
    auto *liste = h.findChild<QAbstractItemView *>();
    for (auto *v : h.findChildren<QAbstractItemView *>())
        if (v->accessibleName() == QStringLiteral("Suchergebnis"))
            liste = v;
    if (!box || !liste)
        return 1;
    Gemalt filter;
    liste->viewport()->installEventFilter(&filter);
    kk::session::Session &s = programm.session();
    QTimer warten;
    bool gesucht = false;
    QObject::connect(&warten, &QTimer::timeout, [&] {
        if (gesucht || !box->isEnabled() || !box->isVisible() || !s.indexbestand().index_offen() ||
            QApplication::activeModalWidget())
            return;
        gesucht = true;
        bereit = seit_prozessstart();
        schritt("Index offen");
        filter.bei_malen = [&] {
            if (gemalt == 0 && s.ergebnisliste().trefferzahl() > 0) {
                gemalt = seit_prozessstart();
                std::printf("bereit %.0f ms  Treffer %lld gemalt %.0f ms  (Index aus dem Cache: %s)\n", bereit,
                            static_cast<long long>(s.ergebnisliste().trefferzahl()), gemalt,
                            s.db().aus_geruest() ? "ja" : "nein");
                std::fflush(stdout);
                QTimer::singleShot(3000, [] { QApplication::quit(); });
            }
        };
        box->lineEdit()->setText(wort);
        QKeyEvent druck(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box->lineEdit(), &druck);
        QKeyEvent los(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box->lineEdit(), &los);
    });
    warten.start(1);
    QElapsedTimer uhr;
    uhr.start();
    QTimer nachladen;
    QObject::connect(&nachladen, &QTimer::timeout, [&] {
        if (gemalt > 0 && !s.db().aus_geruest()) {
            std::printf("Zellen im Speicher nach %.0f ms\n", seit_prozessstart());
            std::fflush(stdout);
            nachladen.stop();
        }
    });
    nachladen.start(5);
    QTimer::singleShot(60000, [] { QApplication::quit(); });
    const int status = QApplication::exec();
    dialogs.set_parent(nullptr);
    return gemalt > 0 ? status : 1;
}
