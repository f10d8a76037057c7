/*
 * Keeps the process-wide extension lists and tells whether a file name's extension is in one. Also
 * supplies the name helpers the views share: case folding, word splitting, file-name cleanup,
 * wildcard matching, and cover and album lookup. The three user-extendable lists live in one
 * Listen value behind a shared_mutex. dateitypen_setzen builds a replacement outside the lock and
 * swaps it in under an exclusive lock, while audiotypen, videotypen and bildtypen copy one field
 * under a shared lock. Path work rests on letzter_trenner, and the cover search sorts and matches
 * names through falten.
 */
#include "media/file_types.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace kk::media {

namespace pf = kk::platform;

namespace {

constexpr std::string_view eingebaut_audio =
    ".MP3,.MP3(D),.MP2,.MP1,.AAC,.APL,.WMA,.MID,.MIDI,.RMI,.KAR,.MIZ,.MOD,.MDZ,.NST,.STM,.STZ,.S3M,.S3Z,.IT,.ITZ,"
    ".XM,.XMZ,.MTM,.ULT,.669,.FAR,.AMF,.OKT,.PTM,.OGG,.MP4,.M4A,.M4B,.M4P,.CDA,.WAV,.VOC,.AU,.SND,.AIF,.AIFF,.NSA,"
    ".AVR,.CAF,.HTK,.IFF,.MAT,.PAF,.PVF,.RAW,.SD2,.SDS,.SF,.W64,.FLAC,.OPOS,.OPUS,";
constexpr std::string_view eingebaut_video =
    ".NSV,.MPG,.MPEG,.M2V,.AVI,.ASF,.WMV,.DIVX,.VIDX,.MKV,.MP4,.M4V,.MOV,.FLV,.WEBM,";
constexpr std::string_view eingebaut_bild = ".GIF,.PNG,.JPG,.JPEG,.BMP,.ICO,.EMF,.WMF,.TIF,.TIFF,";

// Each field starts at its built-in list, so a fresh Listen is the reset state that
// dateitypen_setzen builds on.
struct Listen {
    std::string audio{eingebaut_audio};
    std::string video{eingebaut_video};
    std::string bild{eingebaut_bild};
};

std::shared_mutex listen_lock;
Listen listen;

// A pointer to member lets one function serve all three lists; the copy is made while the shared
// lock is held.
std::string lesen(std::string Listen::*feld) {
    std::shared_lock lock(listen_lock);
    return listen.*feld;
}

std::string zusatz_form(std::string_view zusatz) {
    std::string s = grossbuchstaben(pf::trim(zusatz));
    // No dot is added: an extra "mkv" becomes "MKV," and dateityp_in_liste only finds it when it
    // is written ".mkv". An empty extra adds nothing.
    if (!s.empty() && s.back() != ',')
        s.push_back(',');
    return s;
}

// The separator rules of the path's form: "\" (and "/") for drive and UNC paths, "/" for Linux paths.
std::size_t letzter_trenner(std::string_view pfad) {
    pf::PathForm form = pf::path_form(pfad);
    // Scans from the end, so the result is the index of the last separator, or npos when there is
    // none.
    for (std::size_t i = pfad.size(); i > 0; --i)
        if (pf::is_separator(pfad[i - 1], form))
            return i - 1;
    return std::string_view::npos;
}

// True for a folder name that names one disc of an album: "CD…", "DISK…", "DISC…" in any case.
bool ist_cd_ordner(std::string_view komponente) {
    std::string s = grossbuchstaben(pf::trim(komponente));
    while (pf::utf16_length(s) < 4)
        s.push_back(' ');
    return s.starts_with("CD") || s.starts_with("DISK") || s.starts_with("DISC");
}

std::string letzte_komponente(std::string_view ordner) {
    std::size_t p = letzter_trenner(ordner);
    // With no separator the whole trimmed text is the component; "D:\Musik\CD1" gives "CD1".
    return pf::trim_copy(p == std::string_view::npos ? ordner : ordner.substr(p + 1));
}

// Folds through grossbuchstaben, then in UTF-16 lowers each code point from 0xE0 to 0xFE by 0x20,
// so 0xE9 becomes 0xC9; 0xF7 is left as it is.
std::u16string falten(std::string_view s) {
    std::u16string u = pf::utf8_to_utf16(grossbuchstaben(s));
    for (char16_t &c : u) {
        // Accented Latin-1 letters fold too, as file names on Windows do.
        if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
            c = static_cast<char16_t>(c - 0x20);
    }
    return u;
}

} // namespace

