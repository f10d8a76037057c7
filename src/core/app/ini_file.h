// INI files with the semantics of the Windows private-profile functions: section and key names compared without
// regard to letter case, values returned with surrounding blanks removed (and one pair of enclosing quotes), the
// first of duplicate sections and keys wins, and every other line (comments, blank lines, foreign text) is kept.
//
// Encoding: a file whose bytes are valid UTF-8 is read as UTF-8, any other as Windows-1252. It is written back in
// Windows-1252 while every character fits (so the Windows program still reads it), otherwise as UTF-8 so that no
// character is lost; a file that was UTF-8 stays UTF-8. Line ends are kept as the file had them; lines the program
// adds use the file's first line end, CR LF in a new file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kk::app {

class IniFile {
public:
    enum class Kodierung { Ascii, Ansi, Utf8 };

    IniFile() = default;
    // Any bytes are accepted; nothing is lost when they are written back unchanged.
    static IniFile parse(std::string_view bytes);
    // Reads a file. A missing file gives an empty one with *vorhanden false; nullopt when it exists but cannot be
    // read.
    static std::optional<IniFile> laden(const std::string &pfad, bool *vorhanden = nullptr,
                                        std::string *fehler = nullptr);

    std::string bytes() const;
    // Writes through a temporary file and a rename: the old file or the new one, never half of one.
    bool speichern(const std::string &pfad, std::string *fehler = nullptr) const;

    std::optional<std::string> lesen(std::string_view sektion, std::string_view schluessel) const;
    std::string read_string(std::string_view sektion, std::string_view schluessel, const std::string &vorgabe) const;
    // Decimal, or hexadecimal with "$" or "0x"; the default when the value is missing or no 32-bit number.
    std::int32_t read_integer(std::string_view sektion, std::string_view schluessel, std::int32_t vorgabe) const;
    // 0 is false, every other number true; no number gives the default.
    bool read_bool(std::string_view sektion, std::string_view schluessel, bool vorgabe) const;

    // Replaces the first key of that name in the first section of that name, or adds it at the end of the
    // section (a missing section is added at the end of the file). Line breaks and NUL in the value become blanks:
    // a value is one line.
    void write_string(std::string_view sektion, std::string_view schluessel, std::string_view wert);
    void write_integer(std::string_view sektion, std::string_view schluessel, std::int64_t wert);
    void write_bool(std::string_view sektion, std::string_view schluessel, bool wert);

    // Removes every repeat of a section (a later header of a name already seen, with its lines): the readers never
    // see them, the first of each name counts. Returns the number of sections removed.
    std::size_t doppelte_sektionen_entfernen();

    bool delete_key(std::string_view sektion, std::string_view schluessel);
    bool erase_section(std::string_view sektion);
    bool section_exists(std::string_view sektion) const;
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view sektion) const;

    Kodierung kodierung() const { return kodierung_; }
    const std::string &zeilenende() const { return zeilenende_; }

private:
    enum class Art { Sonstiges, Sektion, Schluessel };
    struct Zeile {
        std::string text, ende; // ende: "\r\n", "\n" or "" (last line without line end)
        Art art = Art::Sonstiges;
        std::string name; // section name or key, trimmed
        std::string wert; // the key's value as read
    };
    static void einordnen(Zeile &z);
    // Index of the section's header line, or npos.
    std::size_t sektion_finden(std::string_view sektion) const;
    std::size_t sektion_ende(std::size_t kopf) const;
    std::size_t schluessel_finden(std::size_t kopf, std::string_view schluessel) const;
    void zeile_einfuegen(std::size_t pos, std::string text);
    // Lines were inserted or removed: the section index is built anew at the next look-up.
    void geaendert() { sektionen_gueltig_ = false; }

    std::vector<Zeile> zeilen_;
    // The first header line of each section, by its name in capitals: a look-up does not walk the whole file.
    mutable std::unordered_map<std::string, std::size_t> sektionen_;
    mutable bool sektionen_gueltig_ = false;
    Kodierung kodierung_ = Kodierung::Ascii;
    bool bom_ = false;
    std::string zeilenende_ = "\r\n";
};

} // namespace kk::app
