#include "output/indexpfad.h"

#include <algorithm>
#include <vector>

#include "platform/paths.h"
#include "platform/text.h"
#include "search/indexanpassung.h"

namespace kk::output {

namespace pf = kk::platform;

namespace {

bool trenner(char c) {
    return c == '/' || c == '\\';
}

bool gleich(char a, char b) {
    return a == b || (trenner(a) && trenner(b));
}

// Index cells hold UTF-8 text: other bytes come back as replacement characters, control bytes below TAB and ESC as
// blanks, so such a path would not name the file any more.
bool speicherbar(std::string_view pfad) {
    return pf::is_valid_utf8(pfad) && std::none_of(pfad.begin(), pfad.end(), [](char c) {
               return static_cast<unsigned char>(c) < 9 || c == '\x1b';
           });
}

} // namespace

std::string gelesener_pfad(search::TIndexanpassung &anpassung, const std::string &indexname,
                           const std::string &gespeichert) {
    std::string p = gespeichert;
    return anpassung.doindexanpassung(p, indexname) ? p : gespeichert;
}

std::optional<std::string> gespeicherte_form(search::TIndexanpassung &anpassung, const std::string &indexname,
                                             const std::string &alt, const std::string &neu) {
    std::vector<std::string> kandidaten;
    // The part the adaptation exchanged: what is left of the stored and the read path before their common end
    // (separators of either kind alike).
    const std::string gelesen = gelesener_pfad(anpassung, indexname, alt);
    std::size_t gemeinsam = 0;
    while (gemeinsam < alt.size() && gemeinsam < gelesen.size() &&
           gleich(alt[alt.size() - 1 - gemeinsam], gelesen[gelesen.size() - 1 - gemeinsam]))
        ++gemeinsam;
    const std::string wurzel_gespeichert = alt.substr(0, alt.size() - gemeinsam);
    const std::string wurzel_gelesen = gelesen.substr(0, gelesen.size() - gemeinsam);
    if (wurzel_gespeichert != wurzel_gelesen && neu.starts_with(wurzel_gelesen)) {
        std::string rest = neu.substr(wurzel_gelesen.size());
        // A Windows form gets its "\"; a Linux name may hold a "\" of its own and stays as it is.
        if (pf::path_separator(alt) == '\\')
            for (char &c : rest)
                c = c == '/' ? '\\' : c;
        kandidaten.push_back(wurzel_gespeichert + rest);
    }
    kandidaten.push_back(neu);
    for (const std::string &k : kandidaten)
        if (speicherbar(k) && gelesener_pfad(anpassung, indexname, k) == neu)
            return k;
    return std::nullopt;
}

} // namespace kk::output
