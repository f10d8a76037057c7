#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/system.h"

using namespace kk::platform;

TEST(System, VersionAndProgramFolder) {
    VersionNumbers v = program_version();
    EXPECT_GE(v.major, 1);
    EXPECT_FALSE(program_folder().empty());
    EXPECT_NE(program_file().find("platform_tests"), std::string::npos);
}

TEST(System, OsDescriptionShape) {
    OsVersion os;
    ASSERT_TRUE(os_version(os));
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
        _exit(second.acquire(name, dir) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a second process got the lock";
    first.release();
    SingleInstanceLock again;
    EXPECT_TRUE(again.acquire(name, dir));
    ::unlink(again.lock_path().c_str());
}

TEST(System, ProcessorAffinity) { EXPECT_TRUE(bind_to_first_processor()); }
