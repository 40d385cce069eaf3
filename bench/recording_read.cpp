// Reads a recording as --open and --report do and says how long it took,
// how many rows it holds and the most memory the process held (peak RSS).
//
//   recording_read FILE...

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "lookback/recording_reader.h"

int main(int argc, char** argv) {
    const std::vector<std::string> paths(argv + 1, argv + argc);
    const auto start = std::chrono::steady_clock::now();
    lookback::RecordingReader reader;
    if (!reader.read(paths)) {
        std::fprintf(stderr, "%s\n", reader.error().c_str());
        return 2;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("read %zu rows in %.3f s, kept %.1f MB, peak RSS %.1f MB\n", reader.recording().rows(), seconds,
                static_cast<double>(reader.recording().bytesHeld()) / 1e6, static_cast<double>(usage.ru_maxrss) / 1e3);
    return 0;
}
