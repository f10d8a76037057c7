// Two small windows: the welcome window of a new version ("Herzlich Willkommen") and the memory information
// ("dyn. memory info", Ctrl+M), which lists the counters of the C library's allocator and the process's resident
// memory, refreshed every 5 seconds while it is shown.
#pragma once

#include <QDialog>
#include <QTimer>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gui/app/formhook.h"

class QPlainTextEdit;

namespace kk::gui {

class Teinfuehrung final : public QDialog, public TFormHook {
    Q_OBJECT
public:
    explicit Teinfuehrung(QWidget *parent = nullptr);
    void anzeigen();
};

// A size right-aligned in 15 places with "." between groups of three digits.
std::string speicher_zahl(std::uint64_t wert);
// "VmRSS:" and the other lines of /proc/self/status, as bytes; 0 for a key that is not there.
std::uint64_t status_wert(const std::string &status, const std::string &schluessel);
// The lines of the window: each label padded to one width, then the value.
std::vector<std::string> speicher_zeilen(const std::vector<std::pair<std::string, std::uint64_t>> &werte);

class Tmemoryinfo final : public QDialog, public TFormHook {
    Q_OBJECT
public:
    explicit Tmemoryinfo(QWidget *parent = nullptr);
    // Reads the counters and shows them.
    void datenladen();
    void anzeigen();
    QPlainTextEdit *liste() const { return liste_; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QPlainTextEdit *liste_;
    QTimer takt_;
};

} // namespace kk::gui
