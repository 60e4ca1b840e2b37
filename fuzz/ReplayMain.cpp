// Replays kept inputs through a fuzz target's entry point without libFuzzer,
// so the ordinary build checks every seed and every input that once failed.
//
//   pilvane-replay-TARGET [-rss_limit_mb=N] FILE_OR_FOLDER...
//
// Folders are read recursively, in name order; README files are passed
// over. With -rss_limit_mb the run fails as soon as the process's peak
// resident memory has passed N MiB after an input.
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

long peakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024; // KiB on Linux
}

bool isInput(const fs::path& p)
{
    return !p.filename().string().starts_with("README") && !p.filename().string().starts_with(".");
}

} // namespace

int main(int argc, char** argv)
{
    long rssLimit = 0;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("-rss_limit_mb=")) {
            rssLimit = std::stol(arg.substr(std::strlen("-rss_limit_mb=")));
            continue;
        }
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            std::vector<fs::path> found;
            for (const auto& e : fs::recursive_directory_iterator(arg))
                if (e.is_regular_file() && isInput(e.path()))
                    found.push_back(e.path());
            std::sort(found.begin(), found.end());
            inputs.insert(inputs.end(), found.begin(), found.end());
        } else if (fs::is_regular_file(arg, ec)) {
            inputs.emplace_back(arg);
        } else {
            std::fprintf(stderr, "replay: %s is neither a file nor a folder\n", arg.c_str());
            return 2;
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "replay: no inputs found\n");
        return 2;
    }
    for (const fs::path& p : inputs) {
        std::ifstream in(p, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "replay: cannot read %s\n", p.string().c_str());
            return 2;
        }
        std::printf("replay: %s (%zu bytes)\n", p.string().c_str(), bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        if (rssLimit > 0 && peakRssMiB() > rssLimit) {
            std::fprintf(stderr, "replay: %s took the process to %ld MiB, over the limit of %ld MiB\n",
                         p.string().c_str(), peakRssMiB(), rssLimit);
            return 1;
        }
    }
    std::printf("replay: %zu inputs, peak memory %ld MiB\n", inputs.size(), peakRssMiB());
    return 0;
}
