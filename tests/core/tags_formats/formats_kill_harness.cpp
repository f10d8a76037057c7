// Kills FLAC and WMA tag rewrites at random moments and checks that every file is afterwards either the
// original or the complete new file, never a mixture.
//
//   tags_formats_kill_harness flac|wma [runs] [--inplace]
//
// `runs` defaults to $KK_KILL_RUNS or 30. With --inplace the new content is written over the original where it
// lies (the negative control): the harness must then find torn files, and fails if it finds none. Prints one
// line of figures.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "formats_test_util.h"
#include "kill_harness_core.h"
#include "tags/advanced_tag.h"

int main(int argc, char **argv) {
    using namespace kk::tags::test::formate;
    if (argc < 2 || (std::strcmp(argv[1], "flac") != 0 && std::strcmp(argv[1], "wma") != 0)) {
        std::fprintf(stderr, "tags_formats_kill_harness flac|wma [runs] [--inplace]\n");
        return 2;
    }
    const bool flac = std::strcmp(argv[1], "flac") == 0;
    kk::tags::test::KillLauf lauf;
    lauf.runs = kk::tags::test::kill_runs_vorgabe();
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--inplace") == 0)
            lauf.inplace = true;
        else
            lauf.runs = std::atoi(argv[i]);
    }

    // The original: a real file with 8 MiB of audio-like bytes behind it that are never periodic (the writers
    // copy what follows the metadata without looking at it).
    std::mt19937_64 rnd(12345);
    lauf.original = kk::tags::test::lesen(fixture(flac ? "mutagen.flac" : "mutagen.wma"));
    while (lauf.original.size() < (8u << 20))
        lauf.original.push_back(static_cast<char>(rnd()));
    std::string bild = "\xFF\xD8\xFF\xE0";
    while (bild.size() < 64 * 1024)
        bild.push_back(static_cast<char>(rnd()));

    kk::tags::TAdvancedTag tag;
    lauf.ordner_praefix = "kk-kill-fmt";
    lauf.dateiname = flac ? "lied.flac" : "lied.wma";
    lauf.bezeichnung = flac ? "FLAC " : "WMA ";
    lauf.vorbereiten = [&] {
        tag.cleanup(false);
        tag.Title() = "Neuer Titel nach dem Abbruch";
        tag.Artist() = "Harness";
        tag.Album() = "Überall";
        tag.v_rating() = 4;
        tag.v_groups() = "Test";
        if (flac)
            tag.Covers().push_back({3, "Cover (front)", bild, "image/jpeg"});
    };
    lauf.schreiber = [&](const std::string &pfad) { return tag.savetofile(pfad, nullptr, false); };
    lauf.fehler = [&] { return tag.Error(); };
    return kill_harness_laufen(lauf, rnd);
}
