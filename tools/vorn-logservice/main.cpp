// vorn-logservice: the local log service. Run it next to the game; every
// record the game logs is printed as one line, or appended to a file.
//
//   vorn-logservice            print to standard output
//   vorn-logservice -o FILE    append to FILE
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "tools/vorn-logservice/LogService.h"

namespace {

std::atomic<bool> g_Stop{false};

void OnSignal(int)
{
    g_Stop = true;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* outputPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            outputPath = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [-o FILE]\n", argv[0]);
            return 2;
        }
    }
    FILE* out = stdout;
    if (outputPath) {
        out = std::fopen(outputPath, "a");
        if (!out) {
            std::fprintf(stderr, "vorn-logservice: cannot open %s: %s\n", outputPath, std::strerror(errno));
            return 1;
        }
    }

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    vorn::logservice::LogService service([out](const std::string& line) {
        std::fprintf(out, "%s\n", line.c_str());
        std::fflush(out);
    });
    if (!service.Start()) {
        std::fprintf(stderr, "vorn-logservice: cannot listen (is another service running?)\n");
        return 1;
    }
    std::fprintf(stderr, "vorn-logservice: listening\n");
    service.Run(g_Stop);
    if (out != stdout) std::fclose(out);
    return 0;
}
