// Kills FLAC and WMA tag rewrites at random moments and checks that every file is afterwards either the
// original or the complete new file, never a mixture.
//
//   tags_formats_kill_harness flac|wma [runs] [--inplace]
//
// `runs` defaults to $KK_KILL_RUNS or 30. With --inplace the new content is written over the original where it
// lies (the negative control): the harness must then find torn files, and fails if it finds none. Prints one
// line of figures.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tags/advanced_tag.h"

namespace {

std::string lesen(const std::string &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void schreiben(const std::string &p, const std::string &d) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(d.data(), static_cast<std::streamsize>(d.size()));
}

bool an_ort_und_stelle(const std::string &pfad, const std::string &neu) {
    int fd = ::open(pfad.c_str(), O_WRONLY);
    if (fd < 0)
        return false;
    constexpr std::size_t stueck = 64 * 1024;
    for (std::size_t p = 0; p < neu.size(); p += stueck) {
        std::size_t n = std::min(stueck, neu.size() - p);
        if (::pwrite(fd, neu.data() + p, n, static_cast<off_t>(p)) != static_cast<ssize_t>(n)) {
            ::close(fd);
            return false;
        }
    }
    bool ok = ::ftruncate(fd, static_cast<off_t>(neu.size())) == 0;
    ::close(fd);
    return ok;
}

void tag_setzen(kk::tags::TAdvancedTag &t, bool flac, const std::string &bild) {
    t.cleanup(false);
    t.Title() = "Neuer Titel nach dem Abbruch";
    t.Artist() = "Harness";
    t.Album() = "Überall";
    t.v_rating() = 4;
    t.v_groups() = "Test";
    if (flac)
        t.Covers().push_back({3, "Cover (front)", bild, "image/jpeg"});
}

std::size_t tmp_aufraeumen(const std::string &ordner) {
    std::size_t n = 0;
    for (auto &e : std::filesystem::directory_iterator(ordner))
        if (e.path().extension() == ".tmp") {
            std::filesystem::remove(e.path());
            ++n;
        }
    return n;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2 || (std::strcmp(argv[1], "flac") != 0 && std::strcmp(argv[1], "wma") != 0)) {
        std::fprintf(stderr, "tags_formats_kill_harness flac|wma [runs] [--inplace]\n");
        return 2;
    }
    const bool flac = std::strcmp(argv[1], "flac") == 0;
    int runs = 30;
    if (const char *e = std::getenv("KK_KILL_RUNS"))
        runs = std::atoi(e);
    bool inplace = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--inplace") == 0)
            inplace = true;
        else
            runs = std::atoi(argv[i]);
    }
    std::string ordner_tmpl = (std::filesystem::temp_directory_path() / "kk-kill-fmt-XXXXXX").string();
    std::string ordner = ::mkdtemp(ordner_tmpl.data());
    std::string pfad = ordner + (flac ? "/lied.flac" : "/lied.wma");

    // The original: a real file with 8 MiB of audio-like bytes behind it that are never periodic (the writers
    // copy what follows the metadata without looking at it).
    std::mt19937_64 rnd(12345);
    std::string original =
        lesen(std::string(KK_TEST_DATA) + (flac ? "/tags_formats/mutagen.flac" : "/tags_formats/mutagen.wma"));
    while (original.size() < (8u << 20))
        original.push_back(static_cast<char>(rnd()));
    std::string bild = "\xFF\xD8\xFF\xE0";
    while (bild.size() < 64 * 1024)
        bild.push_back(static_cast<char>(rnd()));

    kk::tags::TAdvancedTag tag;
    schreiben(pfad, original);
    tag_setzen(tag, flac, bild);
    auto t0 = std::chrono::steady_clock::now();
    if (!tag.savetofile(pfad, nullptr, false)) {
        std::fprintf(stderr, "Vorlauf: %s\n", tag.Error().c_str());
        return 2;
    }
    const std::string neu = lesen(pfad);
    schreiben(pfad, original);
    auto t1 = std::chrono::steady_clock::now();
    if (inplace)
        an_ort_und_stelle(pfad, neu);
    else
        tag.savetofile(pfad, nullptr, false);
    auto t2 = std::chrono::steady_clock::now();
    long long dauer_us = std::chrono::duration_cast<std::chrono::microseconds>(
                             inplace ? t2 - t1 : (t1 - t0) / 2 + (t2 - t1) / 2).count();
    if (lesen(pfad) != neu || neu == original) {
        std::fprintf(stderr, "Vorlauf: zweiter Lauf schrieb andere Bytes\n");
        return 2;
    }

    int alt = 0, komplett = 0, zerrissen = 0, fertig_vor_kill = 0;
    std::size_t reste = 0;
    std::uniform_int_distribution<long long> verzug(0, dauer_us + dauer_us / 5);
    for (int i = 0; i < runs; ++i) {
        schreiben(pfad, original);
        tag_setzen(tag, flac, bild);
        long long warte = verzug(rnd);
        pid_t pid = ::fork();
        if (pid == 0) {
            bool ok = inplace ? an_ort_und_stelle(pfad, neu) : tag.savetofile(pfad, nullptr, false);
            ::_exit(ok ? 0 : 1);
        }
        ::usleep(static_cast<useconds_t>(warte));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFEXITED(status))
            ++fertig_vor_kill;
        std::string jetzt = lesen(pfad);
        if (jetzt == original)
            ++alt;
        else if (jetzt == neu)
            ++komplett;
        else
            ++zerrissen;
        reste += tmp_aufraeumen(ordner);
    }
    std::filesystem::remove_all(ordner);
    std::printf("%s %s: runs=%d rewrite_us=%lld original=%d complete_new=%d torn=%d finished_before_kill=%d "
                "temp_files_left_by_killed_runs=%zu\n",
                flac ? "FLAC" : "WMA", inplace ? "in-place control" : "safe rewrite", runs, dauer_us, alt, komplett,
                zerrissen, fertig_vor_kill, reste);
    if (inplace)
        return zerrissen > 0 ? 0 : 1;
    return zerrissen == 0 ? 0 : 1;
}
