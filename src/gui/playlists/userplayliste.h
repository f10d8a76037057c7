// "Playliste": the user playlist in its own window docked under the main window. The window draws the session's
// kk::playlists::Tuserplayliste and forwards clicks, keys, drags and drops to it; the rules live there.
#pragma once

#include <QMainWindow>
#include <QTableView>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/app/formhook.h"
#include "gui/mainwindow/result_grid_model.h"
#include "session/session.h"

class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kk::gui {

class RowActions;
class WindowRegistry;

// The list: whole-row cursor, uniform rows, the playlist's keys, reordering by dragging and dropped files.
class PlaylistView final : public QTableView {
    Q_OBJECT
public:
    PlaylistView(kk::playlists::Tuserplayliste &liste, QWidget *parent = nullptr);
    ResultGridModel *grid_model() { return &model_; }
    int visible_rows() const;
    void drops_annehmen(bool ja);
    // Brings the current row into sight (above the top: it becomes the top row; below the visible rows likewise).
    void aktuelle_zeigen();

signals:
    void enterGedrueckt();
    void vorhoerenGedrueckt();
    void loeschenGedrueckt();
    void dateienAbgelegt(const std::vector<std::string> &dateien);
    void kontextmenu(const QPoint &global);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    kk::playlists::Tuserplayliste &liste_;
    ResultGridModel model_;
    ResultGridDelegate delegate_;
};

// A main window of its own (not a dialog): the desktop, the keys and the tray treat it as a window.
class Tuserplayliste : public QMainWindow, public TFormHook {
    Q_OBJECT
public:
    Tuserplayliste(kk::session::Session &session, WindowRegistry &fenster, RowActions &aktionen, QWidget *haupt);
    ~Tuserplayliste() override;

    kk::playlists::Tuserplayliste &logik() { return l_; }
    PlaylistView *liste() { return view_; }
    QLabel *zaehler() { return zaehler_; }
    QMenu *popup() { return popup_; }
    QMenu *dateimenue() { return dateimenue_; }
    QToolButton *werkzeug(int nr) { return tools_[static_cast<std::size_t>(nr - 1)]; }

    // Prepares the window and, with `vis`, shows it docked under the main window.
    void anzeigen(bool vis);
    // Places the window under the main window's frame; with `groesseauch` also as wide as it and 200 points high.
    void setposition(bool groesseauch);
    void setgrid();
    // Shown: hidden; hidden: shown and placed ("Playliste" in the main window).
    void umschalten();
    // The window was open when the settings were last told (it reopens from the tray and at the next start).
    bool war_offen() const { return s_.konfig().USERPLAYLISTE; }
    // Shown and following the main window.
    bool angedockt() const { return angedockt_ && isVisible(); }
    // Hint and action of the seven tool buttons.
    void werkzeugknopf(int knopf, bool ausfuehren);
    void popup_zeigen();

    // --- Commands ---
    void upsuche();
    void laden(bool anhaengen);
    void speichern();
    void loeschen();
    void ueberpruefen();
    void kopieren();
    void zwischenablage();
    void groesse();
    void importieren();
    void exportieren();

    // File and folder choices (tests replace them): nullopt when cancelled.
    std::function<std::optional<std::string>(bool speichern, const std::string &vorschlag)> datei_waehlen;
    std::function<std::optional<std::string>()> ordner_waehlen;
    // Opens a report file (by default with the desktop's program for it).
    std::function<void(const std::string &datei)> bericht_oeffnen;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void controls_anlegen();
    void menues_anlegen();
    QAction *befehl(QMenu *menu, const QString &text, std::function<void()> f);
    void zaehlen();
    void tageditor();
    void vorhoeren();

    kk::session::Session &s_;
    kk::playlists::Tuserplayliste &l_;
    WindowRegistry &fenster_;
    RowActions &aktionen_;
    QWidget *haupt_;
    PlaylistView *view_ = nullptr;
    QLabel *zaehler_ = nullptr;
    QRadioButton *rbplayliste_ = nullptr, *rbwarteliste_ = nullptr;
    std::vector<QToolButton *> tools_;
    QMenu *popup_ = nullptr, *dateimenue_ = nullptr;
    QTimer zaehltimer_;
    std::string letzte_datei_;
    bool angedockt_ = false;
};

} // namespace kk::gui
