/*
 * Works out which files of the result list go to the clipboard and renders their paths into the
 * texts of four clipboard formats. zwischenablage_dateien checks for hits, stops the information
 * thread, asks for the choice and collects existing files in list order. The caller passes that
 * list to zwischenablage_daten, which builds every format through datei_url.
 */
#include "output/zwischenablage.h"

#include <unistd.h>

#include "app/debug_log.h"
#include "platform/files.h"
#include "platform/text.h"
#include "search/ergebnisliste.h"
#include "ui/dialogs.h"

namespace kk::output {

namespace pf = kk::platform;

namespace {

bool bleibt(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

std::string absolut(std::string_view pfad) {
    if (!pfad.empty() && pfad.front() == '/')
        return std::string(pfad);
    // If getcwd fails, for example because the folder is longer than the buffer, the path is taken
    // from '/'.
    char buf[4096];
    const char *cwd = ::getcwd(buf, sizeof buf);
    std::string s = cwd ? cwd : "/";
    if (s.back() != '/')
        s.push_back('/');
    return s + std::string(pfad);
}

} // namespace

std::string datei_url(std::string_view pfad) {
    static constexpr char hex[] = "0123456789ABCDEF";
    const std::string p = absolut(pfad);
    std::string url = "file://";
    url.reserve(url.size() + p.size() * 3);
    for (const char ch : p) {
        const auto c = static_cast<unsigned char>(ch);
        if (bleibt(c)) {
            url.push_back(ch);
        } else {
            url.push_back('%');
            url.push_back(hex[c >> 4]);
            url.push_back(hex[c & 15]);
        }
    }
    return url;
}

Zwischenablagedaten zwischenablage_daten(const std::vector<std::string> &pfade) {
    Zwischenablagedaten d;
    d.gnome = "copy";
    d.kde_cut = "0";
    for (std::size_t i = 0; i < pfade.size(); ++i) {
        const std::string url = datei_url(pfade[i]);
        d.uri_list += url + "\r\n";
        d.gnome += "\n" + url;
        if (i > 0)
            d.text.push_back('\n');
        d.text += pfade[i];
    }
    return d;
}

std::optional<std::vector<std::string>> zwischenablage_dateien(search::TErgebnisliste &liste,
                                                               const std::string &downloadverzeichnis,
                                                               const std::function<void()> &thread_stoppen,
                                                               const std::function<int()> &wahl,
                                                               const player::Shell &shell) {
    // With no hits, the thread keeps running and no choice is shown.
    if (liste.trefferzahl() == 0) {
        liste.dialogs().information(search::text_keine_suche);
        return std::nullopt;
    }
    if (thread_stoppen)
        thread_stoppen();
    app::Debug_Log("Datei(en) in Zwischenablage");
    // Without a choice callback, or with any answer other than the three choices, nothing is
    // collected and the result is nullopt.
    const int w = wahl ? wahl() : zw_keine;
    std::vector<std::string> dateien;
    if (w == zw_aktuelle) {
        app::Debug_Log("Datei in die Zwischenablage");
        const std::int64_t r = liste.display().current_row();
        if (r < 0)
            return std::nullopt;
        std::string datei = pf::trim_copy(liste.lesedaten(0, r));
        if (datei.empty() || !player::dateibereitstellen(datei, downloadverzeichnis, shell))
            return std::nullopt;
        // Only the single-file branch warns when the file is missing.
        if (!pf::file_exists(datei)) {
            liste.dialogs().warning("Datei \"" + datei + "\" existiert nicht!");
            return std::nullopt;
        }
        dateien.push_back(datei);
    } else if (w == zw_markierte || w == zw_gezeigte) {
        app::Debug_Log(w == zw_markierte ? "markierte Dateien in die Zwischenablage"
                                         : "gezeigte Dateien in die Zwischenablage");
        db::TdynGrid &g = liste.grid();
        for (std::int64_t r = 0; r < g.rowcount(); ++r) {
            if (w == zw_markierte && !search::ist_markiert(pf::trim(g.cell_view(0, r))))
                continue;
            std::string datei = liste.lesedaten(0, r);
            if (datei.empty())
                continue;
            // A web file not downloaded yet: its download starts and nothing goes to the clipboard.
            if (!player::dateibereitstellen(datei, downloadverzeichnis, shell))
                return std::nullopt;
            // A missing file is skipped here without a warning. A failed provision above drops
            // every file gathered so far.
            if (pf::file_exists(datei))
                dateien.push_back(datei);
        }
    }
    if (dateien.empty())
        return std::nullopt;
    return dateien;
}

} // namespace kk::output
