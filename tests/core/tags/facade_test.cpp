/*
 * Tests the TAdvancedTag facade. It covers which file names support which tag operations and the
 * error texts for missing files and formats it cannot write. It also checks that one object reused
 * across files keeps nothing from the previous file, while a save keeps the covers. kill empties
 * the object and strips the tag from the file.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "tag_test_util.h"
#include "tags/advanced_tag.h"

namespace kk::tags {
namespace {

using namespace test;
using namespace std::string_literals;

TEST(Facade, Tagsupport) {
    // The extension is matched without regard to case, and a "(D)" suffix still counts as mp3.
    // Only the last extension matters, and a name without a dot supports nothing.
    const std::vector<std::tuple<std::string, bool, bool, bool, bool>> faelle = {
        {"/m/a.mp3", true, true, true, true},         {"/m/a.MP3(D)", true, true, true, true},
        {"/m/a.mp2", true, true, true, true},         {"/m/a.m4a", true, false, false, false},
        {"/m/a.aac", true, true, true, true},         {"/m/a.txt", false, false, false, false},
        {"/m/a.mp3.txt", false, false, false, false}, {"/m/mp3", false, false, false, false},
    };
    for (auto &[datei, r, w, c, rt] : faelle) {
        // Each output starts as the opposite of its expected value, so any flag tagsupport leaves
        // unset fails the check.
        bool a = !r, b = !w, cc = !c, d = !rt;
        TAdvancedTag::tagsupport(datei, a, b, cc, d);
        EXPECT_EQ(std::make_tuple(a, b, cc, d), std::make_tuple(r, w, c, rt)) << datei;
    }
}

TEST(Facade, MissingAndUnsupportedFiles) {
    TempDir d;
    TAdvancedTag t;
    EXPECT_FALSE(t.loadfromfile(d.datei("fehlt.mp3"), true));
    EXPECT_EQ(t.Error(), d.datei("fehlt.mp3") + " Datei wurde nicht gefunden");
    EXPECT_FALSE(t.savetofile(d.datei("fehlt.mp3"), nullptr, false));
    EXPECT_EQ(t.Error(), d.datei("fehlt.mp3") + " Datei wurde nicht gefunden");
    // A .txt file that starts with an ID3 header still loads, but as unsupported and with no tag.
    std::string txt = d.neu("a.txt", "ID3\x03\0\0\0\0\0\x20" + std::string(1000, 'x'));
    ASSERT_TRUE(t.loadfromfile(txt, true));
    EXPECT_EQ(t.TagTyp(), RTagtyp::tt_unsupported);
    EXPECT_FALSE(t.TagPresent());
    std::string ogg = d.neu("a.ogg", std::string(1000, 'o'));
    EXPECT_FALSE(t.savetofile(ogg, nullptr, false));
    EXPECT_EQ(t.Error(), ogg + ": das Format kann diesen Tag nicht schreiben");
    // The failed save leaves the ogg's bytes as they were.
    EXPECT_EQ(lesen(ogg), std::string(1000, 'o'));
}

TEST(Facade, ReusedForManyFilesAndKeepsCoversOnSave) {
    TempDir d;
    std::string a = d.kopie("v23_utf16.mp3", "a.mp3");
    TAdvancedTag t;
    ASSERT_TRUE(t.loadfromfile(a, true)) << t.Error();
    ASSERT_EQ(t.Covers().size(), 2u);
    const RCovers covers = t.Covers();
    t.Title() = "Geändert";
    ASSERT_TRUE(t.savetofile(a, nullptr, true)) << t.Error();
    // Loading another file clears the title, covers and other tags left from the previous one.
    ASSERT_TRUE(t.loadfromfile(fixture("plain.mp3"), true));
    EXPECT_EQ(t.Title(), "");
    EXPECT_TRUE(t.Covers().empty());
    EXPECT_TRUE(t.moretags().empty());
    ASSERT_TRUE(t.loadfromfile(a, true));
    EXPECT_EQ(t.Title(), "Geändert");
    EXPECT_EQ(t.Artist(), "Björk");
    // The save changed only the title: the artist, both covers and version 2.3 are still there.
    EXPECT_EQ(t.Covers(), covers);
    EXPECT_EQ(t.TagVers(), 3);
    // Kill: cleans the handler and takes the tag off.
    ASSERT_TRUE(t.kill(a, nullptr));
    EXPECT_EQ(t.Title(), "");
    // The file is back to exactly the bare audio bytes.
    EXPECT_EQ(lesen(a), audio());
}

} // namespace
} // namespace kk::tags
