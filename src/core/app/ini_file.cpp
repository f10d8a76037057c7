/*
 * Holds an INI file as a list of lines, each keeping its exact text and line end next to its
 * parsed kind, name and value, so untouched lines are written back as read. parse detects the
 * encoding and turns Windows-1252 input into UTF-8, so all text inside is UTF-8 and bytes() picks
 * the output encoding. Look-ups use a lazily built map from capitalised section name to its first
 * header line. Every insert or removal of lines calls geaendert so the map is rebuilt; replacing a
 * key line in place keeps the map valid.
 */
#include "app/ini_file.h"

#include <limits>

#include "platform/files.h"
#include "platform/regular_open.h"
#include "platform/text.h"

namespace kk::app {

namespace {

constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";

bool ist_ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The private-profile functions drop one pair of enclosing quotes from a value.
bool in_anfuehrung(std::string_view v) {
    return v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
}

std::string einzeilig(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    return out;
}

// Takes an optional sign, then decimal or hexadecimal digits; inner blanks or any other character
// give nullopt.
std::optional<std::int32_t> als_zahl(std::string_view s) {
    s = platform::trim(s);
    bool negativ = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negativ = s.front() == '-';
        s.remove_prefix(1);
    }
    int basis = 10;
    if (!s.empty() && s.front() == '$') {
        basis = 16;
        s.remove_prefix(1);
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        basis = 16;
        s.remove_prefix(2);
    }
    if (s.empty())
        return std::nullopt;
    std::int64_t wert = 0;
    for (char c : s) {
        int ziffer;
        if (c >= '0' && c <= '9')
            ziffer = c - '0';
        else if (basis == 16 && c >= 'a' && c <= 'f')
            ziffer = c - 'a' + 10;
        else if (basis == 16 && c >= 'A' && c <= 'F')
            ziffer = c - 'A' + 10;
        else
            return std::nullopt;
        wert = wert * basis + ziffer;
        // Keeping the value at most 2^32-1 after each digit stops the 64-bit sum from overflowing.
        if (wert > std::int64_t{std::numeric_limits<std::uint32_t>::max()})
            return std::nullopt;
    }
    // Example: "$FFFFFFFF" gives 4294967295, which maps to -1, and "0x80000000" gives -2147483648;
    // decimal "2147483648" and "-$FFFFFFFF" fall outside the range and give nullopt.
    if (negativ)
        wert = -wert;
    // Hexadecimal forms cover the whole 32-bit pattern, decimal ones only the signed range.
    if (basis == 16 && wert > std::numeric_limits<std::int32_t>::max())
        wert -= std::int64_t{1} << 32;
    if (wert < std::numeric_limits<std::int32_t>::min() || wert > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(wert);
}

} // namespace

// Classifies one line from its trimmed text: blank or ';' lines stay Sonstiges, '[' starts a
// section, and a line with '=' and a non-empty name is a key. Only name and wert are filled; text
// is never changed.
void IniFile::einordnen(Zeile &z) {
    z.art = Art::Sonstiges;
    z.name.clear();
    z.wert.clear();
    std::string_view t = platform::trim(z.text);
    if (t.empty() || t.front() == ';')
        return;
    if (t.front() == '[') {
        t.remove_prefix(1);
        // Without ']' the name runs to the line's end, so "[Main" names section "Main"; text after
        // ']' is ignored.
        std::size_t zu = t.find(']');
        z.art = Art::Sektion;
        z.name = platform::trim_copy(t.substr(0, zu));
        return;
    }
    std::size_t gleich = t.find('=');
    if (gleich == std::string_view::npos)
        return;
    std::string_view name = platform::trim(t.substr(0, gleich));
    if (name.empty())
        return;
    std::string_view wert = platform::trim(t.substr(gleich + 1));
    if (in_anfuehrung(wert))
        wert = wert.substr(1, wert.size() - 2);
    z.art = Art::Schluessel;
    z.name = std::string(name);
    z.wert = std::string(wert);
}

IniFile IniFile::parse(std::string_view bytes) {
    IniFile ini;
    // A byte-order mark counts only in front of valid UTF-8; otherwise its bytes are Windows-1252 text.
    if (bytes.substr(0, utf8_bom.size()) == utf8_bom && platform::is_valid_utf8(bytes.substr(utf8_bom.size()))) {
        ini.bom_ = true;
        bytes.remove_prefix(utf8_bom.size());
    }
    std::string text;
    // ASCII is tested first so that a pure-ASCII file is not marked UTF-8 and may still be written
    // as Windows-1252.
    if (ist_ascii(bytes)) {
        ini.kodierung_ = Kodierung::Ascii;
        text = std::string(bytes);
    } else if (platform::is_valid_utf8(bytes)) {
        ini.kodierung_ = Kodierung::Utf8;
        text = std::string(bytes);
    } else {
        ini.kodierung_ = Kodierung::Ansi;
        text = platform::cp1252_to_utf8(bytes);
    }
    bool ende_gefunden = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t lf = text.find('\n', pos);
        Zeile z;
        if (lf == std::string::npos) {
            // A last line without LF keeps an empty ende, so writing adds no line end.
            z.text = text.substr(pos);
            pos = text.size();
        } else {
            // Only a CR directly before LF belongs to the line end; a lone CR stays in the text. A
            // file without any LF keeps the default CR LF for added lines.
            std::size_t ende = lf;
            if (ende > pos && text[ende - 1] == '\r')
                --ende;
            z.text = text.substr(pos, ende - pos);
            z.ende = text.substr(ende, lf + 1 - ende);
            pos = lf + 1;
            if (!ende_gefunden) {
                ini.zeilenende_ = z.ende;
                ende_gefunden = true;
            }
        }
        einordnen(z);
        ini.zeilen_.push_back(std::move(z));
    }
    return ini;
}

