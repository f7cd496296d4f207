/*
 * Gives a test a directory of its own by moving the process's working directory, which all threads
 * share, so objects that overlap must be destroyed in reverse order of creation.
 */
#include "tests/support/work_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace qz::test {

TempWorkDir::TempWorkDir(const std::string& prefix) {
    const std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp overwrites the six X characters in place, so it needs a writable, terminated copy of
    // the pattern.
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = buffer.data();
    previous_ = fs::current_path().string();
    fs::current_path(path_);
}

TempWorkDir::~TempWorkDir() {
    std::error_code ignored;
    // Leaves the directory before deleting it, so the process does not stay in a removed one. The
    // error_code forms keep failures from throwing out of the destructor.
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
}

void TempWorkDir::Write(const std::string& relative_path, const std::string& contents) const {
    // The path must be relative, because operator/ drops its left side when the right one is
    // absolute.
    const fs::path target = fs::path(path_) / relative_path;
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out) throw std::runtime_error("cannot write " + target.string());
}

void TempWorkDir::MakeDir(const std::string& relative_path) const {
    fs::create_directories(fs::path(path_) / relative_path);
}

void TempWorkDir::Remove(const std::string& relative_path) const {
    fs::remove_all(fs::path(path_) / relative_path);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace qz::test