void dateitypen_setzen(std::string_view zusatzaudio, std::string_view zusatzvideo, std::string_view zusatzbild) {
    Listen neu;
    neu.audio += zusatz_form(zusatzaudio);
    neu.video += zusatz_form(zusatzvideo);
    neu.bild += zusatz_form(zusatzbild);
    std::unique_lock lock(listen_lock);
    // Readers that hold the shared lock finish with the old lists; the new lists are complete
    // before any reader can see them.
    listen = std::move(neu);
}

std::string typen_wav() {
    return ".WAV,";
}
std::string typen_mp2() {
    return ".MP2,";
}
std::string typen_mp3() {
    return ".MP3,.MP3(D),";
}
std::string typen_aac() {
    return ".AAC,.M4A,";
}
std::string typen_aiff() {
    return ".AIFF,";
}
std::string typen_aiff_alle() {
    return ".AIF,.AIFF,.AIFC,";
}
std::string typen_opus() {
    return ".OPUS,.OGA,";
}
std::string typen_mp4() {
    return ".MP4,.M4A,.M4B,.M4P,.M4V,.MOV,";
}
std::string typen_asf() {
    return ".WMA,.WMV,.ASF,";
}
std::string typen_matroska() {
    return ".MKV,.MKA,.WEBM,";
}
std::string typen_avi() {
    return ".AVI,.DIVX,";
}
std::string typen_flv() {
    return ".FLV,";
}
std::string typen_mpegps() {
    return ".MPG,.MPEG,.VOB,";
}
std::string typen_ogg() {
    return ".OGG,";
}
std::string typen_flac() {
    return ".FLAC,";
}
std::string typen_mid() {
    return ".MID,";
}
std::string typen_wma() {
    return ".WMA,";
}
std::string typen_wmv() {
    return ".WMV,";
}
std::string typen_cue() {
    return ".CUE,";
}
std::string audiotypen() {
    return lesen(&Listen::audio);
}
std::string videotypen() {
    return lesen(&Listen::video);
}
std::string bildtypen() {
    return lesen(&Listen::bild);
}

bool dateityp_in_liste(std::string_view dateiname, std::string_view typenliste) {
    if (typenliste.empty())
        return true;
    // Example: "a\song.mp3 " gives the entry ".MP3,". The closing comma keeps ".MP3" from matching
    // inside ".MP3(D),".
    std::size_t punkt = dateiname.rfind('.');
    if (punkt == std::string_view::npos)
        return false;
    std::string eintrag(1, '.');
    eintrag += grossbuchstaben(pf::trim(dateiname.substr(punkt + 1)));
    eintrag.push_back(',');
    return typenliste.find(eintrag) != std::string_view::npos;
}

std::string grossbuchstaben(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        char &c = out[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (c == '\xC3' && i + 1 < out.size()) {
            // ä ö ü (C3 A4, C3 B6, C3 BC) to Ä Ö Ü (C3 84, C3 96, C3 9C): same length in bytes and characters.
            char &n = out[i + 1];
            if (n == '\xA4' || n == '\xB6' || n == '\xBC')
                n = static_cast<char>(static_cast<unsigned char>(n) - 0x20);
            ++i;
        }
    }
    return out;
}

void woerter_zerlegen(std::string_view text, std::vector<std::string> &woerter) {
    // The list is first reset to woerter_max empty entries, so no word from an earlier call
    // remains.
    woerter.assign(woerter_max, std::string());
    std::string s = grossbuchstaben(pf::trim(text));
    std::size_t n = 0;
    std::size_t i = 0;
    // n + 1 < woerter_max keeps the last entry empty as the end mark. Example: "  rock  pop "
    // gives "ROCK", "POP", then empty entries.
    while (i < s.size() && n + 1 < woerter_max) {
        std::size_t ende = s.find(' ', i);
        if (ende == std::string::npos)
            ende = s.size();
        woerter[n++] = s.substr(i, ende - i);
        i = s.find_first_not_of(' ', ende);
        if (i == std::string::npos)
            break;
    }
}

std::string dateiname_ohne_endung(std::string_view pfad) {
    std::string_view s = pfad;
    // Example: "D:\Mu.sik\01" keeps "01", because the dot is looked for only after the last
    // separator; ".cue" alone gives an empty name.
    if (letzter_trenner(s) != std::string_view::npos)
        s = s.substr(letzter_trenner(s) + 1);
    std::size_t punkt = s.rfind('.');
    if (punkt != std::string_view::npos)
        s = s.substr(0, punkt);
    return std::string(s);
}

