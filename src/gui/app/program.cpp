/*
 * Builds the desktop program and ties its parts together. The constructor makes the session around
 * the Qt event pump and main-thread helpers, then the shared row actions and the main window. It
 * then registers a factory for every window in the registry, connects the remote control, and
 * watches for activation requests. Each factory captures the main window as parent and the session
 * by reference, and some reach other windows through the registry. The destructor takes the parts
 * down in a fixed order, so that nothing outlives what it refers to.
 */
#include "gui/app/program.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>

#include "gui/albums/albenexplorer.h"
#include "gui/albums/albflow.h"
#include "gui/app/qt_dialogs.h"
#include "gui/app/stil.h"
#include "gui/indexwindows/indexerstellen.h"
#include "gui/indexwindows/indexverwaltung.h"
#include "gui/indexwindows/statusframe.h"
#include "gui/info/editor.h"
#include "gui/info/infoform.h"
#include "gui/info/kleine_fenster.h"
#include "gui/output/dateicopy.h"
#include "gui/output/kopierstatus.h"
#include "gui/output/zwischenablagewahl.h"
#include "gui/playlists/markierungsimport.h"
#include "gui/playlists/playlistexport.h"
#include "gui/playlists/playlistimport.h"
#include "gui/playlists/userplayliste.h"
#include "gui/remote/fernsteuerung.h"
#include "gui/settings/konfig.h"
#include "gui/tageditor/tageditor.h"
#include "gui/viewers/exportliste.h"
#include "gui/viewers/picview.h"
#include "gui/viewers/zinfviewer.h"

