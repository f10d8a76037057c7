// Starting other programs: always with an argument vector, never through a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kk::platform {

// Splits a configured parameter text into arguments by the shell's quoting rules, without any expansion:
// blanks separate; '…' is literal; "…" groups and knows the escapes \" \\ \$ \`; a backslash outside quotes
// takes the next character literally. "$(…)", "*", "~", ";" and "|" stay plain text.
std::vector<std::string> split_arguments(std::string_view text);

// Starts a program detached from this process (its parent becomes init). The program is looked up on PATH when
// it contains no "/". False, with *error, when it cannot be started.
bool start_detached(const std::string &program, const std::vector<std::string> &args,
                    const std::string &working_folder = {}, std::string *error = nullptr);

// Runs a program, waits and collects its standard output (and standard error, when asked). Returns the exit
// code, or -1 when it could not run. For tools the program drives and for tests.
int run_and_capture(const std::string &program, const std::vector<std::string> &args, std::string *out = nullptr,
                    std::string *err = nullptr);

// Full path of a program found on PATH; empty when none.
std::string find_program(const std::string &name);

// Opens a document, folder or link with the desktop's default program (xdg-open with one argument).
bool open_with_desktop(const std::string &document, std::string *error = nullptr);

} // namespace kk::platform