std::string gueltiger_dateiname(std::string_view text, char ersatzzeichen) {
    std::string s;
    for (char c : pf::trim(text))
        if (static_cast<unsigned char>(c) >= 32)
            s.push_back(c);
    // Trimmed again because removing control characters can leave blanks at either end.
    s = pf::trim_copy(s);
    for (char &c : s)
        if (std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos)
            c = ersatzzeichen;
    // The end dots are replaced after the reserved characters, so "..x.." with "_" becomes
    // "_.x._".
    if (!s.empty() && s.front() == '.')
        s.front() = ersatzzeichen;
    if (!s.empty() && s.back() == '.')
        s.back() = ersatzzeichen;
    return pf::trim_copy(s);
}

std::string dateiverzeichnis(std::string_view dateiname) {
    return pf::trim_copy(pf::extract_file_dir(dateiname));
}

std::string dateiname_ohne_pfad(std::string_view dateiname) {
    return pf::trim_copy(pf::extract_file_name(dateiname));
}

bool maske_passt(std::string_view name, std::string_view maske) {
    std::u16string n = falten(name);
    std::u16string m = falten(maske);
    // Iterative matching with one back-track point for the last "*": linear in practice, no recursion.
    std::size_t i = 0, j = 0, stern = std::u16string::npos, merk = 0;
    while (i < n.size()) {
        if (j < m.size() && (m[j] == u'?' || m[j] == n[i])) {
            ++i;
            ++j;
        } else if (j < m.size() && m[j] == u'*') {
            // stern holds the pattern position of the last "*", and merk holds the name position
            // that "*" currently covers. On a mismatch the "*" takes one more character and
            // matching resumes after it. Example: "COVER.PNG" against "*.PNG": the star absorbs
            // "COVER", then ".PNG" matches.
            stern = j++;
            merk = i;
        } else if (stern != std::u16string::npos) {
            j = stern + 1;
            i = ++merk;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "A*" accepts "A".
    while (j < m.size() && m[j] == u'*')
        ++j;
    return j == m.size();
}

std::string coverdatei_suchen(std::string_view verzeichnis, std::string_view maske) {
    std::string_view m = pf::trim(maske);
    if (verzeichnis.empty())
        return {};
    std::string ordner(verzeichnis);
    // The stable sort below keeps names that fold to the same text in their listing order.
    std::vector<std::string> namen = pf::list_files(ordner);
    // The order a Windows folder listing has: by name without regard to case.
    std::stable_sort(namen.begin(), namen.end(),
                     [](const std::string &a, const std::string &b) { return falten(a) < falten(b); });
    for (int versuch = 1; versuch <= 3; ++versuch) {
        // A given mask is used in every pass; without one, the passes try png, jpg and bmp in that
        // order.
        std::string_view muster = !m.empty() ? m : versuch == 1 ? "*.png" : versuch == 2 ? "*.jpg" : "*.bmp";
        auto treffer =
            std::find_if(namen.begin(), namen.end(), [&](const std::string &n) { return maske_passt(n, muster); });
        // Only the first matching name of a pass is checked; if it is empty or missing, the next
        // pass runs rather than the next name.
        if (treffer != namen.end()) {
            std::string pfad = pf::path_join(ordner, *treffer);
            auto groesse = pf::file_size(pfad);
            if (groesse && *groesse > 0 && pf::file_exists(pfad))
                return pfad;
        }
    }
    return {};
}

std::string albumcover_suchen(std::string_view dateiname, std::string_view maske) {
    std::string ordner = dateiverzeichnis(dateiname);
    std::string cover = coverdatei_suchen(ordner, maske);
    if (!cover.empty())
        return cover;
    // Example: for "D:\Musik\Album\CD1\01.mp3" with no cover in CD1, the search repeats in
    // "D:\Musik\Album".
    if (!ist_cd_ordner(letzte_komponente(ordner)))
        return {};
    std::size_t p = letzter_trenner(ordner);
    if (p == std::string::npos)
        return {};
    return coverdatei_suchen(std::string_view(ordner).substr(0, p), maske);
}

std::string albumname(std::string_view dateiname) {
    std::string ordner = dateiverzeichnis(dateiname);
    std::string komponente = letzte_komponente(ordner);
    if (!ist_cd_ordner(komponente))
        return komponente;
    std::size_t p = letzter_trenner(ordner);
    std::string_view eltern = p == std::string::npos ? std::string_view() : std::string_view(ordner).substr(0, p);
    // A disc folder directly under a root, such as "D:\CD1", has a parent without a separator and
    // gives an empty name.
    if (letzter_trenner(eltern) == std::string_view::npos)
        return {};
    return letzte_komponente(eltern);
}

} // namespace kk::media
