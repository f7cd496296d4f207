#pragma once

#include <sys/types.h>

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "tests/support/work_dir.h"

namespace qz::test {

// A configuration of one QZ_AC_PDU with data id 17 in operator mode 1, its
// contacts in alarm while they read 0.
inline constexpr const char* kDevice17Config = R"([{"dataId": 17, "settings": {"appSetting": {
    "b_mode": 1, "di1_mode": 0, "di2_mode": 0, "di3_mode": 0}}}])";

// What a finished qz-host run left behind.
struct HostRun {
    int exit_code = -1;              // -1 when it did not exit normally
    int signal = 0;                  // the signal that ended it, if one did
    std::vector<std::string> lines;  // standard output, without line ends
    std::string errors;              // standard error
};

// How a HostProcess is started, beyond its arguments.
struct HostStart {
    bool feed_input = false;          // standard input on a pipe that the test writes
    std::string output_path;          // standard output to this file instead of the pipe
    std::string errors_path;          // standard error to this file instead of one the test reads
    bool errors_closed = false;       // standard error closed
    bool errors_on_pipe = false;      // standard error on a pipe that the test reads too
    bool errors_with_output = false;  // standard error on the output pipe, as written
    bool own_process_group = false;   // leads a process group of its own, as a shell's job
    // File modes hold for it as for any user, also when the test runs as
    // root (through setpriv(1); see FileModesCanApply).
    bool file_modes_apply = false;
};

// Reads a descriptor line by line, without a line end.
class LineReader {
public:
    LineReader() = default;
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Reads fd from now on (-1: none), and closes it at the end.
    void Attach(int fd);

    // The next line, waiting for it; false at the end.
    bool ReadLine(std::string& line);
    // Reads what the descriptor has now; false at its end.
    bool ReadSome();
    // The lines and the unfinished last line read so far and not yet taken.
    std::vector<std::string> TakeRest();
    int fd() const { return fd_; }
    bool open() const { return fd_ >= 0; }

private:
    bool TakeLine(std::string& line);

    int fd_ = -1;
    std::string pending_;
};

// A program started by a test in the current working directory, with
// standard output on a pipe that the test reads line by line, standard
// error in a file (or as HostStart says) and, optionally, standard input on
// a pipe that the test writes.
class ChildProcess {
public:
    ChildProcess(std::vector<std::string> command, const HostStart& start);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of standard output; false at its end.
    bool ReadLine(std::string& line);
    // Reads lines until one is a JSON event of this kind; false at the end.
    bool ReadUntilEvent(const std::string& kind, std::vector<std::string>* seen = nullptr);
    // The next line of standard error, when it is on a pipe; false at its end.
    bool ReadErrorLine(std::string& line);

    void WriteInput(const std::string& text);
    void Signal(int signal);
    // To its whole process group (HostStart::own_process_group), as a
    // terminal sends Ctrl-C to its foreground job.
    void SignalGroup(int signal);

    // Reads standard output (and standard error on a pipe) to its end and
    // waits for the exit.
    HostRun Finish();

    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    LineReader output_;
    LineReader errors_pipe_;
    int input_ = -1;
    std::string errors_path_;
    bool own_errors_ = true;  // errors_path_ is the test's own file
    std::vector<std::string> lines_;
    std::string errors_;  // read from the pipe so far
};

// The built qz-host, started as a user starts it (under the emulator in a
// cross build).
class HostProcess : public ChildProcess {
public:
    // output_path: standard output goes to this file instead of the pipe.
    explicit HostProcess(const std::vector<std::string>& arguments, bool feed_input = false,
                         const std::string& output_path = std::string());
    HostProcess(const std::vector<std::string>& arguments, const HostStart& start);
};

// The words that start the built qz-host: the emulator of a cross build,
// then the executable.
std::vector<std::string> HostCommand();

// `program` if it names a folder, else its first executable along PATH;
// "" when there is none.
std::string FindProgram(const std::string& program);

// The first of `programs` (absolute, or looked up along PATH) that this
// system cannot run, or "" when all are there: a cross build's tests run in
// a sysroot that holds the target's libraries and no shell or tools.
std::string MissingProgram(std::initializer_list<const char*> programs);

// A shell script (/bin/sh -c) in the current working directory, with
// standard input from /dev/null; its lines are standard output and standard
// error together, in the order written.
class ScriptProcess : public ChildProcess {
public:
    ScriptProcess(const std::string& script, bool own_process_group = false);
};

// Runs a shell script as ScriptProcess does, to its end.
HostRun RunScript(const std::string& script);

// Runs qz-host to its end, started as `start` says (by default with
// standard input closed).
HostRun RunHost(const std::vector<std::string>& arguments, const HostStart& start = HostStart());

// Whether HostStart::file_modes_apply can be met here: a test that runs as
// root needs setpriv(1) for it.
bool FileModesCanApply();

// The first line of a text, without its line end.
std::string FirstLine(const std::string& text);

// Every line of output as a JSON object; a line that is not one fails the
// calling test.
std::vector<Json::Value> JsonEvents(const HostRun& run);

// The events of one kind.
std::vector<Json::Value> EventsOfKind(const std::vector<Json::Value>& events,
                                      const std::string& kind);

// A test's own folder, the working directory while it runs, with the
// one-device configuration in it and a cache path beside it.
class HostFolderTest : public ::testing::Test {
protected:
    TempWorkDir dir_;
    std::string devices_ = File("devices.json", kDevice17Config);
    std::string cache_ = dir_.Path() + "/record.cache";

    // Writes a file below the folder; its absolute path.
    std::string File(const std::string& name, const std::string& contents) const {
        dir_.Write(name, contents);
        return dir_.Path() + "/" + name;
    }
};

// A library that loads but lacks get_providers.
std::string LibraryWithoutEntryPoint();

}  // namespace qz::test