std::optional<IniFile> IniFile::laden(const std::string &pfad, bool *vorhanden, std::string *fehler) {
    const bool da = platform::path_exists(pfad);
    if (vorhanden)
        *vorhanden = da;
    // A missing file yields an empty IniFile: ASCII, no BOM, CR LF.
    if (!da)
        return IniFile();
    auto inhalt = platform::read_regular_file(pfad, fehler);
    if (!inhalt)
        return std::nullopt;
    return parse(*inhalt);
}

std::string IniFile::bytes() const {
    std::string text;
    for (const auto &z : zeilen_) {
        text += z.text;
        text += z.ende;
    }
    // Example: one character that Windows-1252 lacks makes the whole file UTF-8, while "ä" alone
    // becomes the single byte 0xE4, which is no valid UTF-8, so Windows-1252 is kept.
    if (kodierung_ != Kodierung::Utf8 && !bom_ && platform::fits_cp1252(text)) {
        std::string ansi = platform::utf8_to_cp1252(text);
        // Windows-1252 bytes that happen to form UTF-8 would be read back as other characters.
        if (ist_ascii(ansi) || !platform::is_valid_utf8(ansi))
            return ansi;
    }
    return bom_ ? std::string(utf8_bom) + text : text;
}

bool IniFile::speichern(const std::string &pfad, std::string *fehler) const {
    return platform::write_file_atomic(pfad, bytes(), fehler);
}

std::size_t IniFile::sektion_finden(std::string_view sektion) const {
    // Rebuilt only after geaendert marked it stale; names are trimmed and capitalised on both
    // sides, so look-ups ignore case and surrounding blanks.
    if (!sektionen_gueltig_) {
        sektionen_.clear();
        for (std::size_t i = 0; i < zeilen_.size(); ++i)
            if (zeilen_[i].art == Art::Sektion)
                sektionen_.emplace(platform::ascii_upper(zeilen_[i].name), i); // the first one stays
        sektionen_gueltig_ = true;
    }
    const auto it = sektionen_.find(platform::ascii_upper(platform::trim(sektion)));
    return it == sektionen_.end() ? std::string::npos : it->second;
}

