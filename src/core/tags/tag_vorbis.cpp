#include "tags/tag_vorbis.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "media/byte_cursor.h"
#include "platform/files.h"
#include "platform/text.h"

namespace kk::tags {

namespace md = kk::media;
namespace pf = kk::platform;

namespace {

constexpr std::size_t ogg_lesemenge = 102400;
constexpr std::uint32_t max_blocklaenge = 0xFFFFFF;
// An Ogg comment packet is read as far as this; a FLAC file's metadata blocks are each at most max_blocklaenge.
constexpr std::uint64_t max_oggkommentar = 256u << 20;
const std::string vendor = "reference tag_advanced_vorbis";

std::uint8_t b(std::string_view s, std::size_t i) {
    return static_cast<std::uint8_t>(s[i]);
}

std::string le32(std::uint32_t n) {
    return {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16), static_cast<char>(n >> 24)};
}
std::string be32(std::uint32_t n) {
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}
std::string blockkopf(std::uint8_t typ, std::size_t laenge, bool letzter = false) {
    return {static_cast<char>(typ | (letzter ? 0x80 : 0)), static_cast<char>(laenge >> 16),
            static_cast<char>(laenge >> 8), static_cast<char>(laenge)};
}

bool audio_sync(std::uint8_t b0, std::uint8_t b1) {
    return b0 == 0xFF && (b1 & 0xFC) == 0xF8;
}

// Where each Vorbis field name goes; ENCODED_USING is a second name for the encoder.
std::string RAdvancedTags::*feld(const std::string &name) {
    struct Zeile {
        const char *name;
        std::string RAdvancedTags::*feld;
    };
    static const Zeile tabelle[] = {
        {"TITLE", &RAdvancedTags::Title},
        {"ARTIST", &RAdvancedTags::Artist},
        {"ALBUM", &RAdvancedTags::Album},
        {"TRACKNUMBER", &RAdvancedTags::Track},
        {"GENRE", &RAdvancedTags::genre},
        {"DATE", &RAdvancedTags::Year},
        {"COPYRIGHT", &RAdvancedTags::copyright},
        {"PERFORMER", &RAdvancedTags::orgartist},
        {"ORGANIZATION", &RAdvancedTags::composer},
        {"COMMENT", &RAdvancedTags::comment},
        {"BPM", &RAdvancedTags::bpm},
        {"ENCODER", &RAdvancedTags::encoder},
        {"ENCODED_USING", &RAdvancedTags::encoder},
        {"COMPOSER", &RAdvancedTags::composer},
    };
    for (const Zeile &z : tabelle)
        if (name == z.name)
            return z.feld;
    return nullptr;
}

void bild_lesen(TAdvancedDatahandler &dh, std::string_view inhalt) {
    md::ByteCursor c(inhalt);
    auto typ = c.u32be();
    auto mimelen = c.u32be();
    if (!typ || !mimelen)
        return;
    auto mime = c.bytes(*mimelen);
    if (!mime)
        return;
    auto desclen = c.u32be();
    if (!desclen || !c.skip(*desclen) || !c.skip(16))
        return;
    auto laenge = c.u32be();
    if (!laenge || *laenge == 0 || (*laenge & 0x80000000u))
        return;
    auto daten = c.bytes(*laenge);
    if (!daten)
        return;
    RCover cover;
    cover.CoverType = static_cast<std::uint8_t>(*typ & 0xFF);
    cover.CoverTypeText = cover_typ_text(cover.CoverType);
    cover.CoverStream = std::string(*daten);
    cover.CoverMime = pf::latin1_to_utf8(*mime);
    dh.fCovers.push_back(std::move(cover));
}

// The first two packets of the first logical stream of an Ogg file, put together from their segments (a packet
// may run over several pages). `vollstaendig` tells whether the second packet ended inside `buf`.
struct OggPakete {
    std::string erstes, zweites;
    int fertig = 0; // packets completed
    bool zweites_begonnen = false;
    std::size_t zweites_start = 0; // file offset of the page where the second packet begins
};

OggPakete ogg_pakete(std::string_view buf) {
    OggPakete p;
    std::size_t pos = 0;
    std::uint32_t serial = 0;
    bool erste_seite = true;
    while (p.fertig < 2 && pos + 27 <= buf.size()) {
        md::ByteCursor c(buf.substr(pos));
        if (!c.match("OggS") || !c.skip(10))
            break;
        std::uint32_t s = *c.u32le();
        c.skip(8);
        std::uint8_t segmente = *c.u8();
        auto lacing = c.bytes(segmente);
        if (!lacing)
            break;
        if (erste_seite)
            serial = s;
        erste_seite = false;
        std::size_t daten = pos + 27 + segmente;
        if (s != serial) { // another stream multiplexed in: its pages are skipped
            std::size_t laenge = 0;
            for (std::size_t i = 0; i < segmente; ++i)
                laenge += b(*lacing, i);
            pos = daten + laenge;
            continue;
        }
        for (std::size_t i = 0; i < segmente && p.fertig < 2; ++i) {
            std::size_t l = b(*lacing, i);
            std::string &ziel = p.fertig == 0 ? p.erstes : p.zweites;
            if (p.fertig == 1 && !p.zweites_begonnen) {
                p.zweites_begonnen = true;
                p.zweites_start = pos;
            }
            if (daten >= buf.size())
                return p;
            std::size_t n = std::min(l, buf.size() - daten);
            ziel.append(buf.substr(daten, n));
            daten += n;
            if (n < l)
                return p; // the page runs past what was read
            if (l < 255)
                ++p.fertig;
        }
        pos = daten;
    }
    return p;
}

} // namespace

