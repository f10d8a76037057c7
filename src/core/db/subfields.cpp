/*
 * Splits and edits cell texts that hold several values, each ended by the separator.
 * split_subfields is the one parser: getsubfield, setsubfield and mergesubfields all split first.
 * setsubfield and mergesubfields then rebuild the text with a separator after every piece.
 */
#include "db/subfields.h"

#include "platform/text.h"
#include "ui/dialogs.h"

namespace kk::db {

// Views point into `field`, which must outlive them. An empty text gives no pieces, and a final
// separator adds no empty piece: "a\t\tb\t" gives "a", "", "b".
std::vector<std::string_view> split_subfields(std::string_view field) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start < field.size()) {
        const std::size_t tab = field.find(subfield_separator, start);
        if (tab == std::string_view::npos) {
            out.push_back(field.substr(start));
            break;
        }
        out.push_back(field.substr(start, tab - start));
        start = tab + 1;
    }
    return out;
}

std::string getsubfield(std::string_view field, long long subindex) {
    if (field.empty() || subindex < 1)
        return {};
    // The piece is trimmed here, though split_subfields leaves pieces untrimmed.
    const auto pieces = split_subfields(field);
    if (static_cast<unsigned long long>(subindex) > pieces.size())
        return {};
    return platform::trim_copy(pieces[static_cast<std::size_t>(subindex - 1)]);
}

bool setsubfield(std::string &field, long long subindex, std::string_view wert) {
    // An empty text cannot be set; createsubfieldstring gives one with empty pieces to start from.
    if (field.empty() || subindex < 1)
        return false;
    auto pieces = split_subfields(field);
    std::vector<std::string> parts(pieces.begin(), pieces.end());
    // With "a\tb\t", subindex 4 and "x", the pieces become "a", "b", "", "x", written as
    // "a\tb\t\tx\t".
    if (parts.size() < static_cast<std::size_t>(subindex))
        parts.resize(static_cast<std::size_t>(subindex));
    parts[static_cast<std::size_t>(subindex - 1)] = std::string(wert);
    std::string out;
    for (const auto &p : parts) {
        out += p;
        out += subfield_separator;
    }
    field = std::move(out);
    return true;
}

std::string createsubfieldstring(long long subfields) {
    return subfields > 0 ? std::string(static_cast<std::size_t>(subfields), subfield_separator) : std::string();
}

bool mergesubfields(std::string_view subfields1, std::string_view subfields2, const mergesubfieldsrules &rules,
                    std::string &subfields, ui::Dialogs *dialogs) {
    const auto a = split_subfields(subfields1);
    const auto b = split_subfields(subfields2);
    // A shorter text counts as empty at the missing positions. Positions beyond `rules` use rule
    // 0.
    const std::size_t n = std::max(a.size(), b.size());
    subfields.clear();
    if (n == 0) {
        if (dialogs)
            dialogs->warning("mergefields mit zwei leeren feldern nicht möglich!");
        return false;
    }
    // Example with "x\t\ty\t", "p\tq\t" and rules {2, 3}: "p", then "q" because the first piece is
    // empty, then "y" by rule 0, giving "p\tq\ty\t".
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view pa = i < a.size() ? a[i] : std::string_view();
        const std::string_view pb = i < b.size() ? b[i] : std::string_view();
        const int rule = i < rules.size() ? rules[i] : 0;
        std::string_view pick;
        switch (rule) {
        case 0:
        case 1:
            pick = pa;
            break;
        case 2:
            pick = pb;
            break;
        case 3:
            pick = pa.empty() ? pb : pa;
            break;
        case 4:
            pick = pb.empty() ? pa : pb;
            break;
        default:
            break;
        }
        subfields += pick;
        subfields += subfield_separator;
    }
    return true;
}

} // namespace kk::db
