#pragma once

#include <string>

#include "host/streams/cout_redirect.h"
#include "tests/support/work_dir.h"

namespace qz::fuzz {

// What every fuzz input runs in: a private temporary working directory, so
// that the ./ini/ lookups of InitSetting see only what the input put there,
// and standard output going nowhere, so that the plug-in's diagnostics cost
// only their formatting. The previous directory and stream come back, and
// the directory is removed, when the object goes.
class FuzzEnvironment {
public:
    const std::string& Path() const { return directory_.Path(); }

private:
    qz::test::TempWorkDir directory_{"qz-fuzz"};
    qz::streams::CoutDiscard discard_;
};

// Rewrites the fuzzer's command line so that every path on it (inputs,
// corpus directories, dictionary, artifact prefix) is absolute: the fuzzer
// works in its private directory, away from where it was started.
void MakePathsAbsolute(int* argc, char*** argv);

// Ends the process with a message when an input broke a property that must
// hold whatever the input: libFuzzer keeps the input as a crash.
void Require(bool condition, const char* what);

}  // namespace qz::fuzz
