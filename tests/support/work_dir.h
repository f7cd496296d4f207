#pragma once

#include <string>

namespace qz::test {

// A private temporary directory, named `prefix` and a unique suffix, that is
// the working directory while the object lives, so that ./ini/ lookups see
// only what a test puts there. Removed with its contents afterwards.
class TempWorkDir {
public:
    explicit TempWorkDir(const std::string& prefix = "qz-test");
    ~TempWorkDir();
    TempWorkDir(const TempWorkDir&) = delete;
    TempWorkDir& operator=(const TempWorkDir&) = delete;

    const std::string& Path() const { return path_; }

    // Writes a file below the directory, creating its parent directories.
    void Write(const std::string& relative_path, const std::string& contents) const;
    // Creates a directory below it, with its parents.
    void MakeDir(const std::string& relative_path) const;
    void Remove(const std::string& relative_path) const;

private:
    std::string path_;
    std::string previous_;
};

// The whole contents of a file, byte for byte; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);

}  // namespace qz::test