namespace kk::gui {

// Members are initialised in the header's declaration order. This is why pumpe_ and hauptthread_
// exist before the session takes them, fenster_ exists before the row actions get it, and the row
// actions exist before the main window.
Programm::Programm(kk::app::StartupState &state, kk::ui::Dialogs &dialogs)
    : session_(std::make_unique<kk::session::Session>(
          state.konfig, kk::session::Orte{state.Datenpfad, state.Startpfad, state.Programmversion}, dialogs, pumpe_,
          hauptthread_)),
      aktionen_(std::make_unique<RowActions>(*session_, fenster_)),
      mainform_(std::make_unique<TMainform>(state, *session_, fenster_, *aktionen_)) {
    // Windows are registered before the remote control, because the remote control's editor
    // callback and the settings window's trace hook look windows up in the same registry.
    fenster_eintragen();
    fernsteuerung_anmelden();
    // The index button shows only when the registry has the index management window.
    mainform_->btnindex()->setVisible(fenster_.has<Tindexverwaltung>());
    // Activation is watched last, because the notifier is parented to the main window, which must
    // exist by now.
    aktivierung_beobachten(state.aktivierung);
}

void Programm::fernsteuerung_anmelden() {
    kk::session::Session &s = *session_;
    TMainform *haupt = mainform_.get();
    // The factory captures the session by reference. This holds because the destructor clears the
    // registry before it resets the session.
    fenster_.add<TKK_WMSAPI>([this, haupt, &s] {
        auto ops = fensteroperationen(
            haupt, [this] { return fenster_.modal_open(); }, [haupt] { haupt->acttotrayExecute(); },
            [haupt] { haupt->aus_tray_wiederherstellen(); },
            [this](const std::string &datei) {
                // A command file read again while the editor is up waits for the user to close it.
                if (const TTageditor *t = fenster_.find<TTageditor>(); t && t->isVisible())
                    return;
                // When the editor is not shown, or not yet made, the command file opens in it.
                fenster_.get<TTageditor>().anzeigen(datei);
            });
        return std::make_unique<TKK_WMSAPI>(std::move(ops), s.orte().programmversion, s.orte().startpfad,
                                            s.orte().datenpfad, haupt);
    });
    // The remote-control window is fetched at once, so its logic can be linked to the main
    // window's state and registered on the bus during startup.
    TKK_WMSAPI &api = fenster_.get<TKK_WMSAPI>();
    fensterstatus_beobachten(haupt, api.logik());
    api.anmelden();
    // The hook looks the remote-control window up on every call instead of keeping a reference to
    // it.
    s.player().umgebung().gespielt = [this, &s](const std::string &anzeigetext) {
        fenster_.get<TKK_WMSAPI>().streaminfo().gespielt(s.konfig(), anzeigetext);
    };
}

void Programm::aktivierung_beobachten(std::shared_ptr<kk::platform::ActivationListener> aktivierung) {
    // Without a listener or a valid descriptor, no second start can reach this one, and nothing is
    // watched.
    if (!aktivierung || aktivierung->fd() < 0)
        return;
    // A second start in the same data folder asks this one to come to the front.
    auto *wache = new QSocketNotifier(aktivierung->fd(), QSocketNotifier::Read, mainform_.get());
    QObject::connect(wache, &QSocketNotifier::activated, mainform_.get(), [aktivierung, this] {
        const std::optional<std::string> bitte = aktivierung->accept_request();
        // Only the exact activation request brings the window back. Any other text, or no request
        // at all, is ignored.
        if (bitte && *bitte == kk::platform::activation_request)
            mainform_->aus_tray_wiederherstellen();
    });
}

Programm::~Programm() {
    // The windows go first (they belong to the main window and work on the session), the build before the
    // progress window it reports to is gone with them.
    fenster_.clear();
    erstellung_.reset();
    // The rest is taken down in reverse order of construction. The main window goes before the row
    // actions, and both go before the session they work on.
    mainform_.reset();
    aktionen_.reset();
    session_.reset();
}

void Programm::fenster_eintragen() {
    using Blocks = WindowRegistry::Blocks;
    kk::session::Session &s = *session_;
    TMainform *haupt = mainform_.get();
    // The config file's path is worked out once and copied into the viewer factory that needs it.
    const std::string ini = kk::app::konfigdatei(s.orte().datenpfad);

    fenster_.add<TStatusdlg>([haupt] { return std::make_unique<TStatusdlg>(haupt); }, Blocks::Yes);
    fenster_.add<Tstatusframe>([haupt, &s] { return std::make_unique<Tstatusframe>(s.pumpe(), haupt); }, Blocks::Yes);
    // Each time this factory runs, it reaches the status frame first and replaces erstellung_ with
    // a new build. That build shares the frame's logic and the session's index store, and the
    // window keeps a reference to it.
    fenster_.add<Tindexerstellen>([this, haupt, &s] {
        Tstatusframe &fortschritt = fenster_.get<Tstatusframe>();
        erstellung_ =
            std::make_unique<kk::indexing::TIndexerstellung>(s.indexbestand(), fortschritt.logik(), s.pumpe());
        auto w = std::make_unique<Tindexerstellen>(s.indexbestand(), *erstellung_, fortschritt, s.dialogs(), haupt);
        w->hilfe = [haupt] { haupt->handbuch_oeffnen(); };
        // A build selects the new index in the list; the main window shows the list as it is now.
        w->indexliste_geaendert = [haupt] { haupt->indexwahl_aktualisieren(); };
        return w;
    });
    fenster_.add<Tindexverwaltung>([this, haupt, &s] {
        // Making the management window goes through the creation window, so the creation window
        // and its build come into being first.
        auto w = std::make_unique<Tindexverwaltung>(s.indexbestand(), s.anpassung(), fenster_.get<Tindexerstellen>(),
                                                    s.dialogs(), haupt);
        w->hilfe = [haupt] { haupt->handbuch_oeffnen(); };
        return w;
    });
    fenster_.add<Tzinfviewer>([haupt, &s, ini] {
        return std::make_unique<Tzinfviewer>(s.ergebnisliste(), s.konfig(), ini, s.dialogs(), haupt);
    });
    fenster_.add<Tpicview>([haupt, &s] { return std::make_unique<Tpicview>(s.dialogs(), haupt); });
    fenster_.add<TTageditor>([haupt, &s] { return std::make_unique<TTageditor>(s, haupt); }, Blocks::Yes);
    fenster_.add<Tuserplayliste>([this, haupt, &s] {
        auto w = std::make_unique<Tuserplayliste>(s, fenster_, *aktionen_, haupt);
        // The check report opens in the program's own editor.
        w->bericht_oeffnen = [this](const std::string &datei) { fenster_.get<TEditorDlg>().Anzeigen(datei); };
        // Button and label glyphs are recoloured to suit the configured style when the window is
        // made.
        glyphen_fuer_stil(w.get(), qs(s.konfig().STYLENAME));
        return w;
    });
    fenster_.add<Tuserplaylistenexport>([haupt, &s] { return std::make_unique<Tuserplaylistenexport>(s, haupt); },
                                        Blocks::Yes);
    fenster_.add<Tuserplaylistenimport>([haupt, &s] { return std::make_unique<Tuserplaylistenimport>(s, haupt); },
                                        Blocks::Yes);
    fenster_.add<Tmarkierungsimport>([haupt, &s] { return std::make_unique<Tmarkierungsimport>(s, haupt); },
                                     Blocks::Yes);
    // Hits go to the playlist while its window is shown, otherwise to the player's own list.
    s.player().playlist_sichtbar = [this] {
        const Tuserplayliste *p = fenster_.find<Tuserplayliste>();
        return p && p->isVisible();
    };
    // Copying and moving hits (the window stays on top; its status window is where the run is stopped) and the
    // clipboard's choice of hits.
    fenster_.add<Tkopierstatus>([haupt] { return std::make_unique<Tkopierstatus>(haupt); }, Blocks::Yes);
    // The copy window gets the registry itself, so it can reach its status window and the other
    // windows it uses.
    fenster_.add<TDateicopy>([this, haupt, &s] { return std::make_unique<TDateicopy>(s, fenster_, haupt); },
                             Blocks::Yes);
    fenster_.add<Tzwischenablagewahl>([haupt] { return std::make_unique<Tzwischenablagewahl>(haupt); }, Blocks::Yes);
    fenster_.add<Texportliste>(
        [haupt, &s] { return std::make_unique<Texportliste>(s.ergebnisliste(), s.konfig(), s.dialogs(), haupt); });
    // The album explorer owns the album search; the flow browses its list.
    fenster_.add<TAlbenExplorer>([this, haupt, &s] {
        auto w = std::make_unique<TAlbenExplorer>(s, fenster_, *aktionen_, haupt);
        w->albumwaehlen = [haupt](const std::string &album) { haupt->albumwaehlen(album); };
        glyphen_fuer_stil(w.get(), qs(s.konfig().STYLENAME));
        return w;
    });
    fenster_.add<Talbflow>(
        [this, haupt, &s] {
            // The flow browses the explorer's album list, so making the flow reaches the explorer
            // first.
            auto w = std::make_unique<Talbflow>(s, fenster_.get<TAlbenExplorer>().alben(), *aktionen_, haupt);
            w->albumwaehlen = [haupt](const std::string &album) { haupt->albumwaehlen(album); };
            return w;
        },
        Blocks::Yes);

    // The settings window and the small windows around it.
    fenster_.add<Tfrmkonfig>(
        [this, haupt, &s] {
            auto w = std::make_unique<Tfrmkonfig>(s, haupt);
            w->hilfe = [haupt] { haupt->handbuch_oeffnen(); };
            w->suchhistorie_loeschen = [haupt] { haupt->suchhistorie_loeschen(); };
            w->indexwahl_aktualisieren = [haupt] { haupt->indexwahl_aktualisieren(); };
            w->programm_beenden = [haupt] { haupt->ohne_speichern_beenden(); };
            // "Trace" shows the remote-control window and brings it to the front.
            w->trace_oeffnen = [this] {
                TKK_WMSAPI &t = fenster_.get<TKK_WMSAPI>();
                t.show();
                t.raise();
            };
            // The start-values file lies under the user's writable generic config folder.
            w->startwerte =
                kk::app::startwerte_datei(us(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
            w->programmdatei = us(QCoreApplication::applicationFilePath());
            // The language the program started with is passed, not the current setting, so the
            // window can tell whether a change is in effect yet.
            w->sprache_wirksam = us(sprache_beim_start());
            return w;
        },
        Blocks::Yes);
    fenster_.add<Tinfoform>(
        [haupt, &s] {
            // The build date shown is the program file's modification time. When that is unknown,
            // an empty string is passed instead.
            const QDateTime datum = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
            auto w = std::make_unique<Tinfoform>(s.konfig(), s.orte().programmversion,
                                                 datum.isValid() ? us(datum.toString(QStringLiteral("dd.MM.yyyy")))
                                                                 : std::string(),
                                                 produktdaten(), s.dialogs(), haupt);
            w->hilfe = [haupt] { haupt->handbuch_oeffnen(); };
            return w;
        },
        Blocks::Yes);
    fenster_.add<TEditorDlg>([haupt, &s] { return std::make_unique<TEditorDlg>(s.dialogs(), haupt); }, Blocks::Yes);
    fenster_.add<Teinfuehrung>([haupt] { return std::make_unique<Teinfuehrung>(haupt); });
    fenster_.add<Tmemoryinfo>([haupt] { return std::make_unique<Tmemoryinfo>(haupt); });
    // The main window's introduction hook opens the introduction window through the registry.
    haupt->einfuehrung = [this] { fenster_.get<Teinfuehrung>().anzeigen(); };
}

} // namespace kk::gui
