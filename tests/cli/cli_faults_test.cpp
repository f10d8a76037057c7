// Faults and hostile input on the command line: a full disk, a killed create, a second process on one index,
// index names that are paths, creating over an existing index.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "cli_app.h"
#include "cli_test_util.h"
#include "db/dbdyngrid.h"
#include "platform/files.h"
#include "ui/recording_dialogs.h"

using namespace kk::cli;
namespace fs = std::filesystem;

namespace {

using kk::cli::testhilfe::CliRun;

std::string fixture(const std::string &name) {
    return std::string(KK_TEST_DATA) + "/index/" + name;
}

std::string bytes(const fs::path &p) {
    return kk::platform::read_file(p.string()).value_or("<fehlt>");
}

int zeilen_mit(const std::string &text, const std::string &anfang) {
    int n = 0;
    for (std::size_t p = 0; p < text.size();) {
        const std::size_t e = std::min(text.find('\n', p), text.size());
        n += text.compare(p, anfang.size(), anfang) == 0;
        p = e + 1;
    }
    return n;
}

// The number after "hinzugefügte Dateien: " in a final message.
long hinzugefuegt(const std::string &err) {
    const std::string vor = "hinzugefügte Dateien: ";
    const std::size_t p = err.find(vor);
    return p == std::string::npos ? -1 : std::atol(err.c_str() + p + vor.size());
}

struct CliFaultTest : ::testing::Test {
    CliFaultTest() {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::path(::testing::TempDir()) / ("kk_cli_faults_" + std::to_string(::getpid()) + info->name());
        fs::remove_all(root);
        fs::create_directories(root / "musik");
        fs::create_directories(root / "data");
        lieder(0, 3);
    }
    ~CliFaultTest() override {
        kk::db::set_write_fault_for_tests({});
        ::umount2((root / "data").c_str(), MNT_DETACH); // a tmpfs left by a failed check
        fs::remove_all(root);
    }
    // Media files lied<von>.mp3 … lied<bis-1>.mp3.
    void lieder(int von, int bis) {
        for (int i = von; i < bis; ++i)
            fs::copy_file(fixture("notag.mp3"), root / "musik" / ("lied" + std::to_string(1000 + i) + ".mp3"));
    }
    CliRun run(std::vector<std::string> args) {
        return kk::cli::testhilfe::run_in_process(std::move(args), (root / "data").string());
    }
    fs::path index(const std::string &datei) const { return root / "data/index" / datei; }
    std::string musik() const { return (root / "musik").string(); }
    // The live rows of an index as a fresh reader sees them; it must load without a word.
    long zeilen(const std::string &name) {
        kk::ui::RecordingDialogs d;
        kk::db::TDbDynGrid leser("Leser", d);
        if (!leser.db_init((root / "data/index").string(), {name}, 9))
            return -1;
        long n = 0;
        for (std::int64_t r = 0; r < leser.rowcount(); ++r)
            n += leser.db_checkrow(r);
        EXPECT_TRUE(d.texts().empty()) << d.texts().front();
        return n;
    }
    fs::path root;
};

// Runs `kind` in a child process and returns how it ended (waitpid status).
int im_kindprozess(const std::function<void()> &kind) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        kind();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// A second process that holds the write lock of a file until release() (as another program with it open does).
class Sperrprozess {
public:
    explicit Sperrprozess(const std::string &datei) {
        int hin[2], zurueck[2];
        if (::pipe(hin) != 0 || ::pipe(zurueck) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(hin[1]);
            ::close(zurueck[0]);
            const int fd = ::open(datei.c_str(), O_RDWR);
            const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'J' : 'N';
            (void)!::write(zurueck[1], &ok, 1);
            char c;
            (void)!::read(hin[0], &c, 1); // until the parent closes its end
            ::_exit(0);
        }
        ::close(hin[0]);
        ::close(zurueck[1]);
        ende_ = hin[1];
        char ok = 'N';
        gesperrt_ = ::read(zurueck[0], &ok, 1) == 1 && ok == 'J';
        ::close(zurueck[0]);
    }
    ~Sperrprozess() { release(); }
    bool gesperrt() const { return gesperrt_; }
    void release() {
        if (ende_ < 0)
            return;
        ::close(ende_);
        ende_ = -1;
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

private:
    pid_t pid_ = -1;
    int ende_ = -1;
    bool gesperrt_ = false;
};

} // namespace

// A disk that fills up during a build: the build stops at the first failed write with one error naming the index
// and the cause, its counts say what the file holds, and the index loads with those rows. Run on a small tmpfs
// when this process may mount one, and always with a write failure injected into the file layer.
TEST_F(CliFaultTest, DiskFullStopsTheBuildWithOneError) {
    lieder(3, 120);
    for (const bool tmpfs : {false, true}) {
        SCOPED_TRACE(tmpfs ? "tmpfs" : "injected");
        fs::remove_all(root / "data");
        fs::create_directories(root / "data");
        if (tmpfs) {
            // Three pages: the folder list takes one, the index file gets two.
            if (::geteuid() != 0 || ::mount("tmpfs", (root / "data").c_str(), "tmpfs", 0, "size=12k") != 0) {
                std::cout << "tmpfs cannot be mounted here; only the injected failure was run\n";
                continue;
            }
        } else {
            kk::db::set_write_fault_for_tests([](const std::string &p, std::uint64_t off, std::size_t n) {
                return p.ends_with(".db") && off + n > 8192 ? ENOSPC : 0;
            });
        }
        CliRun r = run({"index", "create", "voll", musik()});
        EXPECT_EQ(r.status, kFailed);
        EXPECT_EQ(zeilen_mit(r.err, "Fehler: "), 1) << r.err;
        EXPECT_EQ(zeilen_mit(r.err, "Warnung: "), 0) << r.err;
        EXPECT_TRUE(r.err.starts_with("Fehler: Der Index \"voll\" konnte nicht erstellt werden. | " +
                                      index("voll.db").string() +
                                      ": No space left on device | Der Index enthält, "
                                      "was bis dahin geschrieben wurde: | entfernte "
                                      "Dateien: 0 | aktualisierte Dateien: 0 | "
                                      "hinzugefügte Dateien: "))
            << r.err;
        const long erstellt = hinzugefuegt(r.err);
        EXPECT_GT(erstellt, 10);
        EXPECT_LT(erstellt, 117);
        EXPECT_EQ(zeilen("voll"), erstellt);

        // An update on the full disk keeps every earlier row.
        r = run({"index", "update", "voll"});
        EXPECT_EQ(r.status, kFailed);
        EXPECT_EQ(zeilen_mit(r.err, "Fehler: "), 1) << r.err;
        EXPECT_EQ(zeilen_mit(r.err, "Warnung: "), 0) << r.err;
        EXPECT_TRUE(r.err.starts_with("Fehler: Der Index \"voll\" konnte nicht aktualisiert werden. | ")) << r.err;
        EXPECT_EQ(zeilen("voll"), erstellt + hinzugefuegt(r.err));
        if (tmpfs) {
            EXPECT_EQ(::umount((root / "data").c_str()), 0);
        }
        kk::db::set_write_fault_for_tests({});
    }
}

// A new index file appears under its name only with its header: a create killed between truncating the file and
// writing the header, or failing there, leaves no index behind, and searching all indexes still works when a
// ".db" without a header lies among them.
TEST_F(CliFaultTest, KilledCreateLeavesNoIndexAndSearchAllGoesOn) {
    ASSERT_EQ(run({"index", "create", "gut", musik()}).status, kOk);
    const int status = im_kindprozess([this] {
        kk::db::set_write_fault_for_tests([](const std::string &p, std::uint64_t, std::size_t) {
            if (p.ends_with(".db.neu"))
                ::raise(SIGKILL);
            return 0;
        });
        run({"index", "create", "neu", musik()});
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_FALSE(fs::exists(index("neu.db")));

    kk::db::set_write_fault_for_tests(
        [](const std::string &p, std::uint64_t, std::size_t) { return p.ends_with(".db.neu") ? ENOSPC : 0; });
    CliRun r = run({"index", "create", "voll", musik()});
    kk::db::set_write_fault_for_tests({});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.err, "Fehler: Der Index \"voll\" konnte nicht erstellt werden. | " + index("voll.db").string() +
                         ": No space left on device\n")
        << r.err;
    EXPECT_FALSE(fs::exists(index("voll.db")));
    EXPECT_FALSE(fs::exists(index("voll.db.neu")));

    // An empty ".db" as an older build left it.
    kk::platform::write_file(index("kaputt.db").string(), "");
    EXPECT_EQ(run({"index", "list"}).out, "gut\nkaputt\n");
    r = run({"search", "--all", "lied"});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(zeilen_mit(r.out, "lied"), 3) << r.out;
    EXPECT_TRUE(r.err.ends_with("Warnung: Der Index \"kaputt\" konnte nicht geöffnet werden und wird bei der Suche "
                                "übergangen.\n"))
        << r.err;
}

// Only one process writes an index. Another that cannot get the write lock fails every command that must write
// (exit 1, one error, the file untouched), reads without a word, and never repairs the file.
TEST_F(CliFaultTest, SecondProcessOnOneIndex) {
    ASSERT_EQ(run({"index", "create", "x", musik()}).status, kOk);
    lieder(3, 5);
    const std::string gesperrt =
        "Der Index \"x\" wird von einem anderen Prozess benutzt (Schreibzugriff blockiert); er kann jetzt nicht ";
    Sperrprozess anderer(index("x.db").string());
    ASSERT_TRUE(anderer.gesperrt());
    const std::string vorher = bytes(index("x.db"));
    struct Fall {
        std::vector<std::string> args;
        std::string err;
    };
    const Fall faelle[] = {
        {{"index", "update", "x"}, "Fehler: " + gesperrt + "erstellt oder aktualisiert werden.\n"},
        {{"--yes", "index", "create", "x", musik()},
         "Frage: Wollen Sie den alten Index überschreiben?\nFehler: " + gesperrt +
             "erstellt oder aktualisiert werden.\n"},
        {{"--yes", "index", "delete", "x"}, "Fehler: " + gesperrt + "gelöscht werden.\n"},
    };
    for (const auto &f : faelle) {
        CliRun r = run(f.args);
        EXPECT_EQ(r.status, kFailed) << f.args[1];
        EXPECT_EQ(r.err, f.err) << f.args[1];
        EXPECT_EQ(bytes(index("x.db")), vorher) << f.args[1];
    }
    // The writer is in the middle of a record: its count is one behind. A reader says nothing and writes nothing.
    std::string mitten = vorher;
    mitten.replace(17, 10, "0000000002");
    kk::platform::write_file(index("x.db").string(), mitten);
    CliRun r = run({"search", "--index", "x", "lied"});
    EXPECT_EQ(r.status, kOk);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(zeilen_mit(r.out, "lied"), 3) << r.out;
    EXPECT_EQ(bytes(index("x.db")), mitten);
    // The writer is gone: the next one to open the file repairs it.
    anderer.release();
    r = run({"index", "update", "x"});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_NE(r.err.find("Datenanzahl stimmt nicht! (ist/sol) 3 2 | Fehler wurde korrigiert!"), std::string::npos)
        << r.err;
    EXPECT_EQ(hinzugefuegt(r.err), 2);
}

// An index name is a file name in the index folder, never a path.
TEST_F(CliFaultTest, HostileIndexNamesAreRefused) {
    kk::platform::write_file((root / "opfer.db").string(), "bleibt");
    kk::platform::write_file((root / "opfer.ini").string(), "bleibt");
    const std::string regel = "\": ein Indexname darf weder \"/\" noch \"\\\" noch Steuerzeichen enthalten und nicht "
                              "\".\" oder \"..\" sein.\n";
    struct Fall {
        std::string name, meldung;
    };
    const Fall faelle[] = {
        {"../../opfer", "Fehler: Ungültiger Indexname \"../../opfer" + regel},
        {"a/b", "Fehler: Ungültiger Indexname \"a/b" + regel},
        {"/tmp/x", "Fehler: Ungültiger Indexname \"/tmp/x" + regel},
        {"..\\..\\opfer", "Fehler: Ungültiger Indexname \"..\\..\\opfer" + regel},
        {".", "Fehler: Ungültiger Indexname \"." + regel},
        {" .. ", "Fehler: Ungültiger Indexname \".." + regel},
        {"a\nb", "Fehler: Ungültiger Indexname \"a\\nb" + regel},
        {"a\x01z", "Fehler: Ungültiger Indexname \"a\\001z" + regel},
        {"", "Fehler: Sie müssen einen Indexnamen angeben!\n"},
        {"   ", "Fehler: Sie müssen einen Indexnamen angeben!\n"},
    };
    for (const auto &f : faelle) {
        CliRun r = run({"--yes", "index", "create", f.name, musik()});
        EXPECT_EQ(r.status, kFailed) << f.name;
        EXPECT_EQ(r.err, f.meldung) << f.name;
        r = run({"--yes", "index", "delete", f.name});
        EXPECT_EQ(r.status, kFailed) << f.name;
        EXPECT_EQ(r.err, f.meldung) << f.name;
    }
    EXPECT_EQ(bytes(root / "opfer.db"), "bleibt");
    EXPECT_EQ(bytes(root / "opfer.ini"), "bleibt");
    EXPECT_TRUE(fs::is_empty(root / "data/index"));
}

// Building anew over an index loses what only the index holds: it asks, and without --yes refuses and says why.
TEST_F(CliFaultTest, CreateOverAnExistingIndexAsks) {
    ASSERT_EQ(run({"index", "create", "x", musik()}).status, kOk);
    const std::string vorher = bytes(index("x.db"));
    CliRun r = run({"index", "create", "x", musik()});
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.err, "Frage: Wollen Sie den alten Index überschreiben?\nFehler: Der Index \"x\" besteht bereits und "
                     "wurde nicht überschrieben (zum Überschreiben --yes angeben).\n");
    EXPECT_EQ(bytes(index("x.db")), vorher);
    r = run({"--yes", "index", "create", "x", musik()});
    EXPECT_EQ(r.status, kOk) << r.err;
    EXPECT_TRUE(r.err.starts_with("Frage: Wollen Sie den alten Index überschreiben?\nInformation: Index wurde "
                                  "erstellt/aktualisiert"))
        << r.err;
}
