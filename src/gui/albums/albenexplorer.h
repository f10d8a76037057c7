// "Albenexplorer": the albums of the loaded index in a narrow window docked at the right edge of the main window.
// The album search, its list "Albenexplorer_ERG" and the data of the list's commands are
// kk::albums::TAlbensuche, which this window owns; the window shows the list, takes the search word and the mode,
// and opens the album flow over the list ("Stöbern").
#pragma once

#include <QMainWindow>
#include <QStyledItemDelegate>
#include <QTableView>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "albums/albensuche.h"
#include "gui/app/formhook.h"
#include "gui/mainwindow/result_grid_model.h"
#include "session/session.h"

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;

namespace kk::gui {

class RowActions;
class WindowRegistry;

// A cell of the album list: the name cut with "…", the count right-aligned.
class AlbenDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

// The album list: Enter and double click show the album's files, the right button opens the popup menu.
class AlbenListe final : public QTableView {
    Q_OBJECT
public:
    explicit AlbenListe(QWidget *parent);
    ResultGridModel *grid_model() { return &model_; }

signals:
    void enterGedrueckt();
    void kontextmenu(const QPoint &global);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    ResultGridModel model_;
    ResultGridDelegate delegate_;
    AlbenDelegate zellen_;
};

class TAlbenExplorer : public QMainWindow, public TFormHook {
    Q_OBJECT
public:
    // The window's width beside the main window, in device-independent pixels.
    static constexpr int breite = 230;

    TAlbenExplorer(kk::session::Session &session, WindowRegistry &fenster, RowActions &aktionen, QWidget *haupt);
    ~TAlbenExplorer() override;

    kk::albums::TAlbensuche &alben() { return alben_; }
    // Shows the files of an album in the main window (the main window's `albumwaehlen`).
    std::function<void(const std::string &albenname)> albumwaehlen;

    QComboBox *eingabe() { return eingabe_; }
    QPushButton *btnalle() { return btnalle_; }
    QPushButton *btnstoebern() { return btnstoebern_; }
    QRadioButton *modusknopf(char modus);
    AlbenListe *liste() { return liste_; }
    QLabel *zaehler() { return zaehler_; }
    QMenu *popup() { return popup_; }

    // Prepares the window and, with `vis`, shows it docked at the main window's right edge.
    void anzeigen(bool vis);
    // At the right edge of the main window's frame, same top; with `groesseauch` also 230 wide and as high.
    void setposition(bool groesseauch);
    void setgrid();
    void suchbegriffboxfuellen();
    // Shown and following the main window.
    bool angedockt() const { return angedockt_ && isVisible(); }
    // The window was open when the settings were last told (it reopens from the tray and at the next start).
    bool war_offen() const { return s_.konfig().ALBENEXPLORER; }
    void popup_zeigen();

    // --- Commands ---
    // Enter in the input box: the search for a non-empty text.
    void Albensuche(const std::string &suchtext);
    void alle();
    void modus_waehlen(char modus);
    void stoebern();
    // The list's commands on the current album; each does nothing without one.
    void album_zeigen();
    void album_zur_playliste();
    void verzeichnis_oeffnen();
    void cover_anzeigen();
    // The current album row when its name is not empty.
    std::optional<std::int64_t> aktuelles_album() const;
    // The index was closed: the albums and their row numbers belong to it and go.
    void index_geschlossen();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    void controls_anlegen();
    void nach_suche();
    void modus_anzeigen();

    kk::session::Session &s_;
    WindowRegistry &fenster_;
    RowActions &aktionen_;
    QWidget *haupt_;
    kk::albums::TAlbensuche alben_;
    QComboBox *eingabe_ = nullptr;
    QPushButton *btnalle_ = nullptr, *btnstoebern_ = nullptr;
    std::vector<std::pair<char, QRadioButton *>> modi_;
    AlbenListe *liste_ = nullptr;
    QLabel *zaehler_ = nullptr;
    QMenu *popup_ = nullptr;
    bool angedockt_ = false;
    bool flow_vorbereitet_ = false;
};

} // namespace kk::gui
