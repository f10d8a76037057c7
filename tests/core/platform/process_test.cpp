/*
 * Tests the process helpers. split_arguments turns command-line text into arguments with
 * shell-style quoting and escaping but with no expansion of any kind. run_and_capture runs a
 * program with an argument vector and returns its exit code and, if asked, its output.
 * start_detached launches a program without waiting for it, and find_program looks a program up by
 * its name.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/files.h"
#include "platform/process.h"

using namespace kk::platform;

TEST(Process, SplitArgumentsLikeAShellWithoutExpansion) {
    struct Case {
        const char *text;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"-e", {"-e"}},
        {"-e \"path with blanks\"", {"-e", "path with blanks"}},
        {"--title 'single quoted' x", {"--title", "single quoted", "x"}},
        {"a\\ b", {"a b"}},
        {"\"a\\\"b\" ''", {"a\"b", ""}},
        {"\"$(touch pwned)\" a;b|c * ~ $HOME", {"$(touch pwned)", "a;b|c", "*", "~", "$HOME"}},
        {"\"unterminated", {"unterminated"}},
        {"--start=%f \"%f\"", {"--start=%f", "%f"}},
    };
    // The cases include shell syntax inside quotes and in plain words, and it stays literal:
    // nothing is substituted, globbed or expanded. An unclosed quote ends with the text instead of
    // failing, and %f placeholders pass through untouched.
    for (const auto &c : cases)
        EXPECT_EQ(split_arguments(c.text), c.args) << c.text;
}

TEST(Process, RunAndCaptureKeepsArgumentsIntact) {
    std::string out;
    // printf receives each item as one argument, so the blank, the $( ) and the * reach it
    // unchanged.
    int rc = run_and_capture("printf", {"%s|", "a b", "$(echo x)", "*"}, &out);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, "a b|$(echo x)|*|");
    std::string err;
    EXPECT_EQ(run_and_capture("sh", {"-c", "echo e >&2; exit 3"}, nullptr, &err), 3);
    EXPECT_EQ(err, "e\n");
    // A program that cannot be started gives -1 rather than an exit code.
    EXPECT_EQ(run_and_capture("/nonexistent/program", {}), -1);
}

TEST(Process, StartDetachedRunsTheProgramAndReportsFailures) {
    std::string marker = testing::TempDir() + "kk_detached_" + std::to_string(::getpid());
    std::filesystem::remove(marker);
    ASSERT_TRUE(start_detached("touch", {marker}));
    // The detached child runs on its own, so the test polls for its effect for up to 200 × 10 ms.
    for (int i = 0; i < 200 && !file_exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(file_exists(marker));
    std::filesystem::remove(marker);
    std::string error;
    EXPECT_FALSE(start_detached("/nonexistent/player", {"x"}, {}, &error));
    EXPECT_NE(error.find("/nonexistent/player"), std::string::npos);
    // A working folder that does not exist also makes the start fail.
    EXPECT_FALSE(start_detached("true", {}, "/nonexistent/folder"));
}

TEST(Process, FindProgram) {
    EXPECT_FALSE(find_program("sh").empty());
    EXPECT_TRUE(find_program("no-such-program-kk").empty());
}
