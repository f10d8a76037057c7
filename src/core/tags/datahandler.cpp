/*
 * Holds the shared state of the tag readers and writers: the standard fields, several-valued
 * fields, embedded pictures and the file-operation object used by rewrites. Readers call
 * lesen_vorbereiten and then fill the fields. Pictures enter through SetCoverFromFile and leave
 * through GetNewCoverInstance, both typed by the bytes' signature via bildformat_erkennen. Writers
 * copy unchanged parts of the original through FIO_copyfiledata into a SichereNeuschreibung,
 * reusing bufRW. The free helpers open and size-check files and format tag descriptions, reporting
 * failures through the handler's fError.
 */
#include "tags/datahandler.h"

#include <array>
#include <cstdio>
#include <sys/stat.h>

#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/helper_files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace kk::tags {

namespace pf = kk::platform;

const std::string &cover_typ_text(unsigned typ) {
    static const std::array<std::string, 21> namen = {"Other",
                                                      "32x32 pixels file icon",
                                                      "Other file icon",
                                                      "Cover (front)",
                                                      "Cover (back)",
                                                      "Leaflet page",
                                                      "Media (e.g. label side of CD)",
                                                      "Lead artist/lead performer/soloist",
                                                      "Artist/performer",
                                                      "Conductor",
                                                      "Band/Orchestra",
                                                      "Composer",
                                                      "Lyricist/text writer",
                                                      "Recording Location",
                                                      "During recording",
                                                      "During performance",
                                                      "Movie/video screen capture",
                                                      "A bright coloured fish",
                                                      "Illustration",
                                                      "Band/artist logotype",
                                                      "Publisher/Studio logotype"};
    // Any type past the table's end falls back to index 0, so 3 gives "Cover (front)" and 25 gives
    // "Other".
    return typ < namen.size() ? namen[typ] : namen[0];
}

// Starts on the system's operations; set_dateiops(nullptr) returns to them as well.
TAdvancedDatahandler::TAdvancedDatahandler() : ops_(&DateiOps::standard()) {}

std::string TAdvancedDatahandler::FIO_createtmpfilename(const std::string &filenamesource) {
    // A bare file name has no folder part, so "." puts the temporary file in the working folder.
    const std::string_view ordner = pf::extract_file_dir(filenamesource);
    return pf::hidden_temp_name(ordner.empty() ? std::string(".") : std::string(ordner),
                                pf::extract_file_name(filenamesource), "kktmp");
}

bool TAdvancedDatahandler::FIO_copyfiledata(SichereNeuschreibung &rw, const std::string &inf,
                                            const PcbTagUserProcess &cb, long long offsetR, long long lenR) {
    std::uint64_t groesse = rw.quellgroesse();
    // A negative offset starts at 0 and one past the end clamps to the end. For a 1000-byte
    // source, offsetR 1200 copies nothing, while offsetR 200 with lenR 0 copies 800 bytes with a
    // progress total of 1000.
    std::uint64_t start = offsetR < 0 ? 0 : static_cast<std::uint64_t>(offsetR);
    if (start > groesse)
        start = groesse;
    std::uint64_t laenge = groesse - start;
    long long gesamt = static_cast<long long>(groesse);
    // A positive lenR caps the length and becomes the progress total: offsetR 800 with lenR 500
    // copies 200 bytes against a total of 500.
    if (lenR > 0) {
        laenge = std::min<std::uint64_t>(laenge, static_cast<std::uint64_t>(lenR));
        gesamt = lenR;
    }
    return rw.kopieren(start, laenge, bufRW, puffergroesse, cb, inf, gesamt);
}

void TAdvancedDatahandler::ClearCovers() {
    fCovers.clear();
}

// Only the leading bytes are tested, in this order; shorter or unmatched input gives an empty
// string.
std::string bildformat_erkennen(std::string_view b) {
    if (b.starts_with("\xFF\xD8\xFF"))
        return "image/jpeg";
    if (b.starts_with("\x89PNG\r\n\x1A\n"))
        return "image/png";
    if (b.starts_with("BM"))
        return "image/bmp";
    if (b.starts_with("GIF87a") || b.starts_with("GIF89a"))
        return "image/gif";
    // The explicit length of 4 keeps the embedded NUL in the pattern, which a plain literal would
    // end at.
    if (b.starts_with(std::string_view("II*\0", 4)) || b.starts_with(std::string_view("MM\0*", 4)))
        return "image/tiff";
    return {};
}

bool TAdvancedDatahandler::GetNewCoverInstance(int iCoverIndex, std::string &bytes, std::string &format) const {
    // An index outside the array or an empty stream leaves bytes and format untouched.
    if (iCoverIndex < 0 || static_cast<std::size_t>(iCoverIndex) >= fCovers.size())
        return false;
    const RCover &c = fCovers[static_cast<std::size_t>(iCoverIndex)];
    if (c.CoverStream.empty())
        return false;
    bytes = c.CoverStream;
    // The stored MIME type may be wrong (a PNG labelled image/jpeg); the bytes tell the truth.
    format = bildformat_erkennen(bytes);
    return true;
}

