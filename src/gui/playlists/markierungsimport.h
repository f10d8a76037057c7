// "Mediendateien markieren (einlesen aus Listendatei)": marks the hits of the current search that the lines of a
// list file name, by path, by file name or by title and artist, and reports which lines were found. The run is
// kk::playlists::markierungsimport; the window holds its settings in its controls while it is open. The caller
// stops the additional-information thread before it opens the window, since the marks are made on the result list.
#pragma once

#include <functional>
#include <string>

#include "gui/playlists/playlistimport.h"
#include "playlists/liste_import.h"
#include "session/session.h"

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace kk::gui {

class Tmarkierungsimport : public Tlistendateifenster {
    Q_OBJECT
public:
    Tmarkierungsimport(kk::session::Session &session, QWidget *parent = nullptr);

    // The start button enabled and captioned "Einlesen und Markieren"; a list file given is put in and its
    // preset applied; shown modally.
    void anzeigen(const std::string &datei = {});

    kk::playlists::Markieroptionen optionen() const;
    void setIdentifikation(kk::playlists::Identifikation i);

    // "Einlesen und Markieren".
    void start();

    // Opens the written report; replaced in tests.
    std::function<void(const std::string &)> bericht_oeffnen;

private:
    // Asks how the files are to be identified, then sets the line reading and the identification of the kind.
    void preset(kk::playlists::Preset p) override;
    void bericht_ablegen(const kk::playlists::Markierungslauf &lauf);

    kk::session::Session &s_;
    bool laeuft_ = false;
    QRadioButton *c1_orgdatei_;
    QRadioButton *c1_datei_;
    QRadioButton *c1_ta_;
    QCheckBox *c_nurjeeine_;
    QCheckBox *c_pruefenobexistiert_;
    QPushButton *b_start_;
};

} // namespace kk::gui
