/*
 * Builds the command tree and holds the one table of exit codes behind both the help footers and
 * the merged list. BuildCliApp lets each verb family register its subcommands, then walks the
 * registered verbs to give each a footer, so registration has to come first. The other functions
 * work on raw argument words: they rewrite a leading "help", look for --version, or word the error
 * for a first argument that names nothing. UnknownVerbText needs an app already built, because it
 * reads the verbs and options from it.
 */
#include "cli/cli_app.h"

#include <map>

#include "quenlor_version.h"
#include "text/terminal_text.h"

namespace quenlor::cli {
namespace {

// ExitTable copies these two when it is first called. They are built during this unit's static
// initialisation, so no other unit's static initialiser may ask for the table.
const ExitStatus kUsage{2, "a bad argument (one line on standard error)"};
const ExitStatus kCtrlC{130, "interrupted by Ctrl-C"};

// Keyed by the exact name of a top-level subcommand. A verb renamed without its key raises no
// error: ExitStatusOf just falls back to its general three codes. The table is a function-local
// static, so references and iterators into it stay valid between calls.
const std::map<std::string, std::vector<ExitStatus>>& ExitTable() {
    static const std::map<std::string, std::vector<ExitStatus>> table = {
        {"serial", {{0, "the serial is valid"}, {2, "the serial is invalid, or a bad argument"}}},
        {"settings",
         {{0, "shown or stored"},
          {1, "config.ini is not a regular file, too large, or nothing could be stored"},
          kUsage}},
        {"ping", {{0, "the address answered"}, {1, "no answer, or no echo could be sent"}, kUsage}},
        {"port", {{0, "the port accepted the connection"}, {1, "it did not"}, kUsage}},
        {"burn",
         {{0, "burnt (and read back, unless --no-verify)"},
          {1, "the burn failed, or the ledger could not be opened"},
          {2, "an invalid serial, an unknown model or a bad argument"},
          {3,
           "refused: the serial was burnt before (--allow-reuse burns it again), is in use "
           "on another bench or box, or the box already holds a burnt serial (--overwrite)"},
          {4, "the pool has no free serial left"},
          {5, "burnt, not recorded: the ledger could not record the burn"},
          kCtrlC}},
        {"models", {{0, "listed"}, kUsage}},
        {"probe",
         {{0, "something answered"},
          {1, "nothing answered, or descriptors ran short"},
          kUsage,
          kCtrlC}},
        {"scan",
         {{0, "the scan finished, whatever it found"},
          {1, "descriptors ran short, so boxes may be missing, or the report was not written"},
          kUsage,
          {130, "interrupted by Ctrl-C; the rows found so far are listed (未应答: not answered)"}}},
        {"recognize", {{0, "a model was recognised"}, {1, "none was"}, kUsage}},
        {"import", {{0, "listed"}, {1, "the file cannot be read or is refused"}, kUsage}},
        {"pool",
         {{0, "counted, listed, imported, released or retired"},
          {1, "the ledger cannot be opened or keeps no pool, or the serial is not held"},
          kUsage}},
        {"ledger", {{0, "listed"}, {1, "the ledger cannot be opened"}, kUsage}},
        {"read", {{0, "read"}, {1, "the box could not be reached or read"}, kUsage}},
        {"batch",
         {{0, "every recognised box was burnt, or left alone as already burnt"},
          {1, "a box failed, the ledger could not be opened, or descriptors ran short"},
          kUsage,
          {4, "the pool ran out before every box had a serial"},
          {5, "burnt, not recorded: the ledger could not record a burn"},
          {130,
           "interrupted by Ctrl-C; the boxes under way were finished (a second Ctrl-C ends them, "
           "recorded as 已中止 with their serials held)"}}},
        {"station",
         {{0, "--until-idle: the station went idle and every burn succeeded"},
          {1, "a box failed, or the ledger could not be opened or keeps no pool"},
          kUsage,
          {4, "the pool ran out; the boxes under way were finished"},
          {5, "burnt, not recorded: the ledger could not record a burn"},
          {130,
           "interrupted by Ctrl-C, SIGTERM or SIGHUP; the boxes under way were finished (a "
           "second one ends them, recorded as 已中止 with their serials held)"}}},
    };
    return table;
}

// Pads each code to five columns so the meanings line up: "0" gains four spaces and "130" gains
// two. resize would also cut a code longer than five characters.
std::string Footer(const std::vector<ExitStatus>& codes) {
    std::string text = "Exit status:";
    for (const ExitStatus& status : codes) {
        std::string code = std::to_string(status.Code);
        code.resize(5, ' ');
        text += "\n  " + code + status.Meaning;
    }
    return text;
}

// The {} is an empty filter, for which CLI11 returns every registered subcommand. Without an
// argument it would return only the ones already parsed, which is none before a parse.
std::string VerbList(const CLI::App& app) {
    std::string list;
    for (const CLI::App* verb : app.get_subcommands({})) {
        list += (list.empty() ? "" : ", ") + verb->get_name();
    }
    return list;
}

}  // namespace

std::vector<ExitStatus> ExitStatusOf(const std::string& verb) {
    const auto found = ExitTable().find(verb);
    if (found != ExitTable().end()) {
        return found->second;
    }
    return {{0, "done"}, {1, "failed"}, kUsage};
}

// One code means different things to different verbs (0 is "the serial is valid" for serial,
// "listed" for models), so the table supplies only the codes and the wording is set here. A code
// added to the table without a line below comes out with an empty meaning. The std::map keeps the
// result unique and ascending: 0 to 5, then 130.
std::vector<ExitStatus> AllExitStatuses() {
    std::map<int, std::string> merged;
    for (const auto& [verb, codes] : ExitTable()) {
        for (const ExitStatus& status : codes) {
            merged.emplace(status.Code, "");
        }
    }
    merged[0] = "success: what the verb was asked to do was done";
    merged[1] =
        "failure: a burn, a probe or a file failed (see each verb), or standard output could "
        "not be written";
    merged[2] = "a bad argument or an invalid serial";
    merged[3] =
        "burn: refused before anything was sent (a serial burnt before, in use or retired; "
        "a box already holding a burnt serial)";
    merged[4] = "burn, batch, station: the serial pool has no free serial";
    merged[5] = "burn, batch, station: burnt, not recorded (the ledger could not record the burn)";
    merged[130] = "interrupted by Ctrl-C (batch, station: or by SIGTERM or SIGHUP)";
    std::vector<ExitStatus> all;
    for (const auto& [code, meaning] : merged) {
        all.push_back({code, meaning});
    }
    return all;
}

void BuildCliApp(CLI::App& app, VerbTable& verbs) {
    app.name("quenlor-cli");
    app.description("quenlor-cli: scan, probe and burn Android set-top boxes over adb");
    app.footer("quenlor-cli help [VERB]: the same as quenlor-cli [VERB] --help");
    // At least one and at most one verb: a bare command line is a parse error, and two verbs
    // cannot run together.
    app.require_subcommand(1, 1);
    app.set_version_flag("--version", std::string("quenlor-cli ") + quenlor::kVersion);
    // Every verb's arguments on one page.
    app.set_help_all_flag("--help-all", "Print the help of every verb and exit");
    // The order of these calls is the order in which VerbList names the verbs.
    AddSerialVerbs(app, verbs);
    AddLinkVerbs(app, verbs);
    AddBurnVerbs(app, verbs);
    AddDiscoveryVerbs(app, verbs);
    AddConsoleVerbs(app, verbs);
    AddLedgerVerbs(app, verbs);
    AddBatchVerbs(app, verbs);
    AddReadVerbs(app, verbs);
    AddStationVerbs(app, verbs);
    // Visits direct children only, so a subcommand nested under a verb gets no footer from this
    // loop.
    for (CLI::App* verb : app.get_subcommands({})) {
        verb->footer(Footer(ExitStatusOf(verb->get_name())));
    }
}

// Looks at the first argument alone. An empty result means only that this word is known; whatever
// follows it is left to the parser.
std::string UnknownVerbText(const CLI::App& app, int argc, const char* const* argv) {
    if (argc < 2) {
        return "quenlor-cli: a verb is required; the verbs: " + VerbList(app) + "\n";
    }
    const std::string first = argv[1];
    if (first.starts_with("-")) {
        // Cuts a value off before the lookup: "--colour=red" is looked up as "--colour". With no
        // '=' find gives npos and substr keeps the whole word.
        const std::string name = first.substr(0, first.find('='));
        if (app.get_option_no_throw(name) != nullptr || name == "-h" || name == "--help") {
            return {};
        }
        return "quenlor-cli: unknown option: " + EscapeForTerminal(name) +
               "; the verbs: " + VerbList(app) + " (quenlor-cli --help)\n";
    }
    for (const CLI::App* verb : app.get_subcommands({})) {
        // check_name matches a verb's aliases as well as its name, as the parser does, so a word
        // the parser would take is not reported as unknown.
        if (verb->check_name(first)) {
            return {};
        }
    }
    return "quenlor-cli: unknown verb: " + EscapeForTerminal(first) +
           "; the verbs: " + VerbList(app) + " (quenlor-cli --help)\n";
}

// "quenlor-cli help pool import" becomes "quenlor-cli pool import --help": the flag goes last so
// that it reaches the innermost subcommand. A lone "help" becomes "--help" for the whole tool, and
// "help" in any later position is left as it is.
std::vector<std::string> HelpWordsAsOption(int argc, const char* const* argv) {
    std::vector<std::string> words(argv, argv + argc);
    if (words.size() >= 2 && words[1] == "help") {
        words.erase(words.begin() + 1);
        words.push_back("--help");
    }
    return words;
}

// Starts at 1 to skip the program name and matches whole words, so "burn --version" counts and
// "--version=1" does not.
bool AsksForVersion(const std::vector<std::string>& words) {
    for (std::size_t i = 1; i < words.size() && words[i] != "--"; ++i) {
        if (words[i] == "--version") {
            return true;
        }
    }
    return false;
}

}  // namespace quenlor::cli
