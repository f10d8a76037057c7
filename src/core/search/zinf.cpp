/*
 * Builds the additional-information line of result rows and runs the background thread that fills
 * those lines in after a search. The tag table gives each item a label and a default sub-column
 * width; item turns one tag into text taken from a subfield of the row's stored information or
 * derived from its path, and buildinfbyconfig joins the chosen tags with the separator. rowinf
 * gets path, index and information from a row, reads the media file when the stored information is
 * blank or a read is forced, and writes the merged subfields back. The thread calls rowinf row by
 * row and hands each text to zinf_zeile_setzen on the main thread through run_sync; stopping has
 * to keep pumping events until finished_ is set, because the thread may be waiting in such a call.
 */
#include "search/zinf.h"

#include <chrono>

#include "app/debug_log.h"
#include "db/subfields.h"
#include "index/index_record.h"
#include "media/file_types.h"
#include "platform/text.h"
#include "search/text_util.h"
#include "ui/dialogs.h"

namespace kk::search {
namespace {

namespace pf = kk::platform;

// Tags are distinct characters, '0' to '9' and then 'A' to 'M'. defaultcolwith scans this table
// from the start, so the first entry with a tag decides its width.
const std::array<rowinfselectionitem, rowinfselection_anzahl> tabelle = {{
    {"Album aus Verz.", '0', 60},
    {"Dateityp", '1', 25},
    {"Spieldauer", '2', 35},
    {"Modus", '3', 60},
    {"MPEG Version", '4', 40},
    {"Samplingrate", '5', 50},
    {"Audiolayer", '6', 40},
    {"Bitrate", '7', 25},
    {"Dateidatum", '8', 60},
    {"Indexname", '9', 60},
    {"Verzeichnis", 'A', 60},
    {"Dateiname", 'B', 60},
    {"Track Nr.", 'C', 30},
    {"Album", 'D', 60},
    {"Genre", 'E', 60},
    {"Gruppe", 'F', 60},
    {"Wertung (Nummer)", 'G', 20},
    {"Wertung (Sternchen)", 'H', 50},
    {"BPM", 'I', 40},
    {"Jahr", 'J', 40},
    {"zuletzt gespielt", 'K', 50},
    {"Abspielzähler", 'L', 20},
    {"Synchronisationspos.", 'M', 40},
}};

// Trims the text and keeps what comes before its first blank, so " 128 kBit/s" becomes "128". With
// no blank, find gives npos and substr keeps the whole trimmed text.
std::string bis_leerzeichen(std::string s) {
    s = pf::trim_copy(s);
    return s.substr(0, s.find(' '));
}

// The subfield number used for each tag is fixed here. A character that is not a tag gives an
// empty text.
std::string item(char tag, std::string_view pfad, std::string_view index, std::string_view zinf) {
    auto sf = [&](int i) { return db::getsubfield(zinf, i); };
    switch (tag) {
    case '0':
        return pf::trim_copy(media::albumname(pfad));
    case '1': {
        // The file type is what follows the last '.' of the path, trimmed and upper-cased. A path
        // without a '.' gives an empty text.
        const std::size_t p = pfad.rfind('.');
        return p == std::string_view::npos ? std::string() : media::grossbuchstaben(pf::trim(pfad.substr(p + 1)));
    }
    case '2':
        return sf(2);
    case '3':
        return sf(5);
    case '4':
        return sf(3);
    case '5':
        return sf(6);
    case '6':
        return sf(4);
    case '7':
        return bis_leerzeichen(sf(7));
    case '8':
        return bis_leerzeichen(sf(11));
    case '9':
        return std::string(index);
    case 'A':
        return media::dateiverzeichnis(pfad);
    case 'B':
        return media::dateiname_ohne_pfad(pfad);
    case 'C': {
        // A one-character track number gets a leading zero ("7" becomes "07"). The placeholder "-"
        // is left as it is, and longer numbers are not changed.
        std::string t = pf::trim_copy(sf(12));
        if (pf::utf16_length(t) == 1 && t != "-")
            t.insert(0, "0");
        return t;
    }
    case 'D':
        return sf(1);
    case 'E':
        return sf(8);
    case 'F': {
        const std::string g = pf::trim_copy(sf(10));
        // A group that is empty or only "/" is shown as "- -".
        return g.empty() || g == "/" ? std::string("- -") : g;
    }
    case 'G': {
        // A rating above zero is shown with a sign ("3" becomes "+3"). Zero or below is shown as
        // "- -".
        const std::int64_t w = detail::ganzzahl_oder_0(sf(9));
        return w > 0 ? "+" + std::to_string(w) : std::string("- -");
    }
    case 'H': {
        static const char *const sterne[] = {"unbew.", "* ", "* * ", "* * * ", "* * * * ", "* * * * * "};
        const std::int64_t w = detail::ganzzahl_oder_0(sf(9));
        // Ratings 0 to 5 index the star texts, with 0 shown as "unbew.". Any other value gives an
        // empty text.
        return w >= 0 && w <= 5 ? sterne[w] : "";
    }
    case 'I': {
        std::string b = pf::trim_copy(sf(13));
        if (b.empty())
            return {};
        // A decimal comma becomes a point, then zeros are added until the part before the point
        // has three characters: "98,5" becomes "098.5 BPM" and "120" becomes "120 BPM". Each
        // insert lengthens that part by one, so the loop ends.
        for (char &c : b)
            c = c == ',' ? '.' : c;
        auto vorn = [&b] {
            const std::size_t p = b.find('.');
            return pf::utf16_length(p == std::string::npos ? b : b.substr(0, p));
        };
        while (vorn() < 3)
            b.insert(0, "0");
        return b + " BPM";
    }
    case 'J':
        return sf(14);
    case 'K':
        return sf(15);
    case 'L': {
        const std::string z = sf(16);
        // A play count such as "12" is shown as "12x", and an empty count as "- -".
        return z.empty() ? std::string("- -") : z + "x";
    }
    case 'M':
        return sf(17);
    default:
        return {};
    }
}

} // namespace

const std::array<rowinfselectionitem, rowinfselection_anzahl> &rowinfselection() {
    return tabelle;
}

int defaultcolwith(char tag) {
    for (const auto &i : tabelle)
        if (i.Tag == tag)
            return i.ColWidth;
    return 45;
}

std::vector<int> spaltenbreiten(const std::string &zinfbreiten, const std::string &zinfauswahl) {
    std::vector<int> out;
    std::size_t start = 0;
    // The test start <= size makes an empty setting give one entry and a trailing comma give one
    // more empty entry. For example, "60,,abc" with the choice "0AB" gives 60, then the default of
    // 'A' (60), then 45. Empty entries past the end of the choice get 45.
    while (out.size() < 50 && start <= zinfbreiten.size()) {
        std::size_t p = zinfbreiten.find(',', start);
        if (p == std::string::npos)
            p = zinfbreiten.size();
        const std::string_view e = pf::trim(std::string_view(zinfbreiten).substr(start, p - start));
        const std::size_t l = out.size();
        std::int64_t w = 0;
        if (e.empty())
            out.push_back(l < zinfauswahl.size() ? defaultcolwith(zinfauswahl[l]) : 45);
        else
            out.push_back(detail::ganzzahl(e, w) ? static_cast<int>(w) : 45);
        // When the last entry has been taken, p is the length of the text, so start goes past it
        // and the loop ends.
        start = p + 1;
    }
    return out;
}

std::string buildinfbyconfig(std::string_view filename, std::string_view index, std::string_view zinf,
                             std::string_view auswahl) {
    std::string s;
    // The separator goes only between items, and an empty item still gets its separator, so each
    // item keeps its place in the joined text.
    for (std::size_t i = 0; i < auswahl.size(); ++i) {
        if (i)
            s += zinf_trenner;
        s += item(auswahl[i], filename, index, zinf);
    }
    return pf::trim_copy(s);
}

bool rowinf(TErgebnisliste &liste, const app::Konfig &konfig, std::int64_t irow, bool forcereadfromfile,
            std::string &rowinfstring) {
    db::TdynGrid &g = liste.grid();
    // A blank cell 0 counts as an empty row.
    if (irow < 0 || irow >= g.rowcount() || pf::trim(g.getcell(0, irow)).empty())
        return false;
    const std::string pfad = liste.lesedaten(0, irow);
    const std::string index = liste.lesedaten(1, irow);
    std::string zinf = liste.lesedaten(2, irow);
    if (pfad.empty())
        return false;
    // The thread always passes false for the forced read, so during a search the file is only read
    // for rows whose stored information is blank. If the read fails, the text is built from the
    // path-derived items alone.
    if (forcereadfromfile || pf::trim(zinf).empty()) {
        std::string fehler, frisch;
        const bool ok = indexing::zinf_lesen(pfad, false, false, fehler, frisch, {});
        zinf = ok ? frisch : std::string();
        db::dbrowdata zeile;
        // The row is written back when it could be read and has the information column. If the
        // merge reports failure, the row goes back with its old subfields.
        if (ok && liste.lesedaten_row(irow, zeile) && zeile.size() > indexing::sp_zinf) {
            std::string neu;
            if (db::mergesubfields(zeile[indexing::sp_zinf], frisch, indexing::zinf_mergeregeln(true), neu, nullptr))
                zeile[indexing::sp_zinf] = neu;
            liste.scheibedaten_row(irow, zeile);
        }
    }
    rowinfstring = buildinfbyconfig(pfad, index, zinf, konfig.zinfauswahl);
    return true;
}

void zinf_zeile_setzen(TErgebnisliste &liste, const app::Konfig &konfig, std::int64_t frow, std::string fdata) {
    fdata = pf::trim_copy(fdata);
    db::TdynGrid &g = liste.grid();
    // The row number is checked against the current row count when this runs on the main thread,
    // not when the thread read the row.
    if (frow < 0 || fdata.empty() || frow >= g.rowcount())
        return;
    if (konfig.AlsEigeneSpalte <= 0)
        g.setcell(0, frow, g.getcell(0, frow) + " " + fdata);
    else
        g.setcell(1, frow, fdata);
}

Ttimerthread_inf::Ttimerthread_inf(TErgebnisliste &liste, const app::Konfig &konfig, ui::MainThread &main,
                                   ui::EventPump &pumpe)
    : liste_(liste), konfig_(konfig), main_(main), pumpe_(pumpe) {}

Ttimerthread_inf::~Ttimerthread_inf() {
    timerthread_inf_stoppen();
}

void Ttimerthread_inf::timerthread_inf_starten() {
    if (!konfig_.Zusatzinfosladen)
        return;
    timerthread_inf_stoppen();
    app::Debug_Log("timerthread_inf starten");
    // Shared state is reset before the new thread exists. running_ is set here rather than only by
    // the thread, so laeuft() is true as soon as this returns.
    frow_ = -1;
    fdata_.clear();
    finished_ = false;
    running_ = true; // reading from the start, so a sort right after the search is refused
    thread_ = std::jthread([this](std::stop_token st) { ausfuehren(st); });
}

void Ttimerthread_inf::timerthread_inf_stoppen() {
    // A thread that was never started, or was already stopped and reset, makes this do nothing.
    // That is why the destructor and the session can call it at any time.
    if (!thread_.joinable())
        return;
    app::Debug_Log("timerthread_inf stoppen");
    // Both the flag and the stop token are raised, and the row loop checks both after every row.
    stopanforderung_ = true;
    thread_.request_stop();
    // The thread may be waiting for a synchronised call: keep serving them until it has ended.
    while (!finished_.load()) {
        pumpe_.process_events();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread_.join();
    // Replacing the joined thread with an empty one makes joinable false, so the next call returns
    // at once.
    thread_ = std::jthread();
    running_ = false;
}

// The loop counter runs one ahead of the row it reads, so the end test after row i-1 is i >=
// rowcount. With an empty list, rowinf(0) returns false and 1 >= 0 ends the loop.
void Ttimerthread_inf::ausfuehren(std::stop_token stop) {
    ui::Display &anzeige = liste_.display();
    main_.run_sync([&] { anzeige.fit_columns(); });
    // Clearing the flag here does not lose an early stop, because a stop raised through the token
    // still ends the loop after the first row.
    stopanforderung_ = false;
    running_ = true;
    main_.run_sync([&] { anzeige.running(true); });
    for (std::int64_t i = 1;; ++i) {
        std::string text;
        if (rowinf(liste_, konfig_, i - 1, false, text)) {
            frow_ = i - 1;
            fdata_ = pf::trim_copy(text);
            // frow_ and fdata_ are set by this thread and then used and cleared in the main-thread
            // call while this thread waits for it.
            main_.run_sync([this] {
                zinf_zeile_setzen(liste_, konfig_, frow_, fdata_);
                frow_ = -1;
                fdata_.clear();
            });
        }
        // A modal window in front of the list pauses the reading until the next search.
        bool gesperrt = false;
        main_.run_sync([&] { gesperrt = anzeige.blocked(); });
        if (i >= liste_.grid().rowcount() || stopanforderung_.load() || stop.stop_requested() || gesperrt)
            break;
    }
    // The flag is cleared so the next start begins without a stop request.
    stopanforderung_ = false;
    // The indicator goes out before the thread counts as done, so whoever waits for the end sees it out.
    main_.run_sync([&] { anzeige.running(false); });
    running_ = false;
    finished_ = true;
}

} // namespace kk::search
