// The header of ASF files (WMA, WMV): reading the attributes a metadata editor shows and writing them back.
//
// Every object: GUID (16 bytes), size (64-bit little-endian, header included), content. A file begins with the
// Header object (GUID 75B22630-668E-11CF-A6D9-00AA0062CE6C): size, number of child objects (32-bit), two
// reserved bytes, then its children; the Data object follows it. GUIDs are stored with their first three
// groups little-endian. Children used here (all numbers little-endian):
//   File Properties      file id (16), file size (64), creation date (64), packet count (64), play duration
//                        (64, 100 ns), send duration (64), preroll (64, ms), flags (32: 1 broadcast,
//                        2 seekable), min and max packet size (32 each), max bit rate (32).
//   Stream Properties    stream type GUID (audio or video), ...
//   Content Description  five 16-bit lengths, then Title, Author, Copyright, Description, Rating in UTF-16LE
//                        (each with its terminator, counted in the length).
//   Extended Content     count (16), descriptors: name length (16), name (UTF-16LE with terminator),
//   Description          value type (16), value length (16), value.
//   Header Extension     reserved GUID (16), reserved (16), data size (32), then child objects, among them:
//     Metadata           count (16), records: reserved (16), stream (16), name length (16), value type (16),
//                        value length (32), name, value.
//     Metadata Library   the same records with a language index in place of the reserved field.
// Value types: 0 string (UTF-16LE with terminator), 1 bytes, 2 Boolean (32 bits in the extended content
// description, 16 bits in the metadata objects), 3 32-bit, 4 64-bit, 5 16-bit, 6 GUID.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kk::tags::asf {

enum Werttyp : std::uint16_t {
    t_string = 0,
    t_bytes = 1,
    t_bool = 2,
    t_dword = 3,
    t_qword = 4,
    t_word = 5,
    t_guid = 6
};

// Where an attribute lives; derived attributes come from the file properties and are never written.
enum class Ort : std::uint8_t { inhalt, erweitert, metadaten, bibliothek, abgeleitet };

struct Attribut {
    std::string name; // UTF-8
    std::uint16_t typ = t_string;
    std::string wert; // the value's bytes as stored (strings: UTF-16LE with terminator)
    std::uint16_t stream = 0;
    std::uint16_t sprache = 0;
    Ort ort = Ort::erweitert;
    friend bool operator==(const Attribut &, const Attribut &) = default;
};

// A string value as stored, and back.
std::string string_wert(std::string_view utf8);
std::string wert_als_text(std::string_view utf16le);
std::uint64_t wert_als_zahl(std::string_view wert);

struct Header {
    std::vector<Attribut> attribute;
    std::uint64_t groesse = 0; // bytes of the header object in the file

    // Children of the header object and of the header extension, as read. The objects that hold attributes
    // are rebuilt from `attribute` when the header is written.
    struct Objekt {
        std::string guid;
        std::string inhalt; // content without GUID and size
    };
    std::vector<Objekt> objekte;
    std::string ext_vorspann; // header extension: reserved GUID and field
    std::vector<Objekt> ext_objekte;
    bool hat_ext = false;
};

// The header at the start of `daten` (which must hold it whole; `dateigroesse` is the file's size). False with
// `fehler` when it is not an ASF header or is damaged (a size of 0, an object beyond its parent, a count beyond
// its object).
bool header_lesen(std::string_view daten, std::uint64_t dateigroesse, Header &h, std::string &fehler);
// Only the header object's size from the first 30 bytes; 0 when they are not an ASF header.
std::uint64_t header_groesse(std::string_view erste30);

// The header for a file whose data part (behind the header) stays as it is; the file size in the file properties
// is set to the new total. False with `fehler` when a value does not fit its object.
bool header_schreiben(const Header &h, std::uint64_t datenteil, std::string &out, std::string &fehler);

// The attribute editor: names compared without regard to case, among the file's (stream 0) attributes.
// The first attribute of the name.
Attribut *finden(Header &h, std::string_view name);
// Sets (replacing type and value) the first attribute of the name and removes further ones of that name, or
// adds it where the editor puts it: the five content description names into that object, others into the
// extended content description; values too long for their object go into the metadata library. False when
// there is no place for it.
bool setzen(Header &h, std::string_view name, std::uint16_t typ, std::string wert);
// Removes every attribute of the name.
void loeschen(Header &h, std::string_view name);

} // namespace kk::tags::asf