std::size_t IniFile::doppelte_sektionen_entfernen() {
    std::unordered_map<std::string, bool> gesehen;
    std::vector<Zeile> behalten;
    behalten.reserve(zeilen_.size());
    std::size_t entfernt = 0;
    // weg stays set until the next header, so all lines under a repeated header go with it; lines
    // before the first header are always kept.
    bool weg = false;
    for (auto &z : zeilen_) {
        if (z.art == Art::Sektion) {
            weg = !gesehen.emplace(platform::ascii_upper(z.name), true).second;
            entfernt += weg ? 1 : 0;
        }
        if (!weg)
            behalten.push_back(std::move(z));
    }
    zeilen_ = std::move(behalten);
    // Called even when nothing was removed; the cost is one rebuild at the next look-up.
    geaendert();
    return entfernt;
}

// Returns the next header after kopf, or the line count; the section's lines are kopf+1 up to, not
// including, that index.
std::size_t IniFile::sektion_ende(std::size_t kopf) const {
    std::size_t i = kopf + 1;
    while (i < zeilen_.size() && zeilen_[i].art != Art::Sektion)
        ++i;
    return i;
}

std::size_t IniFile::schluessel_finden(std::size_t kopf, std::string_view schluessel) const {
    const std::string gesucht = platform::trim_copy(schluessel);
    const std::size_t ende = sektion_ende(kopf);
    for (std::size_t i = kopf + 1; i < ende; ++i)
        if (zeilen_[i].art == Art::Schluessel && platform::iequals_ascii(zeilen_[i].name, gesucht))
            return i;
    return std::string::npos;
}

std::optional<std::string> IniFile::lesen(std::string_view sektion, std::string_view schluessel) const {
    std::size_t kopf = sektion_finden(sektion);
    if (kopf == std::string::npos)
        return std::nullopt;
    std::size_t i = schluessel_finden(kopf, schluessel);
    if (i == std::string::npos)
        return std::nullopt;
    return zeilen_[i].wert;
}

std::string IniFile::read_string(std::string_view sektion, std::string_view schluessel,
                                 const std::string &vorgabe) const {
    auto w = lesen(sektion, schluessel);
    return w ? *w : vorgabe;
}

std::int32_t IniFile::read_integer(std::string_view sektion, std::string_view schluessel, std::int32_t vorgabe) const {
    auto w = lesen(sektion, schluessel);
    if (!w)
        return vorgabe;
    auto z = als_zahl(*w);
    return z ? *z : vorgabe;
}

bool IniFile::read_bool(std::string_view sektion, std::string_view schluessel, bool vorgabe) const {
    // The default goes in as 1 or 0, so a missing or non-numeric value such as "yes" still yields
    // vorgabe.
    return read_integer(sektion, schluessel, vorgabe ? 1 : 0) != 0;
}

void IniFile::zeile_einfuegen(std::size_t pos, std::string text) {
    // The line before gets a line end if it was the last one without.
    if (pos > 0 && zeilen_[pos - 1].ende.empty())
        zeilen_[pos - 1].ende = zeilenende_;
    // pos equal to zeilen_.size() appends.
    Zeile z;
    z.text = std::move(text);
    z.ende = zeilenende_;
    einordnen(z);
    zeilen_.insert(zeilen_.begin() + static_cast<std::ptrdiff_t>(pos), std::move(z));
    // Later lines shift, so stored header indexes are stale.
    geaendert();
}

