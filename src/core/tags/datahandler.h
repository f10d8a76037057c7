// The common store of all tag formats: the standard fields, further raw frames, embedded pictures, and the file
// operations shared by the writers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "media/byte_cursor.h"
#include "tags/datei_ops.h"
#include "tags/tag_types.h"

namespace kk::tags {

// Largest piece a block copy moves at once, and the largest tag block read into the work buffer.
inline constexpr std::size_t puffergroesse = 5242881;
inline constexpr std::size_t max_taglaenge = 5241857;

class TAdvancedDatahandler {
public:
    TAdvancedDatahandler();

    std::string fError;
    RTagtyp ftagtyp = RTagtyp::tt_unsupported;
    std::uint8_t ftagvers = 0;
    std::int32_t ftagsize = 0;
    bool ftagpresent = false;
    RAdvancedTags fTags;
    RAdvancedRawTags fMoreTags;
    RCovers fCovers;
    RMehrfachwerte fMehrfach;
    // False after a reader skipped the pictures (read without binary objects): a writer then keeps the file's
    // pictures as they are instead of writing `fCovers`.
    bool fCoversGelesen = true;
    // The work buffer for tag blocks and copies; grows on demand up to `puffergroesse` and keeps its capacity.
    std::string bufRW;

    const std::string &error() const { return fError; }
    RTagtyp tagTyp() const { return ftagtyp; }
    std::uint8_t tagVers() const { return ftagvers; }
    std::int32_t tagSize() const { return ftagsize; }
    bool tagPresent() const { return ftagpresent; }

    // The values to write for a field: the separate values it was read with while it still shows them joined,
    // else its one value (none when it is empty).
    std::vector<std::string> werte_fuer(std::string RAdvancedTags::*feld) const;
    // Remembers that `feld` was read with several values and shows them joined.
    void mehrfach_setzen(std::string RAdvancedTags::*feld, std::vector<std::string> werte);

    // The state a format reader starts from: no error, the type it reads, no version, size or tag found yet.
    void lesen_vorbereiten(RTagtyp tagtyp);

    // What a rewrite does with a file that has further names (hard links); unless set, it refuses.
    HardlinkWahl fHardlinks = HardlinkWahl::Fragen;
    // The file operations rewrites go through (tests replace them to inject failures).
    DateiOps &dateiops() const { return *ops_; }
    void set_dateiops(DateiOps *ops) { ops_ = ops ? ops : &DateiOps::standard(); }

    // A temporary file's name beside the source: hidden and the program's own (".NAME.<pid>-<n>.kktmp").
    static std::string FIO_createtmpfilename(const std::string &filenamesource);
    // Copies `lenR` bytes of the open original from `offsetR` (lenR <= 0: to its end) to the end of the
    // temporary file in pieces of at most `puffergroesse` bytes, with progress (0, 0, inf) and then
    // (total, done, inf) before each piece.
    bool FIO_copyfiledata(SichereNeuschreibung &rw, const std::string &inf, const PcbTagUserProcess &cb,
                          long long offsetR, long long lenR);

    void ClearCovers();
    // The picture's bytes and its format ("image/jpeg", "image/png", "image/bmp", "image/gif", or empty when the
    // bytes are none of these). Decoding into a picture is the front end's business; an index outside the
    // array or an empty stream gives false.
    bool GetNewCoverInstance(int iCoverIndex, std::string &bytes, std::string &format) const;
    // Appends a cover read from a picture file; the MIME type follows from the extension. False (with
    // fError) when the file cannot be read.
    bool SetCoverFromFile(const std::string &CoverFile, std::uint8_t CoverType);

private:
    DateiOps *ops_;
};

// Opens a file for a format reader that needs more than `mindestgroesse` bytes. On failure fError holds the
// reason followed by `suffix` (the reader's name) and the result is empty.
std::optional<kk::media::BoundedFile> datei_oeffnen(TAdvancedDatahandler &dh, const std::string &filename,
                                                    std::uint64_t mindestgroesse, const std::string &suffix);
// The size test of datei_oeffnen for a file the caller has open: false with the same fError when it is too small.
bool groesse_pruefen(TAdvancedDatahandler &dh, const std::string &filename, const kk::media::BoundedFile &f,
                     std::uint64_t mindestgroesse, const std::string &suffix);
// "-" or e.g. "ID3v2.3 (4,00 kB)", "ID3v1 (128 Bytes)".
std::string tagbeschreibung(RTagtyp tagtyp, std::uint8_t tagvers, std::int32_t tagsize);
// Gives the owner write permission back to a file that lacks it; failures are ignored.
void schreibschutz_entfernen(const std::string &dateiname);
// The picture format by the bytes' own signature; empty when unknown.
std::string bildformat_erkennen(std::string_view bytes);

} // namespace kk::tags
