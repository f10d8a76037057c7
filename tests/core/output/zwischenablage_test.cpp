// Files on the clipboard: the bytes of each format, checked against GLib's reading of the links, and which rows
// the three choices take.
#include "output/zwischenablage.h"

#include "output_test_util.h"
#include "platform/process.h"

using namespace kk::output;
using namespace kk::output::testhilfe;
using kk::ui::MessageKind;
namespace pf = kk::platform;

namespace {

// Checks the clipboard formats built from a list of paths: a URI list ended by CRLF, a
// newline-joined form headed by "copy", the marker "0" and plain text. Every byte outside a kept
// set is percent-encoded. A second test hands each built link to gio and checks the size it
// reports, which shows that the link reaches the file that was written. The fixture tests drive
// zwischenablage_dateien over an index of local and web rows, checking which paths each choice
// returns and when the stop callback runs. They also check which dialogs and downloads each choice
// causes.
TEST(Zwischenablage, FormatsOfThePaths) {
    const std::vector<std::string> pfade = {"/some/a b/Hörbuch 1.mp3", "/x/#1?&%.mp3",
                                            std::string("/x/lat\xE9in\nzwei.mp3")};
    const Zwischenablagedaten d = zwischenablage_daten(pfade);
    const std::string u1 = "file:///some/a%20b/H%C3%B6rbuch%201.mp3";
    const std::string u2 = "file:///x/%231%3F%26%25.mp3";
    const std::string u3 = "file:///x/lat%E9in%0Azwei.mp3";
    // Each URI line ends in CRLF, the last one too, while the "copy" form has no trailing newline.
    EXPECT_EQ(d.uri_list, u1 + "\r\n" + u2 + "\r\n" + u3 + "\r\n");
    EXPECT_EQ(d.gnome, "copy\n" + u1 + "\n" + u2 + "\n" + u3);
    EXPECT_EQ(d.kde_cut, "0");
    EXPECT_EQ(d.text, pfade[0] + "\n" + pfade[1] + "\n" + pfade[2]);
    // Letters, digits, "-", "_", ".", "~" and "/" pass unchanged.
    EXPECT_EQ(datei_url("/A-Z_a.z~0/9"), "file:///A-Z_a.z~0/9");
}

// GLib (what GNOME's file manager uses) finds exactly our file behind each link.
TEST(Zwischenablage, GLibReadsTheLinksAsTheFiles) {
    if (!pf::file_exists("/usr/bin/gio"))
        GTEST_SKIP() << "gio is not installed";
    const fs::path ordner = fs::path(::testing::TempDir()) / ("kk_zw_" + std::to_string(::getpid()));
    fs::create_directories(ordner);
    const std::vector<std::string> namen = {"a b.mp3", "Grüße #1 ?.ogg", "zwei\nZeilen.mp3",
                                            std::string("lat\xE9in.mp3"), "%41 & ; = + , @.flac"};
    for (std::size_t i = 0; i < namen.size(); ++i) {
        const std::string pfad = (ordner / namen[i]).string();
        // File i holds i + 1 bytes, so the size gio reports tells which file the link reached.
        ASSERT_TRUE(pf::write_file(pfad, std::string(i + 1, 'x')));
        std::string out, err;
        ASSERT_EQ(pf::run_and_capture("/usr/bin/gio", {"info", "-a", "standard::size", datei_url(pfad)}, &out, &err), 0)
            << err;
        EXPECT_NE(out.find("standard::size: " + std::to_string(i + 1) + "\n"), std::string::npos) << out;
    }
    fs::remove_all(ordner);
}

class ZwischenablageTest : public OutputTest {
protected:
    std::vector<std::string> downloads;
    // The download callback records each requested URL and reports success.
    kk::player::Shell shell{{}, [this](const std::string &d) {
                                downloads.push_back(d);
                                return true;
                            }};
    int gestoppt = 0;

    // The first callback counts calls to the stop step in gestoppt; the second returns the choice
    // w.
    std::optional<std::vector<std::string>> wahl(int w) {
        return zwischenablage_dateien(
            liste(), konfig.DOWNLOADDIR, [this] { ++gestoppt; }, [w] { return w; }, shell);
    }
};

TEST_F(ZwischenablageTest, TheThreeChoices) {
    // With no search made yet, nothing is returned, the "no search" text is shown and the stop
    // callback is not called.
    EXPECT_FALSE(wahl(zw_gezeigte));
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{kk::search::text_keine_suche});
    EXPECT_EQ(gestoppt, 0);

    index({{"a", datei(quelle("a.mp3"), "a")}, {"weg", quelle("weg.mp3")}, {"c", datei(quelle("c d.mp3"), "c")}});
    dialogs.clear();
    // Choosing none returns nothing and calls the stop callback once.
    EXPECT_FALSE(wahl(zw_keine));
    EXPECT_EQ(gestoppt, 1);

    // Current file: there, or the warning.
    anzeige.row = zeile_von("c");
    // anzeige.row selects which row counts as the current file.
    EXPECT_EQ(wahl(zw_aktuelle), std::vector<std::string>{quelle("c d.mp3")});
    anzeige.row = zeile_von("weg");
    EXPECT_FALSE(wahl(zw_aktuelle));
    EXPECT_EQ(dialogs.entries(), (std::vector<kk::ui::RecordingDialogs::Entry>{
                                     {MessageKind::Warning, "Datei \"" + quelle("weg.mp3") + "\" existiert nicht!"}}));

    // Marked ones: none marked, nothing; a marked file that is gone is left out quietly.
    dialogs.clear();
    // With nothing marked, nothing is returned.
    EXPECT_FALSE(wahl(zw_markierte));
    markieren("weg");
    EXPECT_FALSE(wahl(zw_markierte));
    markieren("c");
    EXPECT_EQ(wahl(zw_markierte), std::vector<std::string>{quelle("c d.mp3")});
    EXPECT_TRUE(dialogs.texts().empty());

    // Shown ones, in list order, without missing files.
    std::vector<std::string> erwartet;
    // The expected list follows list order and keeps only existing files, so "weg" is left out and
    // two paths remain.
    for (std::int64_t r = 0; r < liste().grid().rowcount(); ++r)
        if (const std::string p = liste().lesedaten(0, r); pf::file_exists(p))
            erwartet.push_back(p);
    EXPECT_EQ(wahl(zw_gezeigte), erwartet);
    EXPECT_EQ(erwartet.size(), 2u);
    EXPECT_TRUE(downloads.empty());
}

TEST_F(ZwischenablageTest, AWebFileNotDownloadedStartsItsDownloadAndPutsNothingThere) {
    konfig.DOWNLOADDIR = (root / "download").string();
    // A web row stores its URL as the path.
    index({{"a", datei(quelle("a.mp3"), "a")}, {"web", "http://host/musik/x.mp3"}});
    // A web file that is not yet downloaded makes the whole choice return nothing and starts one
    // download.
    EXPECT_FALSE(wahl(zw_gezeigte));
    EXPECT_EQ(downloads, std::vector<std::string>{"http://host/musik/x.mp3"});
    // Downloaded, it comes from the download folder.
    datei((root / "download" / "x.mp3").string(), "x");
    const auto d = wahl(zw_gezeigte);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->size(), 2u);
    EXPECT_TRUE(std::find(d->begin(), d->end(), (root / "download" / "x.mp3").string()) != d->end());
}

} // namespace
