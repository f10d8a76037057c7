/*
 * Calls speicher_behalten, then runs run_cli on the arguments after the program name and returns
 * its status.
 */
#include <iostream>

#include "cli_app.h"
#include "platform/system.h"

int main(int argc, char **argv) {
    kk::platform::speicher_behalten();
    std::vector<std::string> args(argv + 1, argv + argc);
    return kk::cli::run_cli(args, std::cout, std::cerr);
}