void TAdvancedVORBIS::kommentare_auswerten(TAdvancedDatahandler &dh, std::string_view block, long long dateioffset) {
    md::ByteCursor c(block);
    auto vendorlen = c.u32le();
    if (!vendorlen || !c.skip(*vendorlen))
        return;
    auto anzahl = c.u32le();
    if (!anzahl || *anzahl < 1)
        return;
    // The values of each field as read; a field repeated under the same name keeps every value, another name for
    // the same field (COMPOSER after ORGANIZATION) takes its place.
    struct Gelesen {
        std::string name;
        std::vector<std::string> werte;
    };
    std::vector<std::pair<std::string RAdvancedTags::*, Gelesen>> felder;
    // Every entry takes at least its four length bytes: the count cannot make the loop run longer than the block.
    for (std::uint32_t gelesen = 0; gelesen < *anzahl && !c.at_end(); ++gelesen) {
        std::size_t kopf = c.pos();
        auto laenge = c.u32le();
        if (!laenge || *laenge < 1)
            break;
        auto roh = c.bytes(*laenge);
        if (!roh)
            break;
        dh.ftagsize += static_cast<std::int32_t>(*laenge) + 4;
        // Valid UTF-8 (nearly always) is used where it stands; only other bytes are converted into a copy.
        std::string umgesetzt;
        std::string_view text = *roh;
        if (!pf::is_valid_utf8(text)) {
            umgesetzt = pf::ansi_to_utf8(text);
            text = umgesetzt;
        }
        auto gleich = text.find('=');
        if (gleich == std::string::npos)
            continue;
        std::string name = pf::ascii_upper(pf::trim(text.substr(0, gleich)));
        std::string wert = pf::trim_copy(text.substr(gleich + 1));
        if (name.empty() || wert.empty())
            continue;
        if (auto f = feld(name)) {
            auto it = std::find_if(felder.begin(), felder.end(), [&](const auto &e) { return e.first == f; });
            if (it == felder.end())
                felder.push_back({f, {name, {std::move(wert)}}});
            else if (it->second.name == name)
                it->second.werte.push_back(std::move(wert));
            else
                it->second = {name, {std::move(wert)}};
            continue;
        }
        RAdvancedRawTag raw;
        raw.frametype = RTagtyp::tt_vorbis;
        raw.framename = std::move(name);
        raw.framewertraw = std::string(*roh);
        raw.framewertString = std::move(wert);
        raw.DebugFrameOffset = static_cast<std::int32_t>(dateioffset + static_cast<long long>(kopf));
        raw.DebugFrameLen = static_cast<std::int32_t>(*laenge);
        dh.fMoreTags.push_back(std::move(raw));
    }
    for (auto &[f, g] : felder)
        dh.mehrfach_setzen(f, std::move(g.werte));
}

