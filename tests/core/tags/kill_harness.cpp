// Kills tag rewrites at random moments and checks that every file is afterwards either the original or the
// complete new file, never a mixture.
//
//   tags_kill_harness [runs] [--inplace] [--hardlink] [--mib N]
//
// `runs` defaults to $KK_KILL_RUNS or 30; the file holds N MiB of audio (default 2). With --inplace the rewrite is done
// by a writer that overwrites the original where it lies (the negative control): the harness must then find torn files,
// and fails if it finds none. With --hardlink the file has a second name and is changed under both (in place, from
// a finished copy that the next rewrite puts in again should a kill stop it). Prints one line of figures.
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "kill_harness_core.h"
#include "tag_test_util.h"
#include "tags/advanced_tag.h"

int main(int argc, char **argv) {
    using namespace kk::tags::test;
    KillLauf lauf;
    lauf.runs = kill_runs_vorgabe();
    std::size_t mib = 2;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--inplace") == 0)
            lauf.inplace = true;
        else if (std::strcmp(argv[i], "--hardlink") == 0)
            lauf.hardlink = true;
        else if (std::strcmp(argv[i], "--mib") == 0 && i + 1 < argc)
            mib = static_cast<std::size_t>(std::atoi(argv[++i]));
        else
            lauf.runs = std::atoi(argv[i]);
    }

    // The original: a small tag and audio-like bytes that are never periodic.
    std::mt19937_64 rnd(12345);
    std::string audio = lesen(fixture("plain.mp3"));
    audio.reserve(mib << 20);
    while (audio.size() < (mib << 20))
        audio.push_back(static_cast<char>(rnd()));
    lauf.original = std::string("ID3\x03\0\0\0\0\0\x19", 10) + "TIT2" + std::string("\0\0\0\x04\0\0\0Alt", 11) +
                    std::string(10, '\0') + audio;
    std::string bild = "\xFF\xD8\xFF\xE0";
    while (bild.size() < 64 * 1024)
        bild.push_back(static_cast<char>(rnd()));

    kk::tags::TAdvancedTag tag;
    lauf.ordner_praefix = "kk-kill";
    lauf.dateiname = "lied.mp3";
    lauf.vorbereiten = [&] {
        tag.cleanup(false);
        tag.Title() = "Neuer Titel nach dem Abbruch";
        tag.Artist() = "Harness";
        tag.v_rating() = 4;
        tag.v_groups() = "Test";
        tag.Covers().push_back({3, "Cover (front)", bild, "image/jpeg"});
    };
    if (lauf.hardlink)
        tag.set_hardlinks(kk::tags::HardlinkWahl::Alle);
    lauf.schreiber = [&](const std::string &pfad) { return tag.savetofile(pfad, nullptr, false); };
    lauf.fehler = [&] { return tag.Error(); };
    return kill_harness_laufen(lauf, rnd);
}