bool TAdvancedDatahandler::SetCoverFromFile(const std::string &CoverFile, std::uint8_t CoverType) {
    std::string err;
    auto data = pf::read_file(CoverFile, &err);
    if (!data) {
        fError = err;
        return false;
    }
    // The type from the bytes, not the name: a GIF or TIFF (or a misnamed picture) would otherwise get none, and
    // a writer that needs one would drop the picture.
    RCover c;
    c.CoverMime = bildformat_erkennen(*data);
    // On failure nothing is appended to fCovers and fError names the file.
    if (c.CoverMime.empty()) {
        fError = CoverFile + ": kein bekanntes Bildformat";
        return false;
    }
    c.CoverType = CoverType;
    c.CoverTypeText = cover_typ_text(CoverType);
    c.CoverStream = std::move(*data);
    fCovers.push_back(std::move(c));
    return true;
}

std::string tagbeschreibung(RTagtyp tagtyp, std::uint8_t tagvers, std::int32_t tagsize) {
    static const char *const namen[] = {"-", "ID3v1", "ID3v2", "Vorbis", "Flac", "WMA", "MIDI", "WAV", "MP4"};
    auto i = static_cast<unsigned>(tagtyp);
    // namen is indexed by the enum's numeric value, so any value past the table also gives "-".
    if (tagtyp == RTagtyp::tt_unsupported || i >= std::size(namen))
        return "-";
    std::string s = namen[i];
    if (tagvers > 0)
        s += "." + std::to_string(tagvers);
    if (tagsize > 0) {
        // A size of 1024 still reads "(1024 Bytes)", 4096 gives 4.00 kB, and 1048576 still shows
        // as 1024.00 kB; only from 1048577 on is it MB.
        if (tagsize <= 1024)
            s += " (" + std::to_string(tagsize) + " Bytes)";
        else if (tagsize < 1048577)
            s += " (" + platform::dezimal(tagsize / 1024.0, 2) + " kB)";
        else
            s += " (" + platform::dezimal(tagsize / 1048576.0, 2) + " MB)";
    }
    return s;
}

std::string mehrfach_verbinden(const std::vector<std::string> &werte) {
    std::string s;
    // The separator goes only between values; an empty vector gives "".
    for (std::size_t i = 0; i < werte.size(); ++i)
        s += (i ? mehrfach_trenner : "") + werte[i];
    return s;
}

std::vector<std::string> TAdvancedDatahandler::werte_fuer(std::string RAdvancedTags::*feld) const {
    const std::string &jetzt = fTags.*feld;
    for (const RMehrfachwert &m : fMehrfach)
        if (m.feld == feld && mehrfach_verbinden(m.werte) == jetzt)
            return m.werte;
    if (jetzt.empty())
        return {};
    return {jetzt};
}

void TAdvancedDatahandler::mehrfach_setzen(std::string RAdvancedTags::*feld, std::vector<std::string> werte) {
    // Any earlier entry for this field goes first, so at most one stays per field. An entry is
    // kept only for two or more values; one value or none just sets the field.
    std::erase_if(fMehrfach, [&](const RMehrfachwert &m) { return m.feld == feld; });
    fTags.*feld = mehrfach_verbinden(werte);
    if (werte.size() > 1)
        fMehrfach.push_back({feld, std::move(werte)});
}

// The fields, pictures and several-valued entries are left as they are.
void TAdvancedDatahandler::lesen_vorbereiten(RTagtyp tagtyp) {
    fError.clear();
    ftagtyp = tagtyp;
    ftagvers = 0;
    ftagsize = 0;
    ftagpresent = false;
}

std::optional<kk::media::BoundedFile> datei_oeffnen(TAdvancedDatahandler &dh, const std::string &filename,
                                                    std::uint64_t mindestgroesse, const std::string &suffix) {
    std::string err;
    auto f = kk::media::BoundedFile::open(filename, &err);
    if (!f) {
        dh.fError = err + suffix;
        return std::nullopt;
    }
    if (!groesse_pruefen(dh, filename, *f, mindestgroesse, suffix))
        return std::nullopt;
    return f;
}

bool groesse_pruefen(TAdvancedDatahandler &dh, const std::string &filename, const kk::media::BoundedFile &f,
                     std::uint64_t mindestgroesse, const std::string &suffix) {
    // The size must exceed the minimum: with mindestgroesse 128, a 128-byte file fails.
    if (f.size() <= mindestgroesse) {
        dh.fError = filename + " < " + std::to_string(mindestgroesse) + suffix;
        return false;
    }
    return true;
}

void schreibschutz_entfernen(const std::string &dateiname) {
    struct stat st {};
    // Only a regular file without owner write permission is changed. Its other bits, set-id
    // included, are kept and S_IWUSR is added.
    if (::stat(dateiname.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
        (void)::chmod(dateiname.c_str(), (st.st_mode & 07777) | S_IWUSR);
}

} // namespace kk::tags