void TAdvancedVORBIS::flac_auswerten(TAdvancedDatahandler &dh, std::string_view kopf) {
    if (!kopf.starts_with("fLaC"))
        return;
    std::size_t pos = 4;
    std::size_t kommentar = 0, kommentarlaenge = 0;
    bool hat_kommentar = false;
    std::vector<std::pair<std::size_t, std::size_t>> bilder;
    while (pos + 4 <= kopf.size()) {
        if (audio_sync(b(kopf, pos), b(kopf, pos + 1)))
            break;
        std::uint8_t typ = b(kopf, pos) & 0x7F;
        if (typ == 127)
            break;
        std::size_t laenge =
            (std::size_t{b(kopf, pos + 1)} << 16) | (std::size_t{b(kopf, pos + 2)} << 8) | b(kopf, pos + 3);
        std::size_t inhalt = pos + 4;
        if (typ == 4) {
            hat_kommentar = true;
            kommentar = inhalt;
            kommentarlaenge = laenge;
        } else if (typ == 6)
            bilder.emplace_back(inhalt, laenge);
        if (b(kopf, pos) & 0x80)
            break;
        pos = inhalt + laenge;
    }
    if (!hat_kommentar && bilder.empty())
        return;
    dh.ftagpresent = true;
    if (hat_kommentar && kommentarlaenge <= kopf.size() - std::min(kommentar, kopf.size()))
        kommentare_auswerten(dh, kopf.substr(kommentar, kommentarlaenge), static_cast<long long>(kommentar));
    for (auto [start, laenge] : bilder)
        if (start <= kopf.size() && laenge <= kopf.size() - start)
            bild_lesen(dh, kopf.substr(start, laenge));
}

namespace {

void pakete_auswerten(TAdvancedDatahandler &dh, const OggPakete &p) {
    if (p.fertig < 1 || !p.erstes.starts_with("\x01vorbis") || !p.zweites.starts_with("\x03vorbis"))
        return;
    dh.ftagpresent = true;
    TAdvancedVORBIS::kommentare_auswerten(dh, std::string_view(p.zweites).substr(7), 0);
}

} // namespace

void TAdvancedVORBIS::ogg_auswerten(TAdvancedDatahandler &dh, std::string_view kopf) {
    pakete_auswerten(dh, ogg_pakete(kopf));
}

namespace {

// The first bytes of an Ogg file looked at before the whole reading amount: the two header packets of a Vorbis
// stream without pictures end well inside them.
constexpr std::size_t ogg_vorschau = 16384;

// The metadata blocks of a FLAC file, walked on the file itself: every block header up to the audio, the last
// block or a block that runs past the end of the file (found, but not `ganz`: it cannot be read). nullopt when a
// read fails.
struct FlacBlock {
    std::uint8_t typ;
    std::uint64_t inhalt, laenge;
    bool ganz = true;
};
std::optional<std::vector<FlacBlock>> flac_bloecke(const md::BoundedFile &f) {
    std::vector<FlacBlock> bloecke;
    char magic[4];
    if (f.read_into(0, magic, 4) != 4)
        return std::nullopt;
    if (std::string_view(magic, 4) != "fLaC")
        return bloecke;
    for (std::uint64_t pos = 4; pos + 4 <= f.size();) {
        std::uint8_t h[4];
        if (f.read_into(pos, h, sizeof h) != 4)
            return std::nullopt;
        if (audio_sync(h[0], h[1]) || (h[0] & 0x7F) == 127)
            break;
        const std::uint64_t inhalt = pos + 4;
        const std::uint64_t laenge = (std::uint64_t{h[1]} << 16) | (std::uint64_t{h[2]} << 8) | h[3];
        bloecke.push_back({static_cast<std::uint8_t>(h[0] & 0x7F), inhalt, laenge, laenge <= f.size() - inhalt});
        if (!bloecke.back().ganz)
            break;
        if (h[0] & 0x80)
            break;
        pos = inhalt + laenge;
    }
    return bloecke;
}

} // namespace

