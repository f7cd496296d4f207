// The README's qz-host section, run: every command of its console blocks
// runs in a folder that holds the files the section shows, and the lines it
// shows under a command are lines that the command prints, in that order.
// Its options table and `qz-host --help` name the same options.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/qz_host/host_process.h"
#include "tests/support/work_dir.h"

namespace {

using qz::test::HostRun;

// A command of a console block ("$ " and the command) and the lines shown
// under it.
struct Example {
    std::string command;
    std::vector<std::string> shown;
};

std::string ReadmeSection() {
    const std::string readme = qz::test::ReadFileBytes(QZ_SOURCE_DIR "/README.md");
    const std::size_t start = readme.find("\n## qz-host\n");
    const std::size_t end = readme.find("\n## ", start + 1);
    return start == std::string::npos ? std::string() : readme.substr(start, end - start);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The fenced blocks of a kind ("console", "json", "" for a plain one), each
// with the paragraph just before it.
struct Block {
    std::string before;
    std::vector<std::string> lines;
};

std::vector<Block> Blocks(const std::string& section, const std::string& kind) {
    std::vector<Block> blocks;
    const std::vector<std::string> lines = Lines(section);
    std::string paragraph;
    bool ended = false;  // a blank line ended the paragraph
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("```", 0) != 0) {
            if (lines[i].empty()) {
                ended = true;
            } else {
                paragraph = (ended ? std::string() : paragraph) + lines[i] + "\n";
                ended = false;
            }
            continue;
        }
        const std::string opened = lines[i].substr(3);
        Block block{paragraph, {}};
        for (++i; i < lines.size() && lines[i] != "```"; ++i) block.lines.push_back(lines[i]);
        if (opened == kind) blocks.push_back(block);
    }
    return blocks;
}

std::vector<Example> Examples(const Block& block) {
    std::vector<Example> examples;
    for (const std::string& line : block.lines) {
        if (line.rfind("$ ", 0) == 0) {
            examples.push_back(Example{line.substr(2), {}});
        } else if (!examples.empty()) {
            examples.back().shown.push_back(line);
        }
    }
    return examples;
}

// A shown line matches a printed one exactly, except that each "..." in it
// stands for any text.
bool Matches(const std::string& shown, const std::string& printed) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = shown.find("...", from)) != std::string::npos; from = at + 3) {
        parts.push_back(shown.substr(from, at - from));
    }
    parts.push_back(shown.substr(from));
    if (parts.size() == 1) return shown == printed;
    if (printed.compare(0, parts.front().size(), parts.front()) != 0) return false;
    std::size_t at = parts.front().size();
    for (std::size_t i = 1; i + 1 < parts.size(); ++i) {
        at = printed.find(parts[i], at);
        if (at == std::string::npos) return false;
        at += parts[i].size();
    }
    const std::string& last = parts.back();
    return printed.size() >= at + last.size() &&
           printed.compare(printed.size() - last.size(), last.size(), last) == 0;
}

// Whether `shown`, all but its last `left_out` lines, are printed in this
// order; `missing` is the first that is not.
bool PrintedInOrder(const std::vector<std::string>& shown, std::size_t left_out,
                    const std::vector<std::string>& printed, std::string* missing = nullptr) {
    std::size_t next = 0;
    for (std::size_t i = 0; i + left_out < shown.size(); ++i) {
        while (next < printed.size() && !Matches(shown[i], printed[next])) ++next;
        if (next == printed.size()) {
            if (missing != nullptr) *missing = shown[i];
            return false;
        }
        ++next;
    }
    return true;
}

// A command that the reader ends with Ctrl-C, once it shows the lines above
// its last one (the stop).
bool EndedByCtrlC(const Example& example) {
    return example.command.find("# Ctrl-C ends it") != std::string::npos;
}

// The line in which qz-host says that it runs, with its stop signals handled.
bool SaysItRuns(const std::string& line) { return line.rfind("qz-host: plug-in ", 0) == 0; }

class Readme : public ::testing::Test {
protected:
    qz::test::TempWorkDir dir_;
    std::string section_ = ReadmeSection();

    // Writes the files that the section shows, puts a `qz-host` that runs
    // the built one first on the path, and copies the examples in.
    void SetUpFolder() {
        const std::vector<Block> json = Blocks(section_, "json");
        ASSERT_FALSE(json.empty());
        std::string site;
        for (const std::string& line : json[0].lines) site += line + "\n";
        dir_.Write("site.json", site);
        for (const Block& plain : Blocks(section_, "")) {
            if (plain.before.find("`scenario.txt`") == std::string::npos) continue;
            std::string scenario;
            for (const std::string& line : plain.lines) scenario += line + "\n";
            dir_.Write("scenario.txt", scenario);
        }
        std::string wrapper = "#!/bin/sh\nexec";
        for (const std::string& word : qz::test::HostCommand()) wrapper += " '" + word + "'";
        dir_.Write("bin/qz-host", wrapper + " \"$@\"\n");
        ASSERT_EQ(chmod((dir_.Path() + "/bin/qz-host").c_str(), 0755), 0);
        // A copy, as commands may write beside the example's files.
        std::filesystem::copy(QZ_SOURCE_DIR "/examples", dir_.Path() + "/examples",
                              std::filesystem::copy_options::recursive);
    }
};

