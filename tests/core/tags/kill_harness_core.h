// The core of the kill harnesses: rewrites of one file killed at random moments, after which the file must be
// either the original or the complete new file, never a mixture.
#pragma once

#include <functional>
#include <random>
#include <string>

namespace kk::tags::test {

struct KillLauf {
    std::string ordner_praefix; // the temporary folder's name before "-XXXXXX"
    std::string dateiname;      // the file rewritten in it
    std::string original;       // its bytes before each rewrite
    std::string bezeichnung;    // put before the figures, e.g. "FLAC " (or empty)
    int runs = 30;
    // The negative control: the new content is written over the original in place, piece by piece; then torn
    // files must turn up.
    bool inplace = false;
    // The file has a second name (a hard link) that must show the same bytes after every run.
    bool hardlink = false;
    // Made ready in the harness before each rewrite (e.g. the tag's new values).
    std::function<void()> vorbereiten;
    // The rewrite under test; in the child process that is killed. On failure false, with fehler() telling why.
    std::function<bool(const std::string &pfad)> schreiber;
    std::function<std::string()> fehler;
};

// Writes the new file once to learn its bytes and how long a rewrite takes, then runs the killed rewrites with
// delays drawn from `rnd` and prints one line of figures. After each kill the folder is tidied as the next rewrite
// in it does first (a stopped rewrite of a file with several names is finished then): a file still neither old nor
// new after that is torn, and so is a helper file still there. The exit code of the harness: 0 when every file was
// whole (with `inplace`: when at least one was torn), 1 otherwise, 2 when the trial rewrite already failed.
int kill_harness_laufen(const KillLauf &lauf, std::mt19937_64 &rnd);

// The number of runs: $KK_KILL_RUNS, else 30.
int kill_runs_vorgabe();

} // namespace kk::tags::test