bool TAdvancedVORBIS::loadfromfile_vorbis(const std::string &filename, RTagtyp tagtyp_, bool bilder) {
    TAdvancedDatahandler &dh = dh_;
    dh.lesen_vorbereiten(tagtyp_);
    const std::string suffix = " (loadfromfile_vorbis)";
    auto f = datei_oeffnen(dh, filename, 512, suffix);
    if (!f)
        return false;
    return loadfromfile_vorbis(filename, *f, tagtyp_, bilder);
}

bool TAdvancedVORBIS::loadfromfile_vorbis(const std::string &filename, const md::BoundedFile &f, RTagtyp tagtyp_,
                                          bool bilder) {
    TAdvancedDatahandler &dh = dh_;
    dh.lesen_vorbereiten(tagtyp_);
    const std::string suffix = " (loadfromfile_vorbis)";
    if (!groesse_pruefen(dh, filename, f, 512, suffix))
        return false;
    const bool ogg = tagtyp_ == RTagtyp::tt_vorbis;
    std::optional<std::string> kopf;
    std::optional<OggPakete> pakete; // the packets of *kopf, once they are put together
    if (ogg) {
        // The first packets decide alone: when they end inside the first bytes, more would change nothing. A
        // comment packet that has begun there but runs on is read on below at once.
        kopf = f.read(0, ogg_vorschau);
        if (kopf) {
            pakete = ogg_pakete(*kopf);
            if (kopf->size() < f.size() && pakete->fertig < 2 && !pakete->zweites_begonnen) {
                kopf = f.read(0, ogg_lesemenge);
                pakete.reset();
            }
        }
    } else {
        // Every comment and picture block however far into the metadata it lies, each read on its own: a big
        // comment or picture never hides the blocks behind it. The last comment block counts.
        const auto bloecke = flac_bloecke(f);
        if (!bloecke) {
            dh.fError = filename + ": " + pf::error_text(EIO) + suffix;
            return false;
        }
        const FlacBlock *kommentar = nullptr;
        for (const FlacBlock &b : *bloecke) {
            if (b.typ == 4)
                kommentar = &b;
            dh.ftagpresent = dh.ftagpresent || b.typ == 4 || b.typ == 6;
        }
        dh.fCoversGelesen = bilder;
        for (const FlacBlock &b : *bloecke) {
            if (!b.ganz || (&b != kommentar && (b.typ != 6 || !bilder)))
                continue;
            auto inhalt = f.read_exact(b.inhalt, b.laenge);
            if (!inhalt) {
                dh.fError = filename + ": " + pf::error_text(EIO) + suffix;
                return false;
            }
            if (b.typ == 4)
                kommentare_auswerten(dh, *inhalt, static_cast<long long>(b.inhalt));
            else
                bild_lesen(dh, *inhalt);
        }
        return true;
    }
    if (!kopf) {
        dh.fError = filename + ": " + pf::error_text(EIO) + suffix;
        return false;
    }
    {
        // A comment packet that begins in the first bytes but runs on (a big one, pictures in it) is read on as
        // far as a FLAC file's metadata would be.
        OggPakete p = pakete ? std::move(*pakete) : ogg_pakete(*kopf);
        if (p.fertig < 2 && p.zweites_begonnen && kopf->size() < f.size() && kopf->size() < max_oggkommentar) {
            // In growing steps until the packet ends: the bytes behind it change nothing. Should a read fail,
            // the first bytes are evaluated alone.
            const std::string erste = *kopf;
            std::uint64_t menge = kopf->size();
            for (;;) {
                menge = std::min<std::uint64_t>(std::max<std::uint64_t>(menge, ogg_lesemenge) * 4, max_oggkommentar);
                auto mehr = f.read(0, menge);
                if (!mehr) {
                    *kopf = erste;
                    p = ogg_pakete(*kopf);
                    break;
                }
                kopf = std::move(mehr);
                p = ogg_pakete(*kopf);
                if (menge >= max_oggkommentar || kopf->size() >= f.size() || p.fertig >= 2)
                    break;
            }
        }
        pakete_auswerten(dh, p);
    }
    return true;
}

