// The marlet command line as a whole: version, help on every command, exit statuses, and the
// bash completion, which must offer every command and every option the help texts name.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli/marlet_command.h"
#include "e2e/marlet_process.h"

namespace marlet::testing {
namespace {

// What bash completes for the words, the last being the one under the cursor.
std::set<std::string> completions(const std::vector<std::string>& words) {
    // Sets up by hand what bash prepares before it calls a completion function. For the words run
    // and --st the script gets COMP_WORDS=(marlet 'run' '--st') and COMP_CWORD=2, the index of the
    // last word, since marlet itself is at 0.
    std::string script = "source '" MARLET_COMPLETION "'; COMP_WORDS=(marlet";
    for (const auto& word : words) {
        // The quotes keep an empty word as an element of the array. A word that contains a single
        // quote would end the quoting early, so callers must not pass one.
        script += " '" + word + "'";
    }
    script += "); COMP_CWORD=" + std::to_string(words.size()) +
              "; _marlet; printf '%s\\n' \"${COMPREPLY[@]}\"";
    // --norc keeps the user's own bash settings from changing the result.
    auto result = runProcess({"/bin/bash", "--norc", "-c", script});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::set<std::string> found;
    std::size_t start = 0;
    for (std::size_t end; (end = result.out.find('\n', start)) != std::string::npos;
         start = end + 1) {
        // With nothing to offer, printf still writes one bare newline; skipping empty lines turns
        // that into an empty set.
        if (end > start) {
            found.insert(result.out.substr(start, end - start));
        }
    }
    return found;
}

// The commands `marlet --help` lists.
std::vector<std::string> listedCommands() {
    // The regex iterator points into this string, so it has to be a named variable that outlives
    // the loop.
    const std::string help = marlet({"--help"}).out;
    // Exactly two spaces and then a lower-case word mark a command. Lines indented further and
    // lines that start with a dash do not match.
    const std::regex line("\n  ([a-z]+) ");
    std::vector<std::string> commands;
    for (std::sregex_iterator it(help.begin(), help.end(), line), end; it != end; ++it) {
        commands.push_back((*it)[1]);
    }
    return commands;
}

// The options a command's help names: in its usage line, and at the start of its option lines.
std::set<std::string> helpOptions(const std::string& command) {
    const std::string help = marlet({command, "--help"}).out;
    const std::regex usageLine("^usage: .*"), optionLine("^  +(--[a-z-]+)");
    // The name must end in a letter, so brackets or a stray hyphen after an option in the usage
    // line are not taken along.
    const std::regex option("--[a-z][a-z-]*[a-z]");
    std::set<std::string> options;
    std::smatch match;
    const std::string usage =
        std::regex_search(help, match, usageLine) ? match.str() : std::string();
    for (std::sregex_iterator it(usage.begin(), usage.end(), option), end; it != end; ++it) {
        options.insert(it->str());
    }
    std::size_t start = 0;
    for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = help.substr(start, end - start);
        // Each line is searched by itself, so ^ means the start of that line. An option mentioned
        // in the middle of a description is therefore not collected.
        if (std::regex_search(line, match, optionLine)) {
            options.insert(match[1]);
        }
    }
    return options;
}

TEST(CommandLine, VersionAndExitStatuses) {
    for (const char* flag : {"--version", "-V"}) {
        auto result = marlet({flag});
        EXPECT_EQ(result.exitCode, 0);
        // regex_match has to cover the whole output, so any extra line fails the test.
        EXPECT_TRUE(std::regex_match(result.out, std::regex("marlet [0-9]+\\.[0-9]+\\.[0-9]+\n")))
            << result.out;
    }
    EXPECT_EQ(marlet({}).exitCode, 2);
    auto unknown = marlet({"frobnicate"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.err, "marlet: unknown command 'frobnicate'; see 'marlet --help'\n");
}

TEST(CommandLine, EveryCommandHasHelpAndRefusesUnknownOptionsInOneLine) {
    const auto commands = listedCommands();
    // If the pattern in listedCommands() stopped matching, the loop below would check nothing and
    // still pass; this lower bound prevents that.
    ASSERT_GE(commands.size(), 6u);
    for (const std::string& command : commands) {
        auto help = marlet({command, "--help"});
        EXPECT_EQ(help.exitCode, 0) << command;
        EXPECT_TRUE(help.out.starts_with("usage: marlet " + command)) << help.out;
        auto bad = marlet({command, "--no-such-option"});
        EXPECT_EQ(bad.exitCode, 2) << command;
        EXPECT_NE(bad.err.find("'marlet " + command + " --help'"), std::string::npos) << bad.err;
        // The first newline must be the last character, which means exactly one line. Empty output
        // would pass as well, because npos equals size() - 1 when the size is 0; the search for
        // the help hint above rules that out.
        EXPECT_EQ(bad.err.find('\n'), bad.err.size() - 1) << bad.err;
    }
}

TEST(CommandLine, BashCompletesEveryCommandAndEveryOptionTheHelpNames) {
    const auto commands = listedCommands();
    // An empty word under the cursor asks for everything that can stand in the command's place.
    const auto offered = completions({""});
    for (const std::string& command : commands) {
        EXPECT_TRUE(offered.contains(command)) << command;
        const auto options = completions({command, "--"});
        for (const std::string& named : helpOptions(command)) {
            EXPECT_TRUE(options.contains(named)) << command << " " << named;
        }
    }
    // The development options of run, a prefix, and values of an option.
    EXPECT_EQ(completions({"run", "--st"}), (std::set<std::string>{"--start-page"}));
    // The last, empty word stands where the value of --device belongs, so its values are expected
    // and no options.
    EXPECT_EQ(completions({"run", "app", "--device", ""}),
              (std::set<std::string>{"phone", "tablet"}));
    EXPECT_EQ(completions({"cr"}), (std::set<std::string>{"create"}));
}

}  // namespace
}  // namespace marlet::testing
