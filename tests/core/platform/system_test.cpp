/*
 * Tests the system helpers: the program version and executable location, the OS description, a
 * lock that allows a single instance, and the Unix socket that a running instance listens on for
 * activation. instance_name derives a lock name from the canonical form of a data folder.
 * SingleInstanceLock takes that name in a lock folder and supplies a socket path.
 * ActivationListener binds a socket and send_activation delivers one request text to it. The tests
 * fork to show that the lock keeps out other processes and that the listener checks which user is
 * connecting.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/system.h"

using namespace kk::platform;

TEST(System, VersionAndProgramFolder) {
    VersionNumbers v = program_version();
    EXPECT_GE(v.major, 1);
    EXPECT_FALSE(program_folder().empty());
    // This holds only while the test binary's name contains platform_tests.
    EXPECT_NE(program_file().find("platform_tests"), std::string::npos);
}

TEST(System, OsDescriptionShape) {
    OsVersion os;
    ASSERT_TRUE(os_version(os));
    // The text must start with "Linux " and end with a part in square brackets.
    EXPECT_EQ(os.text.rfind("Linux ", 0), 0u) << os.text;
    EXPECT_NE(os.text.find(" ["), std::string::npos);
    EXPECT_EQ(os.text.back(), ']');
    EXPECT_GT(os.major, 0);
}

TEST(System, SingleInstanceLockIsExclusiveAcrossProcesses) {
    std::string dir = testing::TempDir();
    std::string name = "kk_single_" + std::to_string(::getpid());
    SingleInstanceLock first;
    ASSERT_TRUE(first.acquire(name, dir));
    pid_t child = fork();
    if (child == 0) {
        SingleInstanceLock second;
        // The child reports through its exit status, and 0 means the lock was refused as expected.
        _exit(second.acquire(name, dir) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a second process got the lock";
    // Once the lock is released, a new object can take the same name again.
    first.release();
    SingleInstanceLock again;
    EXPECT_TRUE(again.acquire(name, dir));
    ::unlink(again.lock_path().c_str());
}

TEST(System, ProcessorAffinity) {
    EXPECT_TRUE(bind_to_first_processor());
}

namespace {
// A fresh folder under the test temp folder, removed at the end.
struct Ordner {
    std::string pfad;
    Ordner() {
        std::string vorlage = testing::TempDir() + "kk_sys_XXXXXX";
        // mkdtemp fills in the XXXXXX in place; if it fails, pfad stays empty, which the tests
        // assert against.
        pfad = ::mkdtemp(vorlage.data()) ? vorlage : std::string();
    }
    ~Ordner() { std::filesystem::remove_all(pfad); }
};
} // namespace

TEST(System, InstanceNameBelongsToTheCanonicalDataFolder) {
    Ordner o;
    ASSERT_FALSE(o.pfad.empty());
    std::filesystem::create_directories(o.pfad + "/a/b");
    std::filesystem::create_directory_symlink(o.pfad + "/a", o.pfad + "/link");
    const std::string a = instance_name("klangkiste", o.pfad + "/a");
    EXPECT_EQ(a.rfind("klangkiste-", 0), 0u);
    // The name is the prefix, a dash and 16 more characters.
    EXPECT_EQ(a.size(), std::string("klangkiste-").size() + 16);
    // A trailing slash, a ".." step, a symlink and a doubled slash all lead to the same folder, so
    // each gives the same name.
    for (const std::string &gleich : {o.pfad + "/a/", o.pfad + "/a/b/..", o.pfad + "/link", o.pfad + "//a"})
        EXPECT_EQ(instance_name("klangkiste", gleich), a) << gleich;
    EXPECT_NE(instance_name("klangkiste", o.pfad + "/a/b"), a);
    // The name of a folder that does not exist yet still differs from the name of the existing
    // one.
    EXPECT_NE(instance_name("klangkiste", o.pfad + "/neu"), a); // a folder not made yet still has a name
}

TEST(System, LocksOfTwoDataFoldersAreIndependent) {
    Ordner sperren, d1, d2;
    SingleInstanceLock erste, zweite, dritte;
    // Two data folders give two lock names in one lock folder, so both locks are granted.
    ASSERT_TRUE(erste.acquire(instance_name("kk", d1.pfad), sperren.pfad));
    EXPECT_TRUE(zweite.acquire(instance_name("kk", d2.pfad), sperren.pfad));
    // flock is per open file: a second open in this process is refused like another process would be.
    EXPECT_FALSE(dritte.acquire(instance_name("kk", d1.pfad + "/"), sperren.pfad));
    // Each lock has its own socket path.
    EXPECT_NE(erste.socket_path(), zweite.socket_path());
    EXPECT_TRUE(erste.socket_path().ends_with(".sock"));
}

TEST(System, ActivationReachesTheListeningInstance) {
    Ordner o;
    const std::string pfad = o.pfad + "/kk.sock";
    EXPECT_FALSE(send_activation(pfad)); // nobody listens
    // A socket left by a process that died is replaced.
    {
        const int tot = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", pfad.c_str());
        // bind creates the socket file, and closing without unlinking leaves a file that nobody
        // listens on, as a process that died would.
        ASSERT_EQ(::bind(tot, reinterpret_cast<const sockaddr *>(&a), sizeof a), 0);
        ::close(tot);
        EXPECT_FALSE(send_activation(pfad));
    }
    ActivationListener l;
    ASSERT_TRUE(l.listen(pfad));
    ASSERT_TRUE(l.listen(pfad)); // again: replaces its own old socket as well
    struct stat st {};
    ASSERT_EQ(::stat(pfad.c_str(), &st), 0);
    // Only the owner may use the socket.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // With nothing waiting, accept_request returns nothing at once instead of blocking.
    EXPECT_EQ(l.accept_request(), std::nullopt); // nothing waiting: does not block
    ASSERT_TRUE(send_activation(pfad));
    // Without a text argument, send_activation sends activation_request.
    EXPECT_EQ(l.accept_request(), std::string(activation_request));
    ASSERT_TRUE(send_activation(pfad, "anderes"));
    EXPECT_EQ(l.accept_request(), "anderes");
    l.close();
    // close removes the socket file, so later sends fail.
    EXPECT_FALSE(std::filesystem::exists(pfad));
    EXPECT_FALSE(send_activation(pfad));
    // A path longer than sun_path can hold makes listen fail.
    EXPECT_FALSE(l.listen(o.pfad + "/" + std::string(200, 'x'))); // longer than a socket address holds
}

TEST(System, ActivationFromAnotherUserIsNotHeard) {
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    Ordner o;
    ::chmod(o.pfad.c_str(), 0755);
    const std::string pfad = o.pfad + "/kk.sock";
    ActivationListener l;
    ASSERT_TRUE(l.listen(pfad));
    ::chmod(pfad.c_str(), 0666); // past the file mode: the peer's user is checked too
    pid_t kind = fork();
    if (kind == 0) {
        // The child switches to another group and user before it sends; exit 2 marks a failed
        // switch.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            _exit(2);
        _exit(send_activation(pfad) ? 0 : 1);
    }
    int status = 0;
    waitpid(kind, &status, 0);
    // Exit 0 means the send itself went through on the socket.
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // The listener drops the connection because it comes from another user, so no request is
    // returned.
    EXPECT_EQ(l.accept_request(), std::nullopt);
}