std::string TAdvancedVORBIS::kommentarblock(const TAdvancedDatahandler &dh) {
    std::string block = le32(static_cast<std::uint32_t>(vendor.size())) + vendor;
    std::size_t platz = block.size();
    block += le32(0);
    std::uint32_t anzahl = 0;
    auto eintrag = [&](std::string_view roh) {
        block += le32(static_cast<std::uint32_t>(roh.size()));
        block += roh;
        ++anzahl;
    };
    auto feldeintrag = [&](const char *name, std::string RAdvancedTags::*f) {
        for (const std::string &wert : dh.werte_fuer(f))
            eintrag(std::string(name) + "=" + wert);
    };
    using T = RAdvancedTags;
    feldeintrag("TITLE", &T::Title);
    feldeintrag("ARTIST", &T::Artist);
    feldeintrag("ALBUM", &T::Album);
    feldeintrag("TRACKNUMBER", &T::Track);
    feldeintrag("GENRE", &T::genre);
    feldeintrag("DATE", &T::Year);
    feldeintrag("COPYRIGHT", &T::copyright);
    feldeintrag("PERFORMER", &T::orgartist);
    feldeintrag("ORGANIZATION", &T::composer);
    feldeintrag("COMMENT", &T::comment);
    feldeintrag("BPM", &T::bpm);
    feldeintrag("ENCODER", &T::encoder);
    feldeintrag("COMPOSER", &T::composer);
    for (const RAdvancedRawTag &r : dh.fMoreTags)
        if (!r.framewertraw.empty())
            eintrag(r.framewertraw);
    block.replace(platz, 4, le32(anzahl));
    // No bytes after the entries: readers that parse the comment itself instead of trusting the block length
    // (mutagen and the programs built on it) would take anything behind them for the next block header.
    return block;
}

std::string TAdvancedVORBIS::bildblock(const RCover &c) {
    std::string mime = pf::utf8_to_cp1252(c.CoverMime);
    Bildmasse m = bildmasse(c.CoverStream);
    std::string s = be32(c.CoverType) + be32(static_cast<std::uint32_t>(mime.size())) + mime + be32(0);
    s += be32(m.breite) + be32(m.hoehe) + be32(m.tiefe) + be32(0);
    s += be32(static_cast<std::uint32_t>(c.CoverStream.size()));
    s += c.CoverStream;
    return s;
}

namespace {

void felder_trimmen(RAdvancedTags &t) {
    for (std::string *f : {&t.Track, &t.Title, &t.Artist, &t.Album, &t.Year, &t.genre, &t.comment, &t.orgartist,
                           &t.composer, &t.url, &t.copyright, &t.encoder, &t.bpm})
        *f = pf::trim_copy(*f);
}

// What a FLAC reader must find in the new metadata: the fields Vorbis comments hold and the covers.
std::string vergleichen(const TAdvancedDatahandler &soll, const TAdvancedDatahandler &ist) {
    const RAdvancedTags &a = soll.fTags, &b = ist.fTags;
    if (a.Track != b.Track || a.Title != b.Title || a.Artist != b.Artist || a.Album != b.Album || a.Year != b.Year ||
        a.genre != b.genre || a.comment != b.comment || a.orgartist != b.orgartist || a.composer != b.composer ||
        a.copyright != b.copyright || a.encoder != b.encoder || a.bpm != b.bpm)
        return "VORBIS_COMMENT";
    std::size_t j = 0;
    for (const RCover &c : soll.fCovers) {
        if (c.CoverStream.empty())
            continue;
        if (j >= ist.fCovers.size() || ist.fCovers[j].CoverStream != c.CoverStream ||
            ist.fCovers[j].CoverType != c.CoverType)
            return "PICTURE";
        ++j;
    }
    return j == ist.fCovers.size() ? std::string() : std::string("PICTURE");
}

} // namespace

