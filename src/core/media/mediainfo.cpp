#include "media/mediainfo.h"

#include <cmath>
#include <cstdio>

#include "media/file_types.h"
#include "media/mediainfo_flac.h"
#include "media/mediainfo_mp3.h"
#include "media/mediainfo_wav.h"

namespace kk::media {

bool TMediaInfo::ReadFrameHeader(const std::string &Filename, bool doalwaysframescan, bool donotframescan,
                                 const PcbStatus &cb_status, RHeaderinf &Headerinf) {
    Headerinf.clear();
    if (dateityp_in_liste(Filename, typen_mp3()) || dateityp_in_liste(Filename, typen_mp2()) ||
        dateityp_in_liste(Filename, typen_aac()))
        return TMediaInfoMP3::ReadFrameHeaderMP3(Filename, doalwaysframescan, donotframescan, cb_status, Headerinf);
    if (dateityp_in_liste(Filename, typen_wav()))
        return TMediaInfoWAV::ReadFrameHeaderWAV(Filename, Headerinf);
    if (dateityp_in_liste(Filename, typen_flac()))
        return TMediaInfoFLAC::ReadFrameHeaderFLAC(Filename, Headerinf);
    return false;
}

bool TMediaInfo::ReadFrameHeader(const std::string &Filename, const BoundedFile &file, bool doalwaysframescan,
                                 bool donotframescan, const PcbStatus &cb_status, RHeaderinf &Headerinf) {
    Headerinf.clear();
    if (Filename.empty())
        return ReadFrameHeader(Filename, doalwaysframescan, donotframescan, cb_status, Headerinf);
    // Each reader's own checks by name come first, as when it opens the file itself.
    if (dateityp_in_liste(Filename, typen_mp3()))
        return TMediaInfoMP3::ReadFrameHeaderMP3(file, doalwaysframescan, donotframescan, cb_status, Headerinf);
    if (dateityp_in_liste(Filename, typen_mp2()) || dateityp_in_liste(Filename, typen_aac()))
        return TMediaInfoMP3::ReadFrameHeaderMP3(Filename, doalwaysframescan, donotframescan, cb_status, Headerinf);
    if (dateityp_in_liste(Filename, typen_wav()))
        return TMediaInfoWAV::ReadFrameHeaderWAV(file, Headerinf);
    if (dateityp_in_liste(Filename, typen_flac()))
        return TMediaInfoFLAC::ReadFrameHeaderFLAC(file, Headerinf);
    return false;
}

std::string sekunden_als_text(double TimeSec) {
    // Rounding half to even, as the display always did (58.5 s shows as 00:58).
    double gerundet = std::nearbyint(TimeSec);
    if (!(gerundet > 0))
        gerundet = 0; // also NaN
    if (gerundet > 1e15)
        gerundet = 1e15;
    auto sekunden = static_cast<long long>(gerundet);
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld", sekunden / 60, sekunden % 60);
    return text;
}

} // namespace kk::media
