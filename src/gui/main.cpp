/*
 * Starts the program. It creates the application object, installs German translations for Qt's own
 * texts when they load, passes each command-line argument after the program name to
 * programm_starten, and exits with 1 when that returns no state. Otherwise the main window is
 * built on that state and shown only for a visible start, and the event loop runs.
 */
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/startup.h"
#include "klangkiste_app.h"
#include "main_window.h"
#include "qt_dialogs.h"

int main(int argc, char **argv) {
    kk::gui::KlangkisteApp app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Klangkiste"));
    QApplication::setDesktopFileName(QStringLiteral("klangkiste"));

    // Qt's own buttons and dialogs in German, like the rest of the program.
    QTranslator qt_de;
    if (qt_de.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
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

    kk::gui::TMainform mainform(*state, dialogs);
    // Dialogs opened from here on get the main window as their parent.
    dialogs.set_parent(&mainform);
    if (state->sichtbarer_start)
        mainform.show();
    return QApplication::exec();
}