bool TAdvancedVORBIS::savetofile_vorbis(const std::string &filename, bool /*keintag*/, RTagtyp /*tagtyp_*/,
                                        const PcbTagUserProcess &userprocesspointer) {
    TAdvancedDatahandler &dh = dh_;
    auto schritt = [&](const char *s) {
        if (userprocesspointer)
            userprocesspointer(0, 0, s);
    };
    const std::string prefix = "savtofileid3v2: ";
    auto fehler = [&](const std::string &text) {
        dh.fError = prefix + text;
        return false;
    };
    dh.fError.clear();
    felder_trimmen(dh.fTags);
    schritt("Preset");
    {
        auto groesse = pf::file_size(filename);
        if (!groesse)
            return fehler(filename + ": " + pf::error_text(ENOENT));
        if (*groesse <= 512)
            return fehler(filename + " < " + "512");
    }
    SichereNeuschreibung rw(dh.dateiops(), dh.fHardlinks);
    if (!rw.beginnen(filename, TAdvancedDatahandler::FIO_createtmpfilename))
        return fehler(rw.fehler());
    const std::uint64_t groesse = rw.quellgroesse();
    schritt("CopyMetaBlockData");
    char kopf[4];
    // Only a FLAC file is rewritten: without the marker, or with a block that runs past the end of the file,
    // there is no telling where the audio begins.
    const std::string beschaedigt = filename + ": keine gültigen FLAC-Metadaten";
    if (rw.quelle_lesen(kopf, 4, 0) != 4 || std::string_view(kopf, 4) != "fLaC")
        return fehler(beschaedigt);
    if (!rw.anfuegen("fLaC", 4))
        return fehler(rw.fehler());
    struct Kopie {
        std::uint64_t ziel, quelle, laenge;
    };
    std::vector<Kopie> kopien;
    std::uint64_t pos = 4, audio = groesse;
    for (;;) {
        if (pos + 4 > groesse) {
            if (pos > groesse)
                return fehler(beschaedigt);
            audio = pos;
            break;
        }
        unsigned char h[4];
        if (rw.quelle_lesen(h, 4, pos) != 4)
            return fehler(filename + ": " + pf::error_text(EIO));
        std::uint8_t typ = h[0] & 0x7F;
        if (audio_sync(h[0], h[1]) || typ == 127) {
            audio = pos;
            break;
        }
        std::uint64_t laenge = (std::uint64_t{h[1]} << 16) | (std::uint64_t{h[2]} << 8) | h[3];
        std::uint64_t inhalt = pos + 4;
        if (laenge > groesse - inhalt)
            return fehler(beschaedigt);
        // Pictures that were not read (the tag was read without them) are kept as they are, or saving would drop
        // a picture nobody asked to remove.
        bool ungelesen = typ == 6 && !dh.fCoversGelesen;
        if ((typ != 1 && typ != 4 && typ != 6) || ungelesen) {
            std::string k = blockkopf(typ, laenge);
            if (!rw.anfuegen(k.data(), 4))
                return fehler(rw.fehler());
            kopien.push_back({rw.geschrieben(), inhalt, laenge});
            if (laenge > 0 && !dh.FIO_copyfiledata(rw, "CopyMetaBlockData", userprocesspointer,
                                                   static_cast<long long>(inhalt), static_cast<long long>(laenge)))
                return fehler(rw.fehler());
        }
        pos = inhalt + laenge;
        if (h[0] & 0x80) {
            audio = pos;
            break;
        }
    }
    schritt("CreateTagFrame");
    const std::uint64_t tag_start = rw.geschrieben();
    std::string kommentar = kommentarblock(dh);
    if (kommentar.size() > max_blocklaenge)
        return fehler(filename + ": Kommentarblock zu groß");
    std::string tag = blockkopf(4, kommentar.size()) + kommentar;
    schritt("CreateCoverFrame");
    for (const RCover &c : dh.fCoversGelesen ? dh.fCovers : RCovers{}) {
        std::string bild = bildblock(c);
        if (bild.size() > max_blocklaenge)
            return fehler(filename + ": Bild zu groß");
        tag += blockkopf(6, bild.size());
        tag += bild;
    }
    tag += blockkopf(1, 256, true);
    tag.append(256, '\0');
    if (!rw.anfuegen(tag.data(), tag.size()))
        return fehler(rw.fehler());
    schritt("CopyAudioData");
    const std::uint64_t audio_neu = rw.geschrieben();
    if (!dh.FIO_copyfiledata(rw, "CopyAudioData", userprocesspointer, static_cast<long long>(audio), 0))
        return fehler(rw.fehler());
    schritt("movefile");
    bool ok = rw.abschliessen([&](const std::string &tmp, std::string &warum) {
        // The new file must read back as meant: the kept blocks and the audio unchanged, the new blocks as built
        // and readable with the fields and covers the data handler holds.
        std::string was;
        for (const Kopie &k : kopien)
            if (!rw.bereich_gleich(k.ziel, k.quelle, k.laenge))
                was = "Metadaten";
        std::string zurueck;
        if (was.empty() && (!rw.tmp_lesen(zurueck, tag_start, tag.size()) || zurueck != tag))
            was = "Tag";
        if (was.empty() && !rw.bereich_gleich(audio_neu, audio, groesse - audio))
            was = "Audio";
        if (was.empty()) {
            TAdvancedDatahandler probe;
            flac_auswerten(probe, "fLaC" + tag);
            was = vergleichen(dh, probe);
        }
        if (!was.empty()) {
            warum = tmp + ": Die neue Datei liest sich nicht wie geschrieben (" + was + ")";
            return false;
        }
        return true;
    });
    if (!ok)
        return fehler(rw.fehler());
    return true;
}

