#include "cli/run_cli.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "cli/cli_verbs.h"
#include "link/descriptors.h"
#include "quenlor_version.h"

namespace {

// CLI11 expands one level of verbs; the verbs under a verb (settings set) follow, named in
// full, so the page lists every command line the tool takes.
std::string AllVerbsHelp(const CLI::App& app) {
    std::string text = app.help("", CLI::AppFormatMode::All);
    for (const CLI::App* verb : app.get_subcommands({})) {
        for (const CLI::App* sub : verb->get_subcommands({})) {
            text += verb->get_name() + " " + sub->help("", CLI::AppFormatMode::Sub) + "\n";
        }
    }
    return text;
}

}  // namespace

namespace quenlor::cli {

int RunCli(int argc, char** argv) {
    quenlor::RaiseDescriptorLimit();
    CLI::App app;
    VerbTable verbs;
    BuildCliApp(app, verbs);
    // "help [VERB...]" is "[VERB...] --help", as git and systemctl take it; --version is
    // answered wherever it stands, as --help is.
    std::vector<std::string> words = HelpWordsAsOption(argc, argv);
    if (AsksForVersion(words)) {
        std::printf("quenlor-cli %s\n", quenlor::kVersion);
        return kExitOk;
    }
    std::vector<const char*> given;
    for (const std::string& word : words) {
        given.push_back(word.c_str());
    }
    const int count = static_cast<int>(given.size());
    // CLI11 would only say that a subcommand is required.
    if (const std::string unknown = UnknownVerbText(app, count, given.data()); !unknown.empty()) {
        std::fputs(unknown.c_str(), stderr);
        return kExitUsage;
    }
    try {
        app.parse(count, given.data());
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return kExitOk;
    } catch (const CLI::CallForAllHelp&) {
        std::fputs(AllVerbsHelp(app).c_str(), stdout);
        return kExitOk;
    } catch (const CLI::CallForVersion& e) {
        std::printf("%s\n", e.what());
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        // One line, so scripts and operators see the cause without the whole usage text.
        std::string what = e.what();
        for (char& c : what) {
            if (c == '\n' || c == '\r') {
                c = ' ';
            }
        }
        if (what.empty()) {
            what = "invalid arguments";
        }
        std::fprintf(stderr, "quenlor-cli: %s\n", what.c_str());
        return kExitUsage;
    }
    for (const auto& entry : verbs.Entries()) {
        if (entry.subcommand->parsed()) {
            return entry.run();
        }
    }
    return kExitUsage;
}

}  // namespace quenlor::cli
