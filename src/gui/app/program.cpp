#include "gui/app/program.h"

#include <QSocketNotifier>

#include "gui/albums/albenexplorer.h"
#include "gui/albums/albflow.h"
#include "gui/indexwindows/indexerstellen.h"
#include "gui/indexwindows/indexverwaltung.h"
#include "gui/indexwindows/statusframe.h"
#include "gui/playlists/markierungsimport.h"
#include "gui/playlists/playlistexport.h"
#include "gui/playlists/playlistimport.h"
#include "gui/playlists/userplayliste.h"
#include "gui/tageditor/tageditor.h"
#include "gui/viewers/exportliste.h"
#include "gui/viewers/picview.h"
#include "gui/viewers/zinfviewer.h"

namespace kk::gui {

Programm::Programm(kk::app::StartupState &state, kk::ui::Dialogs &dialogs)
    : session_(std::make_unique<kk::session::Session>(
          state.konfig, kk::session::Orte{state.Datenpfad, state.Startpfad, state.Programmversion}, dialogs, pumpe_,
          hauptthread_)),
      aktionen_(std::make_unique<RowActions>(*session_, fenster_)),
      mainform_(std::make_unique<TMainform>(state, *session_, fenster_, *aktionen_)) {
    fenster_eintragen();
    mainform_->btnindex()->setVisible(fenster_.has<Tindexverwaltung>());
    aktivierung_beobachten(state.aktivierung);
}

void Programm::aktivierung_beobachten(std::shared_ptr<kk::platform::ActivationListener> aktivierung) {
    if (!aktivierung || aktivierung->fd() < 0)
        return;
    // A second start in the same data folder asks this one to come to the front.
    auto *wache = new QSocketNotifier(aktivierung->fd(), QSocketNotifier::Read, mainform_.get());
    QObject::connect(wache, &QSocketNotifier::activated, mainform_.get(), [aktivierung, this] {
        const std::optional<std::string> bitte = aktivierung->accept_request();
        if (bitte && *bitte == kk::platform::activation_request)
            mainform_->aus_tray_wiederherstellen();
    });
}

Programm::~Programm() {
    // The windows go first (they belong to the main window and work on the session), the build before the
    // progress window it reports to is gone with them.
    fenster_.clear();
    erstellung_.reset();
    mainform_.reset();
    aktionen_.reset();
    session_.reset();
}

void Programm::fenster_eintragen() {
    using Blocks = WindowRegistry::Blocks;
    kk::session::Session &s = *session_;
    TMainform *haupt = mainform_.get();
    const std::string ini = kk::app::konfigdatei(s.orte().datenpfad);

    fenster_.add<TStatusdlg>([haupt] { return std::make_unique<TStatusdlg>(haupt); }, Blocks::Yes);
    fenster_.add<Tstatusframe>([haupt, &s] { return std::make_unique<Tstatusframe>(s.pumpe(), haupt); }, Blocks::Yes);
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
    fenster_.add<Tuserplayliste>(
        [this, haupt, &s] { return std::make_unique<Tuserplayliste>(s, fenster_, *aktionen_, haupt); });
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
    fenster_.add<Texportliste>(
        [haupt, &s] { return std::make_unique<Texportliste>(s.ergebnisliste(), s.konfig(), s.dialogs(), haupt); });
    // The album explorer owns the album search; the flow browses its list.
    fenster_.add<TAlbenExplorer>([this, haupt, &s] {
        auto w = std::make_unique<TAlbenExplorer>(s, fenster_, *aktionen_, haupt);
        w->albumwaehlen = [haupt](const std::string &album) { haupt->albumwaehlen(album); };
        return w;
    });
    fenster_.add<Talbflow>(
        [this, haupt, &s] {
            auto w = std::make_unique<Talbflow>(s, fenster_.get<TAlbenExplorer>().alben(), *aktionen_, haupt);
            w->albumwaehlen = [haupt](const std::string &album) { haupt->albumwaehlen(album); };
            return w;
        },
        Blocks::Yes);
}

} // namespace kk::gui