TEST_F(Readme, EveryQzHostCommandPrintsTheLinesShown) {
    ASSERT_FALSE(section_.empty());
    if (const std::string missing = qz::test::MissingProgram({"/bin/sh"}); !missing.empty()) {
        GTEST_SKIP() << "the README's commands need " << missing << ", which this system lacks";
    }
    SetUpFolder();
    const std::vector<Block> consoles = Blocks(section_, "console");
    ASSERT_GE(consoles.size(), 2u);
    std::size_t commands = 0;
    for (const Block& console : consoles) {
        const std::vector<Example> examples = Examples(console);
        // One shell for the block, as the reader types it: a `cd` holds for
        // the commands after it, and Ctrl-C ends the command, not the shell
        // (the trap's action runs once the command has ended). A marker line
        // starts each command's output.
        std::string script = "trap : INT\nPATH='" + dir_.Path() + "/bin':\"$PATH\"\n";
        for (std::size_t i = 0; i < examples.size(); ++i) {
            script += "echo '@@ " + std::to_string(i) + "'\n" + examples[i].command + "\n";
        }
        // In a process group of its own, so that Ctrl-C reaches the command
        // as a terminal sends it: SIGINT to the group, once qz-host has said
        // that it runs and has printed what the section shows before the
        // stop. Those lines are echoed as they come: a command that never
        // shows them leaves them in the log when the test's time limit ends it.
        qz::test::ScriptProcess shell(script, true);
        std::vector<std::vector<std::string>> printed(examples.size());
        int current = -1;
        bool runs = false;
        bool interrupted = false;
        for (std::string line; shell.ReadLine(line);) {
            if (line.rfind("@@ ", 0) == 0) {
                current = std::stoi(line.substr(3));
                runs = interrupted = false;
                continue;
            }
            if (current < 0) continue;
            const Example& example = examples[static_cast<std::size_t>(current)];
            std::vector<std::string>& output = printed[static_cast<std::size_t>(current)];
            output.push_back(line);
            if (!EndedByCtrlC(example) || interrupted) continue;
            std::cout << "(before Ctrl-C) " << line << std::endl;
            runs = runs || SaysItRuns(line);
            if (runs && PrintedInOrder(example.shown, 1, output)) {
                shell.SignalGroup(SIGINT);
                interrupted = true;
            }
        }
        shell.Finish();
        for (std::size_t i = 0; i < examples.size(); ++i) {
            SCOPED_TRACE("$ " + examples[i].command);
            ++commands;
            std::string output;
            for (const std::string& line : printed[i]) output += line + "\n";
            std::string missing;
            EXPECT_TRUE(PrintedInOrder(examples[i].shown, 0, printed[i], &missing))
                << "not printed (in this order): " << missing << "\nprinted:\n"
                << output;
        }
    }
    EXPECT_GE(commands, 10u);
}

// The options in the first column of the table and in --help's "Options:".
TEST_F(Readme, OptionsTableNamesEveryOptionOfTheUsage) {
    const std::regex option("--[a-z][a-z-]*");
    std::set<std::string> documented;
    for (const std::string& line : Lines(section_)) {
        if (line.rfind("| `-", 0) != 0) continue;
        const std::string cell = line.substr(0, line.find(" |", 2));
        for (std::sregex_iterator it(cell.begin(), cell.end(), option), end; it != end; ++it) {
            documented.insert(it->str());
        }
    }
    const HostRun help = qz::test::RunHost({"--help"});
    ASSERT_EQ(help.exit_code, 0);
    std::set<std::string> usage;
    bool in_options = false;
    for (const std::string& line : help.lines) {
        if (line == "Options:") {
            in_options = true;
            continue;
        }
        if (!in_options || line.empty()) continue;
        if (line.rfind("  -", 0) != 0) {
            if (line[0] != ' ') in_options = false;
            continue;
        }
        const std::string name = line.substr(0, line.find("  ", 2));
        for (std::sregex_iterator it(name.begin(), name.end(), option), end; it != end; ++it) {
            usage.insert(it->str());
        }
    }
    EXPECT_GE(usage.size(), 17u);
    EXPECT_EQ(documented, usage);
}

}  // namespace
