/*
 * Prepares a fuzzer's command line for a later change of working directory and turns a broken
 * property into a process abort, which ends the run even inside an entry's exception handlers.
 */
#include "fuzz/fuzz_environment.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace qz::fuzz {

void MakePathsAbsolute(int* argc, char*** argv) {
    static std::vector<std::string> texts;
    static std::vector<char*> pointers;
    static const char* const kPathFlags[] = {
        "-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-merge_control_file="};
    texts.assign(*argv, *argv + *argc);
    for (std::size_t i = 1; i < texts.size(); ++i) {
        std::string& arg = texts[i];
        if (arg.empty()) continue;
        // Started in /work, "corpus" becomes "/work/corpus" and "-dict=a.dict" becomes
        // "-dict=/work/a.dict", while "-runs=5" and a bare "-dict=" stay as they are.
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
    // Pointers are taken only once every text is final, since assigning to a string can move its
    // characters; both vectors are static because argv points into them after the return.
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
