/*
 * Starts programs for tests through posix_spawnp, captures what they print and reports how they
 * ended. The ChildProcess constructor wires the descriptors, two LineReader objects turn the pipes
 * into lines, and Finish drains them, reaps the child and fills a HostRun. HostProcess and
 * ScriptProcess only build a command and a HostStart for that base. Lines read one at a time are
 * also stored, so the result of Finish holds the whole output however much a test read before.
 * Signals and input belong before Finish, which closes the input and forgets the pid.
 */
#include "tests/qz_host/host_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>
#include <json/reader.h>

extern char** environ;

namespace qz::test {
namespace {

// The emulator of a cross build, its words separated by "|".
std::vector<std::string> Launcher() {
    // Empty words are dropped, so "a||b" gives a and b, and an empty setting gives no words at
    // all, which leaves the executable first in the command.
    std::vector<std::string> words;
    std::istringstream list(QZ_HOST_LAUNCHER);
    for (std::string word; std::getline(list, word, '|');) {
        if (!word.empty()) words.push_back(word);
    }
    return words;
}

// The check for an object matters to callers that look up a member by name: JsonCpp refuses that
// on a number, string or array, all of which parse as valid JSON.
bool ParseObject(const std::string& line, Json::Value& value) {
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    return reader->parse(line.data(), line.data() + line.size(), &value, nullptr) &&
           value.isObject();
}

}  // namespace

std::string LibraryWithoutEntryPoint() { return QZ_HOST_RUNTIME_LIBRARY; }

std::vector<std::string> HostCommand() {
    std::vector<std::string> command = Launcher();
    command.push_back(QZ_HOST_EXECUTABLE);
    return command;
}

LineReader::~LineReader() {
    if (fd_ >= 0) close(fd_);
}

// Bytes left from the previous descriptor are dropped, so that lines from two sources never run
// together.
void LineReader::Attach(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
    pending_.clear();
}

// Takes only a complete line: with "ab\ncd" pending it hands out "ab" and keeps "cd" until more
// arrives.
bool LineReader::TakeLine(std::string& line) {
    const std::size_t end = pending_.find('\n');
    if (end == std::string::npos) return false;
    line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    return true;
}

bool LineReader::ReadSome() {
    if (fd_ < 0) return false;
    char buffer[4096];
    ssize_t got;
    do {
        got = read(fd_, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    // End of file and a read error are treated alike. Setting fd_ to -1 turns open() false, which
    // ends the loop in Finish; bytes already pending stay for TakeRest or ReadLine.
    if (got <= 0) {
        close(fd_);
        fd_ = -1;
        return false;
    }
    pending_.append(buffer, static_cast<std::size_t>(got));
    return true;
}

bool LineReader::ReadLine(std::string& line) {
    while (!TakeLine(line)) {
        if (ReadSome()) continue;
        if (pending_.empty()) return false;
        line = std::move(pending_);  // a last line without its end
        // A moved-from string has an unspecified value, so it is cleared explicitly; otherwise the
        // next call could return the last line again.
        pending_.clear();
        return true;
    }
    return true;
}

std::vector<std::string> LineReader::TakeRest() {
    std::vector<std::string> lines;
    for (std::string line; TakeLine(line);) lines.push_back(line);
    if (!pending_.empty()) lines.push_back(std::move(pending_));
    pending_.clear();
    return lines;
}

ChildProcess::ChildProcess(std::vector<std::string> command, const HostStart& start) {
    // Writing to a program that has already ended fails instead of killing the test.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<char*> argv;
    // The pointers refer into the strings of command, which must stay unchanged until the spawn
    // call has returned.
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);

    int errors = -1;
    int errors_pipe[2] = {-1, -1};
    if (start.errors_on_pipe) {
        if (pipe2(errors_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        errors = errors_pipe[1];
    } else if (start.errors_path.empty()) {
        // mkstemp replaces the X characters in place, so the array holds the real file name
        // afterwards; it must therefore be a writable array and not a pointer to a literal.
        char pattern[] = "/tmp/qz-host-stderr-XXXXXX";
        errors = mkstemp(pattern);
        if (errors < 0) throw std::runtime_error("mkstemp failed");
        errors_path_ = pattern;
    } else {
        errors = open(start.errors_path.c_str(), O_WRONLY | O_CLOEXEC);
        if (errors < 0) throw std::runtime_error("cannot open " + start.errors_path);
        errors_path_ = start.errors_path;
        own_errors_ = false;
    }
    int output[2];
    int input[2] = {-1, -1};
    // Close-on-exec keeps the original pipe ends out of the child, which gets only the dup2 copies
    // made below. Without it the child would hold the write end of its own input and never see
    // that input end.
    if (pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (start.feed_input && pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (start.output_path.empty()) {
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    } else {
        // There is no O_CREAT, so the file must already exist, or the start fails.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, start.output_path.c_str(),
                                         O_WRONLY, 0);
    }
    // The order decides when several options are set: closed wins over sharing the output pipe,
    // and that wins over the file or error pipe.
    if (start.errors_closed) {
        posix_spawn_file_actions_addclose(&actions, STDERR_FILENO);
    } else if (start.errors_with_output) {
        posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    } else {
        posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
    }
    if (start.feed_input) {
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (start.own_process_group) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 means a new group whose id is the child's own pid, which is what SignalGroup
        // relies on.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    // The result is an error number, not -1 with errno, so anything but 0 is a failure.
    const int failed = posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its copies of the write ends, or reading would never reach the end
    // after the child exits.
    close(output[1]);
    close(errors);
    if (start.feed_input) {
        close(input[0]);
        input_ = input[1];
    }
    output_.Attach(output[0]);
    // Without an error pipe this passes -1, and the reader simply counts as not open.
    errors_pipe_.Attach(errors_pipe[0]);
    if (failed != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + command[0]);
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        // Killing comes first because Finish waits for the end of output, which a program still
        // running might never reach. After an earlier Finish pid_ is -1 and this is skipped.
        kill(pid_, SIGKILL);
        Finish();
    }
    if (input_ >= 0) close(input_);
    if (own_errors_) unlink(errors_path_.c_str());
}

bool ChildProcess::ReadLine(std::string& line) {
    if (!output_.ReadLine(line)) return false;
    lines_.push_back(line);
    return true;
}

// Lines that are not JSON objects are passed over, and seen receives the matching line as well.
bool ChildProcess::ReadUntilEvent(const std::string& kind, std::vector<std::string>* seen) {
    for (std::string line; ReadLine(line);) {
        if (seen != nullptr) seen->push_back(line);
        Json::Value event;
        if (ParseObject(line, event) && event["event"].asString() == kind) return true;
    }
    return false;
}

bool ChildProcess::ReadErrorLine(std::string& line) {
    if (!errors_pipe_.ReadLine(line)) return false;
    errors_ += line + "\n";
    return true;
}

void ChildProcess::WriteInput(const std::string& text) {
    // A partial write counts as a failure too; nothing is retried.
    if (write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("cannot write to the program");
    }
}

void ChildProcess::Signal(int signal) { kill(pid_, signal); }

// A negative pid addresses a process group, so the child must have been started with
// own_process_group.
void ChildProcess::SignalGroup(int signal) { kill(-pid_, signal); }

HostRun ChildProcess::Finish() {
    if (input_ >= 0) {
        // A program that reads its input to the end can finish only once this end is closed, so it
        // happens before the wait.
        close(input_);
        input_ = -1;
    }
    // Both pipes at once: a program that fills one while the test waits on
    // the other would wait for ever.
    while (output_.open() || errors_pipe_.open()) {
        // poll ignores an entry whose descriptor is -1 and sets its revents to 0, so a pipe that
        // has ended or was never attached needs no special case.
        pollfd waits[2] = {{output_.fd(), POLLIN, 0}, {errors_pipe_.fd(), POLLIN, 0}};
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        // Any event counts, not just POLLIN: a hang-up may come alone, and only the read that
        // follows it closes the reader.
        if (waits[0].revents != 0) output_.ReadSome();
        if (waits[1].revents != 0) errors_pipe_.ReadSome();
    }
    for (std::string& line : output_.TakeRest()) lines_.push_back(std::move(line));
    for (const std::string& line : errors_pipe_.TakeRest()) errors_ += line + "\n";
    HostRun run;
    int status = 0;
    // An exit with status 3 gives exit_code 3 and signal 0; an end by SIGKILL leaves exit_code at
    // -1 and sets signal to 9.
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) {
        if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    }
    pid_ = -1;
    run.lines = lines_;
    run.errors = errors_;
    // Only the temporary file is read back, and only after the exit, when it is complete. With a
    // pipe the path is empty and the collected errors_ stand.
    if (errors_path_.empty() || !own_errors_) return run;
    std::ifstream errors(errors_path_);
    std::ostringstream text;
    text << errors.rdbuf();
    run.errors = text.str();
    return run;
}

HostProcess::HostProcess(const std::vector<std::string>& arguments, bool feed_input,
                         const std::string& output_path)
    : HostProcess(arguments, [&] {
          HostStart start;
          start.feed_input = feed_input;
          start.output_path = output_path;
          return start;
      }()) {}

HostProcess::HostProcess(const std::vector<std::string>& arguments, const HostStart& start)
    : ChildProcess(
          [&] {
              std::vector<std::string> command = HostCommand();
              if (start.file_modes_apply && geteuid() == 0) {
                  // Without the two capabilities by which root reads and
                  // searches any file, whatever its mode. Where there is no
                  // setpriv (a test run inside a target's sysroot), a test
                  // that needs the modes skips (FileModesCanApply).
                  const std::string setpriv = FindProgram("setpriv");
                  if (!setpriv.empty()) {
                      // Placed in front of the emulator too, giving setpriv, its options, "--",
                      // any launcher words, the executable and then the arguments.
                      command.insert(
                          command.begin(),
                          {setpriv, "--bounding-set=-dac_override,-dac_read_search", "--"});
                  }
              }
              command.insert(command.end(), arguments.begin(), arguments.end());
              return command;
          }(),
          start) {}

ScriptProcess::ScriptProcess(const std::string& script, bool own_process_group)
    : ChildProcess({"/bin/sh", "-c", script}, [&] {
          HostStart start;
          start.errors_with_output = true;
          start.own_process_group = own_process_group;
          return start;
      }()) {}

std::string FindProgram(const std::string& program) {
    if (program.find('/') != std::string::npos) {
        return access(program.c_str(), X_OK) == 0 ? program : std::string();
    }
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // Empty PATH entries, which a shell takes as the current directory, are skipped.
        if (folder.empty()) continue;
        const std::string candidate = folder + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

std::string MissingProgram(std::initializer_list<const char*> programs) {
    for (const char* program : programs) {
        if (FindProgram(program).empty()) return program;
    }
    return "";
}

// The temporary lives until Finish has returned its result; its destructor then removes the error
// file.
HostRun RunScript(const std::string& script) { return ScriptProcess(script).Finish(); }

HostRun RunHost(const std::vector<std::string>& arguments, const HostStart& start) {
    HostProcess process(arguments, start);
    return process.Finish();
}

bool FileModesCanApply() { return geteuid() != 0 || !FindProgram("setpriv").empty(); }

// Without a line end find returns npos, and substr then yields the whole text.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::vector<Json::Value> JsonEvents(const HostRun& run) {
    std::vector<Json::Value> events;
    for (const std::string& line : run.lines) {
        Json::Value event;
        // EXPECT_TRUE records the failure and goes on, so the result keeps one entry for each line
        // of output.
        EXPECT_TRUE(ParseObject(line, event)) << "not a JSON object: " << line;
        events.push_back(event);
    }
    return events;
}

std::vector<Json::Value> EventsOfKind(const std::vector<Json::Value>& events,
                                      const std::string& kind) {
    std::vector<Json::Value> found;
    for (const Json::Value& event : events) {
        // An object without an "event" member yields null, which reads as an empty string and so
        // matches no named kind.
        if (event["event"].asString() == kind) found.push_back(event);
    }
    return found;
}

}  // namespace qz::test
