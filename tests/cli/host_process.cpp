/*
 * Runs the host executable as a child process and gives back what it prints and how it ends. The
 * constructor spawns the child with a pipe for its output and, on request, one for its input.
 * ReadLine and ReadUntilEvent take lines while it runs and keep a copy of each, so the result of
 * Finish, which closes the input, drains the output and reaps the child, holds the lines read
 * earlier too. The destructor kills a child that is still unreaped and then goes through Finish as
 * well. RunScript does the same in one call for a shell script.
 */
#include "tests/cli/host_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>
#include <json/reader.h>

// POSIX leaves this declaration to the program; passing environ on gives the children the test's
// own environment.
extern char** environ;

namespace qz::test {
namespace {

// The emulator of a cross build, its words separated by "|".
std::vector<std::string> Launcher() {
    std::vector<std::string> words;
    std::istringstream list(QZ_HOST_LAUNCHER);
    for (std::string word; std::getline(list, word, '|');) {
        // Empty words are dropped, so without an emulator the command begins with the host
        // executable itself.
        if (!word.empty()) words.push_back(word);
    }
    return words;
}

bool ParseObject(const std::string& line, Json::Value& value) {
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    // A bare number or an array also parses, but callers look members up by name, which JsonCpp
    // allows only on an object or null.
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

HostProcess::HostProcess(const std::vector<std::string>& arguments, bool feed_input,
                         const std::string& output_path)
    : HostProcess(arguments, HostStart{feed_input, output_path, std::string(), false, {}}) {}

HostProcess::HostProcess(const std::vector<std::string>& arguments, const HostStart& start) {
    // Writing to a host that has already ended fails instead of killing the test.
    std::signal(SIGPIPE, SIG_IGN);
    const bool feed_input = start.feed_input;
    const std::string& output_path = start.output_path;
    // The order matters: the program in start.under runs the emulator, which runs the host, which
    // gets the arguments.
    std::vector<std::string> command = start.under;
    const std::vector<std::string> host = HostCommand();
    command.insert(command.end(), host.begin(), host.end());
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of command, so command must stay unchanged until the child is
    // spawned.
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);

    int errors = -1;
    if (start.errors_path.empty()) {
        char pattern[] = "/tmp/qz-host-stderr-XXXXXX";
        // mkstemp writes the final name into pattern, which is why the path is copied only
        // afterwards.
        errors = mkstemp(pattern);
        if (errors < 0) throw std::runtime_error("mkstemp failed");
        errors_path_ = pattern;
    } else {
        // There is no O_CREAT, so the file must exist already. It belongs to the caller: Finish
        // does not read it and the destructor does not delete it.
        errors = open(start.errors_path.c_str(), O_WRONLY | O_CLOEXEC);
        if (errors < 0) throw std::runtime_error("cannot open " + start.errors_path);
        errors_path_ = start.errors_path;
        own_errors_ = false;
    }
    int output[2];
    int input[2] = {-1, -1};
    // With O_CLOEXEC the child keeps only the ends duplicated onto its standard streams. If it
    // inherited the write end of its own input, it would never see that input end.
    if (pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (feed_input && pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With an output path nothing is written to the pipe, and ReadLine meets its end at once.
    if (output_path.empty()) {
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_path.c_str(), O_WRONLY, 0);
    }
    if (start.errors_closed) {
        posix_spawn_file_actions_addclose(&actions, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
    }
    if (feed_input) {
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    const int failed = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go, or reading the output would never reach the
    // end of file.
    close(output[1]);
    close(errors);
    if (feed_input) {
        close(input[0]);
        input_ = input[1];
    }
    output_ = fdopen(output[0], "r");
    if (failed != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + command[0]);
    }
}

HostProcess::~HostProcess() {
    // pid_ is positive only until Finish has reaped the child. Killing comes first, because Finish
    // would otherwise wait for a host that does not end by itself.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        Finish();
    }
    if (output_ != nullptr) std::fclose(output_);
    if (input_ >= 0) close(input_);
    if (own_errors_) unlink(errors_path_.c_str());
}

bool HostProcess::ReadLine(std::string& line) {
    char* text = nullptr;
    std::size_t size = 0;
    const ssize_t length = getline(&text, &size, output_);
    // getline may have allocated the buffer even when it reports the end, so it is freed on this
    // path too.
    if (length < 0) {
        std::free(text);
        return false;
    }
    line.assign(text, static_cast<std::size_t>(length));
    std::free(text);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines_.push_back(line);
    return true;
}

// Lines that are no JSON objects are passed over, though seen gets them as well, and the matching
// line is its last entry. The call blocks until a line comes and returns false when the output
// ends first.
bool HostProcess::ReadUntilEvent(const std::string& kind, std::vector<std::string>* seen) {
    for (std::string line; ReadLine(line);) {
        if (seen != nullptr) seen->push_back(line);
        Json::Value event;
        if (ParseObject(line, event) && event["event"].asString() == kind) return true;
    }
    return false;
}

void HostProcess::WriteInput(const std::string& text) {
    // SIGPIPE is ignored, so writing to a host that has ended returns -1 and becomes an exception
    // here.
    if (write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("cannot write to qz-host");
    }
}

void HostProcess::Signal(int signal) { kill(pid_, signal); }

HostRun HostProcess::Finish() {
    // Closing the input comes before draining: a host that reads until end of file would otherwise
    // wait for the test while the test waits for its output.
    if (input_ >= 0) {
        close(input_);
        input_ = -1;
    }
    // Draining comes before waitpid, since a host blocked on a full pipe would never exit.
    for (std::string line; ReadLine(line);) {
    }
    HostRun run;
    int status = 0;
    // A host ended by a signal has no exit status, and exit_code then keeps its initial value.
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) {
        run.exit_code = WEXITSTATUS(status);
    }
    pid_ = -1;
    run.lines = lines_;
    if (!own_errors_) return run;
    std::ifstream errors(errors_path_);
    std::ostringstream text;
    text << errors.rdbuf();
    run.errors = text.str();
    return run;
}

std::string FindProgram(const std::string& program) {
    // A name with a slash is taken as a path and not looked up in PATH; an empty result means that
    // nothing executable was found.
    if (program.find('/') != std::string::npos) {
        return access(program.c_str(), X_OK) == 0 ? program : std::string();
    }
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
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

HostRun RunScript(const std::string& script) {
    std::signal(SIGPIPE, SIG_IGN);
    std::string shell = "/bin/sh";
    std::string flag = "-c";
    std::string text = script;
    char* argv[] = {shell.data(), flag.data(), text.data(), nullptr};
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    // Both streams share one pipe, so run.lines holds them interleaved and run.errors is not
    // filled.
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    HostRun run;
    std::FILE* lines = fdopen(output[0], "r");
    char* line = nullptr;
    std::size_t size = 0;
    for (ssize_t length; (length = getline(&line, &size, lines)) >= 0;) {
        std::string text_line(line, static_cast<std::size_t>(length));
        if (!text_line.empty() && text_line.back() == '\n') text_line.pop_back();
        run.lines.push_back(text_line);
    }
    std::free(line);
    std::fclose(lines);
    int status = 0;
    if (failed == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        run.exit_code = WEXITSTATUS(status);
    }
    return run;
}

HostRun RunHost(const std::vector<std::string>& arguments) {
    HostProcess process(arguments);
    return process.Finish();
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::vector<Json::Value> JsonEvents(const HostRun& run) {
    std::vector<Json::Value> events;
    for (const std::string& line : run.lines) {
        Json::Value event;
        // A bad line fails the test but still adds an entry, so events[i] belongs to run.lines[i].
        EXPECT_TRUE(ParseObject(line, event)) << "not a JSON object: " << line;
        events.push_back(event);
    }
    return events;
}

std::vector<Json::Value> EventsOfKind(const std::vector<Json::Value>& events,
                                      const std::string& kind) {
    std::vector<Json::Value> found;
    for (const Json::Value& event : events) {
        if (event["event"].asString() == kind) found.push_back(event);
    }
    return found;
}

}  // namespace qz::test