Bildmasse bildmasse(std::string_view d) {
    Bildmasse m;
    md::ByteCursor c(d);
    if (d.starts_with("\x89PNG\r\n\x1A\n")) {
        c.skip(8);
        auto laenge = c.u32be();
        if (laenge && c.match("IHDR")) {
            auto w = c.u32be(), h = c.u32be();
            auto tiefe = c.u8();
            if (w && h && tiefe)
                m = {*w, *h, *tiefe};
        }
        return m;
    }
    if (d.starts_with("\xFF\xD8")) {
        c.skip(2);
        // Segments up to the frame header (SOF0..SOF15 without DHT C4, JPG C8, DAC CC).
        for (int n = 0; n < 1000; ++n) {
            auto ff = c.u8();
            if (!ff || *ff != 0xFF)
                return {};
            auto marker = c.u8();
            while (marker && *marker == 0xFF)
                marker = c.u8();
            if (!marker || *marker == 0xD9 || *marker == 0xDA)
                return {};
            if (*marker == 0x01 || (*marker >= 0xD0 && *marker <= 0xD8))
                continue;
            auto laenge = c.u16be();
            if (!laenge || *laenge < 2)
                return {};
            if (*marker >= 0xC0 && *marker <= 0xCF && *marker != 0xC4 && *marker != 0xC8 && *marker != 0xCC) {
                auto seg = c.take(*laenge - 2u);
                if (!seg)
                    return {};
                seg->skip(1);
                auto h = seg->u16be(), w = seg->u16be();
                auto komponenten = seg->u8();
                if (h && w && komponenten)
                    m = {*w, *h, *komponenten == 1 ? 8u : 24u};
                return m;
            }
            if (!c.skip(*laenge - 2u))
                return {};
        }
        return {};
    }
    if (d.starts_with("BM")) {
        auto kopfgroesse = c.peek_u32le(14);
        if (!kopfgroesse)
            return {};
        c.seek(18);
        std::uint32_t w = 0, h = 0, bpp = 0, kompression = 0;
        if (*kopfgroesse == 12) {
            auto w16 = c.u16le(), h16 = c.u16le();
            c.skip(2);
            auto b16 = c.u16le();
            if (!w16 || !h16 || !b16)
                return {};
            w = *w16, h = *h16, bpp = *b16;
        } else {
            auto w32 = c.u32le(), h32 = c.u32le();
            c.skip(2);
            auto b16 = c.u16le();
            auto k = c.u32le();
            if (!w32 || !h32 || !b16 || !k)
                return {};
            w = *w32;
            h = static_cast<std::uint32_t>(std::abs(static_cast<std::int32_t>(*h32)));
            bpp = *b16;
            kompression = *k;
        }
        if (bpp == 16) {
            // Plain 16-bit bitmaps are 5-5-5; with bit fields a green mask of six bits makes them 5-6-5.
            auto gruen = c.peek_u32le(58);
            bpp = kompression == 3 && gruen && *gruen == 0x7E0 ? 16 : 15;
        }
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 15 && bpp != 16 && bpp != 24 && bpp != 32)
            return {};
        return {w, h, bpp};
    }
    if (d.starts_with("GIF87a") || d.starts_with("GIF89a")) {
        c.seek(6);
        auto w = c.u16le(), h = c.u16le();
        if (w && h)
            m = {*w, *h, 24};
        return m;
    }
    return m;
}

} // namespace kk::tags
