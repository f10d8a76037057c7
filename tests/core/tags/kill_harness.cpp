// Kills tag rewrites at random moments and checks that every file is afterwards either the original or the
// complete new file, never a mixture.
//
//   tags_kill_harness [runs] [--inplace] [--mib N]
//
// `runs` defaults to $KK_KILL_RUNS or 30; the file holds N MiB of audio (default 2). With --inplace the rewrite is done by a writer that overwrites the
// original where it lies (the negative control): the harness must then find torn files, and fails if it finds
// none. Prints one line of figures.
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

// The negative control: the new content written over the original in place, piece by piece.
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

void tag_setzen(kk::tags::TAdvancedTag &t, const std::string &bild) {
    t.cleanup(false);
    t.Title() = "Neuer Titel nach dem Abbruch";
    t.Artist() = "Harness";
    t.v_rating() = 4;
    t.v_groups() = "Test";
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
    int runs = 30;
    if (const char *e = std::getenv("KK_KILL_RUNS"))
        runs = std::atoi(e);
    bool inplace = false;
    std::size_t mib = 2;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--inplace") == 0)
            inplace = true;
        else if (std::strcmp(argv[i], "--mib") == 0 && i + 1 < argc)
            mib = static_cast<std::size_t>(std::atoi(argv[++i]));
        else
            runs = std::atoi(argv[i]);
    }
    std::string ordner_tmpl = (std::filesystem::temp_directory_path() / "kk-kill-XXXXXX").string();
    std::string ordner = ::mkdtemp(ordner_tmpl.data());
    std::string pfad = ordner + "/lied.mp3";

    // The original: a small tag and audio-like bytes that are never periodic.
    std::mt19937_64 rnd(12345);
    std::string audio = lesen(std::string(KK_TEST_DATA) + "/tags/plain.mp3");
    audio.reserve(mib << 20);
    while (audio.size() < (mib << 20))
        audio.push_back(static_cast<char>(rnd()));
    std::string original = std::string("ID3\x03\0\0\0\0\0\x19", 10) + "TIT2" + std::string("\0\0\0\x04\0\0\0Alt", 11) +
                           std::string(10, '\0') + audio;
    std::string bild = "\xFF\xD8\xFF\xE0";
    while (bild.size() < 64 * 1024)
        bild.push_back(static_cast<char>(rnd()));

    // The complete new file, and how long one rewrite takes.
    kk::tags::TAdvancedTag tag;
    schreiben(pfad, original);
    tag_setzen(tag, bild);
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
    if (lesen(pfad) != neu) {
        std::fprintf(stderr, "Vorlauf: zweiter Lauf schrieb andere Bytes\n");
        return 2;
    }

    int alt = 0, komplett = 0, zerrissen = 0, fertig_vor_kill = 0;
    std::size_t reste = 0;
    std::uniform_int_distribution<long long> verzug(0, dauer_us + dauer_us / 5);
    for (int i = 0; i < runs; ++i) {
        schreiben(pfad, original);
        tag_setzen(tag, bild);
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
    std::printf("%s: runs=%d rewrite_us=%lld original=%d complete_new=%d torn=%d finished_before_kill=%d "
                "temp_files_left_by_killed_runs=%zu\n",
                inplace ? "in-place control" : "safe rewrite", runs, dauer_us, alt, komplett, zerrissen,
                fertig_vor_kill, reste);
    if (inplace)
        return zerrissen > 0 ? 0 : 1;
    return zerrissen == 0 ? 0 : 1;
}
