// Test helper: runs the command-line program in-process and keeps its status and both output streams.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli_app.h"

namespace kk::cli::testhilfe {

struct CliRun {
    int status;
    std::string out, err;
};

// With a data folder, "--data DIR" goes in front of the arguments.
inline CliRun run_in_process(std::vector<std::string> args, const std::string &datenordner = {}) {
    if (!datenordner.empty())
        args.insert(args.begin(), {"--data", datenordner});
    std::ostringstream out, err;
    const int status = run_cli(args, out, err);
    return {status, out.str(), err.str()};
}

} // namespace kk::cli::testhilfe
