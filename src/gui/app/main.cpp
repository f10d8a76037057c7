#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTranslator>
#include <csignal>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

#include "app/konfig_fenster.h"
#include "app/startup.h"
#include "app/syspfadutil.h"
#include "gui/app/klangkiste_app.h"
#include "gui/app/program.h"
#include "gui/app/qt_dialogs.h"
#include "gui/app/stil.h"
#include "gui/tageditor/tageditor.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/text.h"
#include "ui/recording_dialogs.h"

namespace {

// SIGTERM and SIGINT (logout, `kill`, Ctrl+C in a terminal) close the main window in order, so the settings are
// saved as on any other end. The handler only writes to a socket; the event loop does the rest.
int signal_fds[2] = {-1, -1};

void on_signal(int) {
    char c = 1;
    ssize_t ignored = ::write(signal_fds[0], &c, 1);
    (void)ignored;
}

void close_on_signals(QWidget *mainform) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_fds) != 0)
        return;
    auto *notifier = new QSocketNotifier(signal_fds[1], QSocketNotifier::Read, mainform);
    QObject::connect(notifier, &QSocketNotifier::activated, mainform, [mainform] {
        char c;
        ssize_t ignored = ::read(signal_fds[1], &c, 1);
        (void)ignored;
        mainform->close();
        QApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

} // namespace

int main(int argc, char **argv) {
    kk::platform::speicher_behalten();
    // Scaling for high-density monitors can only be switched off before the application object exists; the
    // setting is read from the settings file directly (the user's own QT_ENABLE_HIGHDPI_SCALING wins).
    {
        kk::ui::RecordingDialogs stumm;
        if (!std::getenv("QT_ENABLE_HIGHDPI_SCALING") &&
            !kk::app::dpiscaling_beim_start(kk::app::datenpfad_ermitteln("Klangkiste", false, stumm)))
            ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    }
    kk::gui::KlangkisteApp app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Klangkiste"));
    QApplication::setDesktopFileName(QStringLiteral("de.klangkiste.Klangkiste"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/klangkiste.svg")));

    // Qt's own buttons and dialogs in German, like the rest of the program, unless the user chose "EN" for this
    // program file in the settings window (or, before that, in the tag editor's menu); read at the start only.
    std::string sprache = kk::app::startwert_lesen(
        kk::app::startwerte_datei(kk::gui::us(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))),
        kk::gui::us(QCoreApplication::applicationFilePath()), kk::app::startwert_sprache);
    if (sprache.empty())
        sprache = kk::platform::trim_copy(kk::platform::read_file(kk::gui::TTageditor::sprachdatei()).value_or(""));
    kk::gui::sprache_beim_start_setzen(kk::gui::qs(sprache));
    QTranslator qt_de;
    if (sprache != "EN" && qt_de.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt_de);

    kk::gui::QtDialogs dialogs;
    kk::app::StartupOptions options;
    const QStringList args = QApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i)
        options.args.push_back(kk::gui::us(args[i]));
    std::optional<kk::app::StartupState> state = kk::app::programm_starten(options, dialogs);
    if (!state)
        return 1;
    app.set_report_context(&*state, &dialogs);
    // The stored style; an unknown name gives the desktop's look and stays stored as it is.
    kk::gui::stil_anwenden(kk::gui::qs(state->konfig.STYLENAME));

    // The composition root: the session, the windows, the shared actions. Remote control will be a dispatcher
    // over the session and the row actions with a thin D-Bus adaptor made here, never the window itself.
    kk::gui::Programm programm(*state, dialogs);
    kk::gui::TMainform &mainform = programm.mainform();
    dialogs.set_parent(&mainform);
    if (kk::gui::stil_aktiv() != kk::gui::stil_windows)
        kk::gui::glyphen_einfaerben(&mainform);
    close_on_signals(&mainform);
    // A session that ends quits the application without closing its windows first.
    QObject::connect(&app, &QApplication::aboutToQuit, &mainform, [&mainform] { mainform.close(); });
    if (state->sichtbarer_start)
        mainform.show();
    const int status = QApplication::exec();
    dialogs.set_parent(nullptr);
    return status;
}
