// How the search makes letters equal before it compares: the folding of the search texts, the album texts and the
// groups. With every option off it is the program's old rule (media::grossbuchstaben: "a"-"z" and "ä", "ö", "ü"
// to upper case, nothing else). The folded text is for comparing only, never for showing.
#pragma once

#include <string>
#include <string_view>

namespace kk::search {

struct Faltung {
    // Every letter by Unicode's simple case folding ("É" = "é", "Σ" = "σ" = "ς" is not folded, "Ж" = "ж").
    bool alle_sprachen = true;
    // Accents off: a letter with marks equals its base letter ("é" = "e", "ñ" = "n", "å" = "a"), marks written
    // as separate characters are dropped; "ä", "ö", "ü" keep theirs.
    bool akzente = false;
    // "ä" = "ae", "ö" = "oe", "ü" = "ue", "ß" (and "ẞ") = "ss".
    bool umlaute = false;

    // The old rule alone: one byte in, one byte out for ASCII; the quick paths of the search rely on it.
    bool nur_alt() const { return !alle_sprachen && !akzente && !umlaute; }
    friend bool operator==(const Faltung &, const Faltung &) = default;
};

// Appends `s` folded. The result is stable: folding it again changes nothing. Bytes that are no UTF-8 pass as
// they are. ASCII letters always come out upper case, so an ASCII needle finds them as it always did.
void falten_anhaengen(std::string &out, std::string_view s, const Faltung &f);
std::string falten(std::string_view s, const Faltung &f);

} // namespace kk::search
