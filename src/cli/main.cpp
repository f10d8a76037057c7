#include <cstdio>
#include <cstring>
#include "platform/system.h"
int main(int argc, char **argv) {
    auto v = kk::platform::program_version();
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0)
        std::printf("%d.%d.%d.%d\n", v.major, v.minor, v.release, v.build);
    return 0;
}
