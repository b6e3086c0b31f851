// Runs a fuzz target once over each file of the directories or files given, without libFuzzer:
// the seed corpus becomes a regression test of the ordinary build.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

int RunFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A copy of exactly the file's size, so a read past the end is caught by the sanitizers.
    std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    // -1 keeps an input out of libFuzzer's corpus: a seed the harness turns away is one that
    // tests nothing.
    if (LLVMFuzzerTestOneInput(data.data(), data.size()) == -1) {
        std::fprintf(stderr, "%s: turned away by the harness\n", path.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    int failures = 0;
    int files = 0;
    // Absolute, all of them first: a target may change the working directory.
    std::vector<std::filesystem::path> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(std::filesystem::absolute(argv[i]));
    for (const std::filesystem::path &arg : args) {
        if (std::filesystem::is_directory(arg)) {
            for (const auto &entry : std::filesystem::recursive_directory_iterator(arg)) {
                if (entry.is_regular_file()) {
                    failures += RunFile(entry.path());
                    ++files;
                }
            }
        } else {
            failures += RunFile(arg);
            ++files;
        }
    }
    std::printf("%d inputs run\n", files);
    return failures == 0 && files > 0 ? 0 : 1;
}
