#include <cstdio>
#include <exception>
#include <string>

#include "cli/cli_verbs.h"

int main(int argc, char** argv) {
    using namespace quenlor::cli;
    CLI::App app{"quenlor-cli: scan, probe and burn Android set-top boxes over adb"};
    app.require_subcommand(1, 1);
    VerbTable verbs;
    AddSerialVerbs(app, verbs);
    AddLinkVerbs(app, verbs);
    AddBurnVerbs(app, verbs);
    AddDiscoveryVerbs(app, verbs);
    AddConsoleVerbs(app, verbs);
    AddLedgerVerbs(app, verbs);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return kExitOk;
    } catch (const CLI::CallForAllHelp&) {
        std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), stdout);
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
