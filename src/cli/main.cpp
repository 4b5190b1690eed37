#include <cstdio>
#include <exception>
#include <string>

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

int main(int argc, char** argv) {
    using namespace quenlor::cli;
    quenlor::RaiseDescriptorLimit();
    CLI::App app{"quenlor-cli: scan, probe and burn Android set-top boxes over adb"};
    app.require_subcommand(1, 1);
    app.set_version_flag("--version", std::string("quenlor-cli ") + quenlor::kVersion);
    // Every verb's arguments on one page; the manual page is made from it.
    app.set_help_all_flag("--help-all", "Print the help of every verb and exit");
    VerbTable verbs;
    AddSerialVerbs(app, verbs);
    AddLinkVerbs(app, verbs);
    AddBurnVerbs(app, verbs);
    AddDiscoveryVerbs(app, verbs);
    AddConsoleVerbs(app, verbs);
    AddLedgerVerbs(app, verbs);
    AddBatchVerbs(app, verbs);
    AddReadVerbs(app, verbs);
    try {
        app.parse(argc, argv);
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