void IniFile::write_string(std::string_view sektion, std::string_view schluessel, std::string_view wert) {
    // Trimming and blanking line breaks keep name and value on one line, the form einordnen reads
    // back.
    const std::string name_sektion = einzeilig(platform::trim(sektion));
    const std::string name = einzeilig(platform::trim(schluessel));
    std::string w = einzeilig(platform::trim(wert));
    // A value that begins and ends with the same quote gets one more pair, which reading takes off again.
    if (in_anfuehrung(w))
        w = "\"" + w + "\"";
    // Example: the value 'x' with its single quotes is stored as "'x'" in double quotes; reading
    // strips the outer pair and returns 'x'.
    const std::string zeile = name + "=" + w;

    std::size_t kopf = sektion_finden(name_sektion);
    if (kopf == std::string::npos) {
        // A missing section is appended with its header, and the key follows directly.
        zeile_einfuegen(zeilen_.size(), "[" + name_sektion + "]");
        zeile_einfuegen(zeilen_.size(), zeile);
        return;
    }
    std::size_t i = schluessel_finden(kopf, name);
    if (i != std::string::npos) {
        zeilen_[i].text = zeile; // a key line stays a key line: the section index holds
        einordnen(zeilen_[i]);
        return;
    }
    // After the section's last non-blank line, so blank lines before the next section stay there.
    std::size_t pos = sektion_ende(kopf);
    // Example: lines [A], k=1, blank, [B]: sektion_ende gives 3, the blank at 2 moves pos to 2, so
    // the key follows k=1 and the blank stays before [B].
    while (pos > kopf + 1 && platform::trim(zeilen_[pos - 1].text).empty())
        --pos;
    zeile_einfuegen(pos, zeile);
}

void IniFile::write_integer(std::string_view sektion, std::string_view schluessel, std::int64_t wert) {
    write_string(sektion, schluessel, std::to_string(wert));
}

void IniFile::write_bool(std::string_view sektion, std::string_view schluessel, bool wert) {
    write_string(sektion, schluessel, wert ? "1" : "0");
}

bool IniFile::delete_key(std::string_view sektion, std::string_view schluessel) {
    std::size_t kopf = sektion_finden(sektion);
    if (kopf == std::string::npos)
        return false;
    std::size_t i = schluessel_finden(kopf, schluessel);
    if (i == std::string::npos)
        return false;
    // Only the first key of that name goes; a later duplicate then becomes the one read.
    zeilen_.erase(zeilen_.begin() + static_cast<std::ptrdiff_t>(i));
    geaendert();
    return true;
}

bool IniFile::erase_section(std::string_view sektion) {
    std::size_t kopf = sektion_finden(sektion);
    if (kopf == std::string::npos)
        return false;
    // Removes the header and every line up to the next header; a later section of the same name,
    // if any, is the one found afterwards.
    zeilen_.erase(zeilen_.begin() + static_cast<std::ptrdiff_t>(kopf),
                  zeilen_.begin() + static_cast<std::ptrdiff_t>(sektion_ende(kopf)));
    geaendert();
    return true;
}

bool IniFile::section_exists(std::string_view sektion) const {
    return sektion_finden(sektion) != std::string::npos;
}

std::vector<std::string> IniFile::sections() const {
    // Repeats are dropped without regard to case, keeping each name's first spelling in file
    // order; keys does the same within the first section of that name.
    std::vector<std::string> out;
    for (const auto &z : zeilen_)
        if (z.art == Art::Sektion) {
            bool doppelt = false;
            for (const auto &s : out)
                doppelt = doppelt || platform::iequals_ascii(s, z.name);
            if (!doppelt)
                out.push_back(z.name);
        }
    return out;
}

std::vector<std::string> IniFile::keys(std::string_view sektion) const {
    std::vector<std::string> out;
    std::size_t kopf = sektion_finden(sektion);
    if (kopf == std::string::npos)
        return out;
    const std::size_t ende = sektion_ende(kopf);
    for (std::size_t i = kopf + 1; i < ende; ++i)
        if (zeilen_[i].art == Art::Schluessel) {
            bool doppelt = false;
            for (const auto &s : out)
                doppelt = doppelt || platform::iequals_ascii(s, zeilen_[i].name);
            if (!doppelt)
                out.push_back(zeilen_[i].name);
        }
    return out;
}

} // namespace kk::app
