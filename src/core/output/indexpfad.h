// Pointing an index row at a file's new place. The index keeps its paths as they were stored, and every reader
// passes them through the runtime path adaptation of their index; so the path to store is the one the adaptation
// turns into the new place, not the new place itself.
#pragma once

#include <optional>
#include <string>

namespace kk::search {
class TIndexanpassung;
}

namespace kk::output {

// The path as the result list reads it back from a stored `gespeichert` of index `indexname`.
std::string gelesener_pfad(search::TIndexanpassung &anpassung, const std::string &indexname,
                           const std::string &gespeichert);

// The text to store in place of `alt` (the row's stored path) so that the row reads back as `neu`: the old
// stored root with the rest of `neu` in the stored form's separators when `neu` lies under the root the
// adaptation put in place of it, else `neu` itself. nullopt when neither reads back as `neu` (the adaptation
// puts every path of the index elsewhere) or the index cannot hold it.
std::optional<std::string> gespeicherte_form(search::TIndexanpassung &anpassung, const std::string &indexname,
                                             const std::string &alt, const std::string &neu);

} // namespace kk::output
