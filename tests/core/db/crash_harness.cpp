// Crash harness for the database writer. A child process opens an index and runs a random mix of adds, updates
// and deletes, telling the parent over a pipe before each operation ("B ...") and after its acknowledgement ("K").
// The parent kills it with SIGKILL at a random moment, loads the file afresh and checks that every acknowledged
// operation is there, the operation in flight is complete or absent, no other row changed, no row is garbled and
// the record count in the header is right. Then the next child continues on the same file.
//
//   db_crash_harness [--kills N] [--seed S] [--unsafe] [--batched] [--expect-failure] [--keep DIR]
//
// KK_CRASH_KILLS overrides --kills. --unsafe makes the child write with a deliberately unsafe order (head first,
// delete before insert, no flushing); with --expect-failure the run succeeds only if the harness catches it.
// --batched makes the child write as an index build does (appends in one write, the count at the next flush).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "db/dbdyngrid.h"
#include "db/dbformat.h"
#include "platform/files.h"
#include "ui/dialogs.h"

using namespace kk::db;

namespace {

// Answers nothing, keeps the texts.
class QuietDialogs final : public kk::ui::Dialogs {
public:
    // Every message the engine shows lands here in order; child_main and verify treat any text
    // that is not a load warning as a failure.
    std::vector<std::string> texts;
    void information(const std::string &t) override { texts.push_back(t); }
    void warning(const std::string &t) override { texts.push_back(t); }
    void error(const std::string &t) override { texts.push_back(t); }
    // Questions and confirmations are recorded and answered yes, so no dialog ever waits for a
    // person inside the child or the checker.
    bool question(const std::string &t) override {
        texts.push_back(t);
        return true;
    }
    kk::ui::Answer question_cancel(const std::string &t) override {
        texts.push_back(t);
        return kk::ui::Answer::Yes;
    }
    bool confirm(const std::string &t) override {
        texts.push_back(t);
        return true;
    }
    // Inputs and folder choices are not recorded and return nothing, as if the person had
    // cancelled.
    std::optional<std::string> input(const std::string &, const std::string &, const std::string &) override {
        return std::nullopt;
    }
    std::optional<std::string> choose_folder(const std::string &, const std::string &) override { return std::nullopt; }
};

// The row of (id, version): its contents are a function of both, of varying length so that slots get reused.
dbrowdata row_of(long id, long ver) {
    // Seeding from id and version makes the row reproducible: verify rebuilds row_of(id, ver) and
    // compares every field, so any byte changed in a stored row shows up as a garbled row.
    std::mt19937 g(static_cast<unsigned>(id * 7919 + ver * 104729));
    // The payload is 5 to 224 letters long, so one id's records change size from version to
    // version and shorter records can land in freed slots.
    const std::size_t len = 5 + g() % 220;
    std::string payload;
    for (std::size_t i = 0; i < len; ++i)
        payload += static_cast<char>('a' + g() % 26);
    std::string sub;
    // The fourth field is 17 numbers below 1000, each followed by a tab.
    for (int i = 0; i < 17; ++i)
        sub += std::to_string((id * 31 + ver * 17 + i) % 1000) + "\t";
    // Field 0 is "id" followed by the id, which child_main and verify parse back with substr(2);
    // field 1 is the version as text.
    return {"id" + std::to_string(id), std::to_string(ver), "/musik/" + payload + ".mp3", sub};
}

// rfind starting at position 0 can only match at the start, so this is a prefix test.
bool is_load_warning(const std::string &t) {
    return t.rfind("Warnung beim Laden von ", 0) == 0;
}

// If the pipe write is short or fails, the child ends with code 4; the parent then sees an exit
// that is not a signal and stops the run with 2.
void send(int fd, const std::string &line) {
    const std::string l = line + "\n";
    if (::write(fd, l.data(), l.size()) != static_cast<ssize_t>(l.size()))
        std::_Exit(4);
}

// The loop never ends by itself: the child runs until the parent's SIGKILL or an _Exit. Code 3
// means a failed load or an unexpected load message, and code 5 means a failed operation or a
// message while writing.
[[noreturn]] void child_main(const std::string &dir, unsigned seed, bool unsafe, bool batched, long first_id, int fd) {
    QuietDialogs dialogs;
    TDbDynGrid db("Backupgrid", dialogs);
    std::mt19937 rng(seed);
    // The memory mode is 9 or 5 at random, so writes are exercised in both modes against the same
    // file.
    if (!db.db_init(dir, {"crash"}, rng() % 2 ? 9 : 5))
        std::_Exit(3);
    // After the load, only texts with the load-warning prefix are tolerated; any other text ends
    // the child with code 3.
    for (const auto &t : dialogs.texts)
        if (!is_load_warning(t)) {
            std::fprintf(stderr, "child: unexpected message: %s\n", t.c_str());
            std::_Exit(3);
        }
    db.set_unsafe_writes_for_tests(unsafe);
    if (batched)
        db.set_sync_policy(SyncPolicy::Batched);
    // The map is rebuilt from the file, so each child continues where the killed one stopped. It
    // maps each id to its grid row and current version; rows failing db_checkrow are skipped.
    std::map<long, std::pair<std::int64_t, long>> live; // id -> row, version
    for (std::int64_t r = 0; r < db.rowcount(); ++r) {
        if (!db.db_checkrow(r))
            continue;
        live[std::stol(db.getcell(0, r).substr(2))] = {r, std::stol(db.getcell(1, r))};
    }
    // The parent waits for READY before starting its kill timer, so the kill never lands during
    // the load.
    send(fd, "READY");
    // main passes (k + 1) * 1000000, so new ids never clash with earlier children's ids as long as
    // one child adds fewer than a million rows.
    long next_id = first_id;
    for (;;) {
        const unsigned pick = rng() % 100;
        // A pick below 40 adds, or updates if 400 rows are already live. Picks 40 to 79 update and
        // 80 to 99 delete. An empty table always adds.
        if (live.empty() || (pick < 40 && live.size() < 400)) {
            const long id = next_id++;
            // The "B kind id version" line goes out before the write, so a kill anywhere inside
            // db_addrow leaves the parent knowing which operation was in flight.
            send(fd, "B A " + std::to_string(id) + " 1");
            // db_addrow returns the new row index, and a negative value on failure.
            const std::int64_t r = db.db_addrow(row_of(id, 1));
            if (r < 0 || !dialogs.texts.empty())
                std::_Exit(5);
            // "K" is sent only after the call returned. From then on the operation counts as
            // acknowledged, and every later check expects it in the file.
            send(fd, "K");
            live[id] = {r, 1};
        } else {
            auto it = live.begin();
            // advance walks the sorted map to a uniformly chosen live id; this costs time linear
            // in the number of live rows.
            std::advance(it, static_cast<long>(rng() % live.size()));
            const long id = it->first;
            if (pick < 80) {
                const long ver = it->second.second + 1;
                send(fd, "B U " + std::to_string(id) + " " + std::to_string(ver));
                // The row index stored in live stays in use after an update; only the version in
                // the map is bumped.
                if (!db.db_updaterow(it->second.first, row_of(id, ver)) || !dialogs.texts.empty())
                    std::_Exit(5);
                send(fd, "K");
                it->second.second = ver;
            } else {
                // A delete carries version 0, the value the parent uses for "absent".
                send(fd, "B D " + std::to_string(id) + " 0");
                if (!db.db_delrow(it->second.first) || !dialogs.texts.empty())
                    std::_Exit(5);
                send(fd, "K");
                live.erase(it);
            }
        }
    }
}

// One parsed "B" line: kind 'A', 'U' or 'D', the id, and the new version (0 for a delete).
struct Op {
    char kind = 0;
    long id = 0, ver = 0;
};

struct Tally {
    // The counters add up over all kills. "lost" covers missing ids, wrong versions and in-flight
    // results that are neither old nor new.
    long lost = 0, garbled = 0, phantom = 0, dc_wrong = 0, inflight_old = 0, inflight_new = 0, acked = 0;
};

// Counts the record heads the way a reader does (parts of more than 15 bytes after dropping 0x00).
long count_heads(const std::string &bytes) {
    // Each head runs from a 0x02 to the next 0x02 or the end of the bytes. For example, a part of
    // 20 bytes of which 6 are 0x00 keeps 14 bytes and is not counted.
    long n = 0;
    std::size_t pos = bytes.find('\x02');
    while (pos != std::string::npos) {
        const std::size_t next = bytes.find('\x02', pos + 1);
        const std::size_t end = next == std::string::npos ? bytes.size() : next;
        std::size_t kept = 0;
        for (std::size_t i = pos + 1; i < end; ++i)
            kept += bytes[i] != '\0';
        n += kept > 15;
        pos = next;
    }
    return n;
}

// Loads the file afresh and checks it against the model; resolves the operation in flight.
bool verify(const std::string &dir, std::map<long, long> &model, const Op *inflight, Tally &t, std::string &why) {
    QuietDialogs dialogs;
    std::map<long, long> found;
    bool ok = true;
    {
        // The grid lives in its own block, so it is destroyed before the raw file is read below
        // for the count check.
        TDbDynGrid db("verify", dialogs);
        // The checker always loads in mode 9, keeping every column in memory.
        if (!db.db_init(dir, {"crash"}, 9)) {
            why = "load failed";
            for (const auto &x : dialogs.texts)
                why += " | " + x;
            // A failed load counts as one garbled result and skips all other checks; the model
            // stays unchanged for the next kill.
            ++t.garbled;
            return false;
        }
        for (const auto &x : dialogs.texts)
            if (!is_load_warning(x)) {
                why += "message: " + x + "; ";
                ++t.garbled;
                ok = false;
            }
        for (std::int64_t r = 0; r < db.rowcount(); ++r) {
            if (!db.db_checkrow(r))
                continue;
            dbrowdata row;
            db.db_getrow(r, row);
            long id = -1, ver = -1;
            // stol throws on text that is not a number; the empty catch leaves id and ver at -1,
            // so the row is counted as garbled below.
            try {
                id = std::stol(row[0].substr(2));
                ver = std::stol(row[1]);
            } catch (...) {
            }
            // A row is garbled if its id or version does not parse, if it differs in any field
            // from row_of(id, ver), or if an earlier live row already had its id.
            if (id < 0 || ver < 1 || row != row_of(id, ver) || found.count(id)) {
                ++t.garbled;
                ok = false;
                why += "garbled row " + std::to_string(r) + "; ";
                continue;
            }
            // found maps each id to the version read from the file.
            found[id] = ver;
        }
    }
    const std::string bytes = *kk::platform::read_file(dir + "/crash.db");
    std::int64_t dc = -1;
    // The header's ten-digit record count sits at byte 17 of the raw file. It must equal the
    // number of heads that count_heads finds.
    dbformat::parse_ten_digits(std::string_view(bytes).substr(17, 10), dc);
    if (dc != count_heads(bytes)) {
        ++t.dc_wrong;
        ok = false;
        why += "DC " + std::to_string(dc) + " != " + std::to_string(count_heads(bytes)) + "; ";
    }
    // Resolve the operation in flight: old or new state, nothing else.
    if (inflight) {
        const auto f = found.find(inflight->id);
        const auto m = model.find(inflight->id);
        // Version 0 stands for absent: an add's old state and a delete's new state are both 0.
        // Example: an update of id 7 from 3 to 4 counts as old if the file has 3, new if it has 4,
        // and lost for anything else.
        const long old_ver = m == model.end() ? 0 : m->second;
        const long got = f == found.end() ? 0 : f->second;
        const long new_ver = inflight->kind == 'D' ? 0 : inflight->ver;
        if (got == old_ver) {
            ++t.inflight_old;
        } else if (got == new_ver) {
            ++t.inflight_new;
            if (new_ver == 0)
                model.erase(inflight->id);
            else
                model[inflight->id] = new_ver;
        } else {
            ++t.lost;
            ok = false;
            why += "in-flight " + std::string(1, inflight->kind) + " id " + std::to_string(inflight->id) +
                   " came back as " + std::to_string(got) + "; ";
            // The model takes over whatever the file holds, so one failure is reported at this
            // kill and not again at every later one.
            if (got == 0)
                model.erase(inflight->id);
            else
                model[inflight->id] = got;
        }
    }
    // Every acknowledged id must be present with its acknowledged version. Missing ids are dropped
    // from the model and wrong versions are set to the file's, again so that each fault is counted
    // once.
    for (auto it = model.begin(); it != model.end();) {
        const auto f = found.find(it->first);
        if (f == found.end()) {
            ++t.lost;
            ok = false;
            why += "lost id " + std::to_string(it->first) + "; ";
            it = model.erase(it);
            continue;
        }
        if (f->second != it->second) {
            ++t.lost;
            ok = false;
            why += "id " + std::to_string(it->first) + " has version " + std::to_string(f->second) + " not " +
                   std::to_string(it->second) + "; ";
            it->second = f->second;
        }
        ++it;
    }
    // Ids in the file that the model does not know are phantoms; adding them to the model reports
    // each one only once.
    for (const auto &[id, ver] : found)
        if (!model.count(id)) {
            ++t.phantom;
            ok = false;
            why += "phantom id " + std::to_string(id) + "; ";
            model[id] = ver;
        }
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    long kills = 30;
    // Without --seed the seed is random. It is printed so a run can be repeated with the same
    // child seeds.
    unsigned seed = static_cast<unsigned>(std::random_device{}());
    bool unsafe = false, expect_failure = false, batched = false;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--kills" && i + 1 < argc)
            kills = std::atol(argv[++i]);
        else if (a == "--seed" && i + 1 < argc)
            seed = static_cast<unsigned>(std::atol(argv[++i]));
        else if (a == "--unsafe")
            unsafe = true;
        else if (a == "--batched")
            batched = true;
        else if (a == "--expect-failure")
            expect_failure = true;
        else if (a == "--keep" && i + 1 < argc)
            keep = argv[++i];
    }
    // KK_CRASH_KILLS replaces the kill count only when --unsafe is not given.
    if (const char *env = std::getenv("KK_CRASH_KILLS"); env && !unsafe)
        kills = std::atol(env);
    std::mt19937 rng(seed);
    // By default the folder is named after the process id inside the temp directory. It is wiped
    // and created afresh, so an old --keep folder starts empty too.
    const std::filesystem::path dir =
        keep.empty() ? std::filesystem::temp_directory_path() / ("kk_crash_" + std::to_string(::getpid()))
                     : std::filesystem::path(keep);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        QuietDialogs d;
        TDbDynGrid maker("maker", d);
        // The file has four columns, only the first with a true setting. The maker is destroyed at
        // the end of this block, before the first fork.
        if (!maker.db_createfile((dir / "crash.db").string(), 4, {true, false, false, false}, "#MEDIAINDEX", {}))
            return 2;
    }
    std::printf("crash harness: %ld kills, seed %u%s\n", kills, seed,
                unsafe    ? ", unsafe writer"
                : batched ? ", batched writer"
                          : "");
    std::map<long, long> model;
    Tally t;
    long failures = 0, ops_total = 0;
    std::string first_failure;
    const auto started = std::chrono::steady_clock::now();
    // Each round creates a pipe, forks a child and waits for READY. It then sleeps, sends SIGKILL,
    // drains the pipe, reaps the child and verifies the file.
    for (long k = 0; k < kills; ++k) {
        int fds[2];
        if (::pipe(fds) != 0)
            return 2;
        // Child seeds come from the main generator, so their sequence depends only on --seed; when
        // the kill lands still depends on timing.
        const unsigned child_seed = rng();
        const pid_t pid = ::fork();
        // The child keeps only the write end. child_main never returns, so the child never reaches
        // the parent's code below.
        if (pid == 0) {
            ::close(fds[0]);
            child_main(dir.string(), child_seed, unsafe, batched, (k + 1) * 1000000L, fds[1]);
        }
        ::close(fds[1]);
        FILE *in = ::fdopen(fds[0], "r");
        char line[256];
        bool ready = false;
        // Lines before READY are skipped.
        while (!ready && std::fgets(line, sizeof line, in))
            ready = std::strncmp(line, "READY", 5) == 0;
        // End of input before READY means the child died during its load, for example with code 3.
        if (!ready) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            std::fprintf(stderr, "child %ld did not start (status %d)\n", k, status);
            return 2;
        }
        // The kill lands between 0.5 ms and about 100.5 ms after READY.
        std::this_thread::sleep_for(std::chrono::microseconds(500 + rng() % 100000));
        ::kill(pid, SIGKILL);
        Op pending;
        bool in_flight = false;
        // After SIGKILL the write end is closed, so fgets returns the lines still buffered and
        // then end of input. Each "B" sets pending, and each "K" applies it to the model; a "B"
        // left without its "K" is the operation in flight.
        while (std::fgets(line, sizeof line, in)) {
            if (line[0] == 'B') {
                std::istringstream s(line + 2);
                s >> pending.kind >> pending.id >> pending.ver;
                in_flight = true;
            } else if (line[0] == 'K' && in_flight) {
                if (pending.kind == 'D')
                    model.erase(pending.id);
                else
                    model[pending.id] = pending.ver;
                in_flight = false;
                ++t.acked;
                ++ops_total;
            }
        }
        std::fclose(in);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child that exited instead of being killed ended itself with one of its error codes.
        // The harness then stops with 2 and does not verify.
        if (!WIFSIGNALED(status)) {
            std::fprintf(stderr, "child %ld ended by itself (status %d)\n", k, WEXITSTATUS(status));
            return 2;
        }
        std::string why;
        // An unmatched "B" is handed to verify as the operation in flight; otherwise verify gets
        // null.
        if (!verify(dir.string(), model, in_flight ? &pending : nullptr, t, why)) {
            ++failures;
            if (first_failure.empty())
                first_failure = "kill " + std::to_string(k) + ": " + why;
        }
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("kills %ld, acknowledged operations %ld, in flight came back old %ld / new %ld\n", kills, t.acked,
                t.inflight_old, t.inflight_new);
    std::printf("lost %ld, garbled %ld, phantom %ld, wrong DC %ld, failed checks %ld (%.1f s, %zu live rows, file %llu "
                "bytes)\n",
                t.lost, t.garbled, t.phantom, t.dc_wrong, failures, secs, model.size(),
                static_cast<unsigned long long>(kk::platform::file_size((dir / "crash.db").string()).value_or(0)));
    if (!first_failure.empty())
        std::printf("first failure: %s\n", first_failure.substr(0, 400).c_str());
    // With --keep the folder and its file are left in place for inspection.
    if (keep.empty())
        std::filesystem::remove_all(dir);
    // With --expect-failure the result is inverted: the run succeeds only if at least one check
    // failed.
    if (expect_failure)
        return failures > 0 ? 0 : 1;
    return failures == 0 ? 0 : 1;
}
