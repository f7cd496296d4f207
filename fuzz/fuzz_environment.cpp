#include "fuzz/fuzz_environment.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace qz::fuzz {

FuzzEnvironment::FuzzEnvironment() {
    previous_ = std::filesystem::current_path().string();
    std::string pattern = (std::filesystem::temp_directory_path() / "qz-fuzz-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = name.data();
    std::filesystem::current_path(path_);
    discard_ = std::make_unique<qz::streams::CoutDiscard>();
}

FuzzEnvironment::~FuzzEnvironment() {
    discard_.reset();
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void MakePathsAbsolute(int* argc, char*** argv) {
    static std::vector<std::string> texts;
    static std::vector<char*> pointers;
    static const char* const kPathFlags[] = {
        "-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-merge_control_file="};
    texts.assign(*argv, *argv + *argc);
    for (std::size_t i = 1; i < texts.size(); ++i) {
        std::string& arg = texts[i];
        if (arg.empty()) continue;
        if (arg[0] != '-') {
            arg = std::filesystem::absolute(arg).string();
            continue;
        }
        for (const char* flag : kPathFlags) {
            const std::string prefix(flag);
            if (arg.compare(0, prefix.size(), prefix) != 0 || arg.size() == prefix.size()) continue;
            const std::string path = arg.substr(prefix.size());
            // An artifact prefix may end in a separator; absolute() keeps it.
            arg = prefix + std::filesystem::absolute(path).string();
        }
    }
    pointers.clear();
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    *argv = pointers.data();
}

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

}  // namespace qz::fuzz
