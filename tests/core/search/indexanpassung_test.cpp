/*
 * Checks how an index's stored file paths are moved to a new root. pfadwurzel and wurzel_ersetzen
 * are tested directly against a scratch mount table. TIndexanpassung then gets settings per index
 * saved through anpassung_speichern, and doindexanpassung rewrites paths by index name. Later
 * tests cover portable mode, which takes the new root from the medium the program runs from, and
 * show that saving keeps the index's folder list.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/ini_file.h"
#include "search_test_util.h"

using namespace kk::search;
using namespace kk::search::testing;

namespace {

// A mount table with "/" and a medium at /media/u/STICK.
std::string mounttabelle(const std::string &ordner) {
    // In each mountinfo line the fifth field is the mount point, so this table knows "/" and
    // "/media/u/STICK".
    const std::string datei = ordner + "/mountinfo";
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(datei) << "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                            "40 22 8:17 / /media/u/STICK rw,relatime shared:2 - vfat /dev/sdb1 rw\n";
    return datei;
}

} // namespace

TEST(Indexanpassung, RootsOfBothPathForms) {
    Testordner o;
    const std::string mi = mounttabelle(o.ordner());
    struct Fall {
        const char *pfad, *wurzel;
    };
    const Fall faelle[] = {
        {"D:\\Musik\\a.mp3", "D:\\"},
        {" \\\\Server\\Freigabe\\Musik\\a.mp3 ", "\\\\Server\\Freigabe\\"},
        {"\\\\Server\\Freigabe", "\\\\Server\\Freigabe\\"},
        {"X:", "X:\\"},
        {"/media/u/STICK/Musik/a.mp3", "/media/u/STICK/"},
        {"/home/u/a.mp3", "/"},
    };
    for (const auto &f : faelle)
        EXPECT_EQ(pfadwurzel(f.pfad, mi), f.wurzel) << f.pfad;
}

TEST(Indexanpassung, RootExchange) {
    Testordner o;
    const std::string mi = mounttabelle(o.ordner());
    struct Fall {
        const char *pfad, *wurzel, *ergebnis;
    };
    // The part after the old root goes behind the new root, using the new root's separator:
    // "D:\Audio\Rock\a.mp3" with "\\NAS\Musik" drops "D:\" and gives
    // "\\NAS\Musik\Audio\Rock\a.mp3". /media/u/ALT and /run/media/u/ALT count as roots even though
    // the table does not list them, while /home/u has none.
    const Fall faelle[] = {
        {"D:\\Audio\\Rock\\a.mp3", "\\\\NAS\\Musik", "\\\\NAS\\Musik\\Audio\\Rock\\a.mp3"},
        {"\\\\OLD\\share\\Audio\\a.mp3", "E:\\", "E:\\Audio\\a.mp3"},
        {"C:\\a", "E:\\", "C:\\a"},                     // four characters or fewer stay
        {"D:\\Musik\\a.mp3", "  ", "D:\\Musik\\a.mp3"}, // no new root
        {"D:\\Musik\\Band\\a.mp3", "/media/u/NEU", "/media/u/NEU/Musik/Band/a.mp3"},
        {"/media/u/STICK/Musik/a.mp3", "/mnt/platte/", "/mnt/platte/Musik/a.mp3"},    // mounted here
        {"/media/u/ALT/Musik/a.mp3", "/media/u/STICK", "/media/u/STICK/Musik/a.mp3"}, // not mounted here
        {"/run/media/u/ALT/x/a.mp3", "/mnt/y", "/mnt/y/x/a.mp3"},
        {"/home/u/a.mp3", "/mnt/y", "/home/u/a.mp3"}, // no medium root
        {"/media/u/ALT/Musik/a.mp3", "F:\\", "F:\\Musik\\a.mp3"},
    };
    for (const auto &f : faelle)
        EXPECT_EQ(wurzel_ersetzen(f.pfad, f.wurzel, mi), f.ergebnis) << f.pfad << " -> " << f.wurzel;
}

TEST(Indexanpassung, KindsReadFromTheIndexConfiguration) {
    SuchUmgebung u;
    // Linux roots are resolved from the scratch table, not from the machine's own.
    u.anpassung.mountinfo = mounttabelle(u.ordner());
    // Each call saves one index's settings: name, kind, static drive, and a pair of web root and
    // address.
    auto einstellen = [&](const std::string &name, int typ, const std::string &laufw, const std::string &root,
                          const std::string &adresse) {
        u.anpassung.aktuell = {name, typ, laufw, {root, adresse}};
        ASSERT_TRUE(u.anpassung.anpassung_speichern());
    };
    einstellen("statisch", 1, "\\\\NAS\\Musik", "", "");
    einstellen("web", 3, "", "D:\\www", "http://host/files");
    einstellen("query", 3, "", "D:\\www\\", "http://host/get?f=");
    einstellen("webleer", 3, "", "", "http://host/");
    einstellen("keine", 0, "X:\\", "", "");
    // Cleared, so the cases below depend on the saved settings and not on the last one set.
    u.anpassung.aktuell = {};

    struct Fall {
        const char *index, *pfad, *ergebnis;
        bool ok;
    };
    // Names match regardless of case and surrounding spaces. Kind 3 swaps the root for the address
    // and turns backslashes into slashes; the query address keeps the space. Kind 0 only trims. An
    // unknown name leaves the path and succeeds, while an empty name fails.
    const Fall faelle[] = {
        {"statisch", "D:\\Audio\\Rock\\a.mp3", "\\\\NAS\\Musik\\Audio\\Rock\\a.mp3", true},
        {"STATISCH ", "C:\\a", "C:\\a", true},
        {"web", "D:\\WWW\\Musik\\Band\\a.mp3", "http://host/files/Musik/Band/a.mp3", true},
        {"web", "E:\\Musik\\a.mp3", "E:\\Musik\\a.mp3", true},
        {"query", "D:\\www\\a b.mp3", "http://host/get?f=a b.mp3", true},
        {"keine", " D:\\x\\a.mp3 ", "D:\\x\\a.mp3", true},
        {"unbekannt", "D:\\x\\a.mp3", "D:\\x\\a.mp3", true},
        {"", "D:\\x\\a.mp3", "D:\\x\\a.mp3", false},
    };
    for (const auto &f : faelle) {
        std::string p = f.pfad;
        EXPECT_EQ(u.anpassung.doindexanpassung(p, f.index), f.ok) << f.index;
        EXPECT_EQ(p, f.ergebnis) << f.index;
    }
    // None of these cases asked a question or showed a message.
    EXPECT_TRUE(u.dialogs.entries().empty());
    std::string p = "D:\\www\\a.mp3";
    // "webleer" has an address but no root, so it fails and shows the message below.
    EXPECT_FALSE(u.anpassung.doindexanpassung(p, "webleer"));
    EXPECT_EQ(u.dialogs.last_text(), "Bitte füllen Sie alle Einstellung für den Webindex in der Indexverwaltung aus!");
    // While the management window is open, paths stay as stored.
    u.anpassung.verwaltung_offen = true;
    p = "D:\\Audio\\a.mp3";
    EXPECT_FALSE(u.anpassung.doindexanpassung(p, "statisch"));
    EXPECT_EQ(p, "D:\\Audio\\a.mp3");
}

TEST(Indexanpassung, PortableModeUsesTheProgramsMedium) {
    Testordner o;
    kk::ui::RecordingDialogs d;
    const std::string mi = mounttabelle(o.ordner());
    // The arguments are a function from index name to settings file, the program folder and the
    // dialogs.
    TIndexanpassung windows([&](const std::string &n) { return o.ordner() + "/index/" + n + ".ini"; },
                            "F:\\Programme\\X\\", d);
    // Kind 2 is set only in aktuell and never saved, yet the call for "p" applies it: the root
    // becomes the program's medium, "F:\".
    windows.aktuell = {"p", 2, "", {}};
    std::string p = "D:\\Musik\\a.mp3";
    EXPECT_TRUE(windows.doindexanpassung(p, "p"));
    EXPECT_EQ(p, "F:\\Musik\\a.mp3");
    TIndexanpassung linux([&](const std::string &n) { return o.ordner() + "/index/" + n + ".ini"; },
                          "/media/u/STICK/klangkiste", d);
    // On Linux the program folder lies under /media/u/STICK in the table, so that becomes the
    // root.
    linux.mountinfo = mi;
    linux.aktuell = {"p", 2, "", {}};
    p = "D:\\Musik\\a.mp3";
    EXPECT_TRUE(linux.doindexanpassung(p, "p"));
    EXPECT_EQ(p, "/media/u/STICK/Musik/a.mp3");
}

TEST(Indexanpassung, SavingKeepsTheFolderList) {
    SuchUmgebung u;
    // The folder list is written first, so the test can show that saving the adjustment into the
    // same configuration does not replace it.
    kk::indexing::Rverzliste verz = {{"/m/", true, true, false}};
    ASSERT_TRUE(u.bestand.indexkonfig_schreiben("musik", verz));
    u.anpassung.aktuell = {"musik", 1, "E:\\", {}};
    ASSERT_TRUE(u.anpassung.anpassung_speichern());
    kk::indexing::Rverzliste gelesen;
    EXPECT_TRUE(u.bestand.indexkonfig_lesen("musik", gelesen));
    EXPECT_EQ(gelesen, verz);
    u.anpassung.anpassung_laden("musik");
    EXPECT_EQ(u.anpassung.aktuell.anptyp, 1);
    EXPECT_EQ(u.anpassung.aktuell.statisch_laufw, "E:\\");
    // A blank name is refused.
    u.anpassung.aktuell.indexname = " ";
    EXPECT_FALSE(u.anpassung.anpassung_speichern());
}
