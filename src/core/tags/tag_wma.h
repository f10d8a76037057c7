// The attributes of WMA, WMV and other ASF files, read and written through the program's own ASF header
// reader and writer (asf_file.h) the way a metadata editor presents them: the content description, the
// extended content description and the metadata objects by name and type, plus the attributes derived from
// the file properties (duration, bit rate, file size).
//
// Rating and groups are kept in the "Rating" attribute in the program's own form "HOERFIX¡<rating>¡<groups>",
// besides "WM/SharedUserRating" on the scale 1, 25, 50, 75, 99.
#pragma once

#include <string>
#include <string_view>

#include "tags/asf_file.h"
#include "tags/datahandler.h"

namespace kk::tags {

class TAdvancedWMA {
public:
    explicit TAdvancedWMA(TAdvancedDatahandler &dh) : dh_(dh) {}

    bool loadfromfile_wma(const std::string &filename, RTagtyp tagtyp_);
    // The same from a file the caller has open under that name.
    bool loadfromfile_wma(const std::string &filename, const kk::media::BoundedFile &f, RTagtyp tagtyp_);
    // Rewrites the header object with the data handler's fields (an empty field removes its attribute).
    bool savetofile_wma(const std::string &filename, bool keintag);

    // Maps attributes onto the data handler's fields; the others become raw frames with their display text.
    static void attribute_auswerten(TAdvancedDatahandler &dh, const asf::Header &h);
    // The changes a save makes to the header; false ("Bearbeiten fehlgeschlagen") when one cannot be made (the
    // ones before it are made).
    static bool attribute_setzen(const TAdvancedDatahandler &dh, asf::Header &h);
    // The display text of an attribute's value (durations, sizes, bit rates as the editor shows them).
    static std::string wert_text(const asf::Attribut &a);

private:
    TAdvancedDatahandler &dh_;
};

} // namespace kk::tags
