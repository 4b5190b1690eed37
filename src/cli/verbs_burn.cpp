// burn: the write button from the command line; models: the model table.
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "burn/model_recognition.h"
#include "burn/model_table.h"
#include "burn/read_back.h"
#include "burn/recipes.h"
#include "burn/write_command.h"
#include "cli/burn_ledger.h"
#include "cli/cli_verbs.h"
#include "cli/interrupt.h"
#include "discovery/device_probe.h"
#include "link/command_runner.h"
#include "link/ipv4_text.h"
#include "link/probes.h"
#include "text/terminal_text.h"

namespace quenlor::cli {
namespace {

struct BurnArgs {
    std::string Ip;
    std::string ModelName;
    int ModelIndex = -1;
    std::string Serial;
    bool Reboot = false;
    bool DryRun = false;
    bool NoVerify = false;
    BurnLedgerArgs Ledger;
};

// Four decimal numbers 0-255 and nothing else, written back as "%d.%d.%d.%d" as the window's
// address control gives them. The text goes into adb's argument text, so anything looser
// (blanks, quotes, a port) is refused rather than passed on.
std::optional<std::string> CanonicalAddress(const std::string& text) {
    const std::optional<std::uint32_t> address = ParseIpv4(text, Ipv4Form::Typed);
    if (!address) {
        return std::nullopt;
    }
    return FormatIpv4(*address);
}

// Prints the lines instead of running them; every probe answers, adb answers as for a box it
// reached and every read-back line gets a healthy box's answer, so a dry run walks the very
// path of a burn that reaches its box.
class DryRunner final : public CommandRunner {
  public:
    explicit DryRunner(std::vector<std::pair<std::string, std::string>> readBack)
        : readBack_(std::move(readBack)) {}

    using CommandRunner::Run;
    // A dry run starts nothing, so no option has anything to act on.
    CommandResult Run(const std::string& commandLine, const RunOptions&) override {
        std::puts(commandLine.c_str());
        if (next_ < readBack_.size() && readBack_[next_].first == commandLine) {
            return {readBack_[next_++].second, true};
        }
        CommandResult result;
        result.Started = true;
        if (commandLine.rfind("adb connect ", 0) == 0) {
            result.Output = "connected to " + commandLine.substr(12) + "\n";
        } else if (commandLine == "adb get-state") {
            result.Output = "device\n";
        }
        return result;
    }

  private:
    std::vector<std::pair<std::string, std::string>> readBack_;
    std::size_t next_ = 0;
};

class DryProber final : public Prober {
  public:
    bool ProbeTcpPort(const std::string&, int, int) override { return true; }
    bool PingHost(const std::string&, int) override { return true; }
};

// What the chosen box answers before the first write: its model's properties, and a box that
// holds nothing yet; then, when asked for, the read-back of a healthy box.
std::vector<std::pair<std::string, std::string>> DryAnswers(const WriteRequest& request) {
    std::vector<std::pair<std::string, std::string>> answers;
    const std::optional<RecipePlan> plan =
        PlanRecipe(RecipeForModel(request.ModelIndex), request.Address, request.SerialText);
    if (!plan) {
        return answers;
    }
    const std::string endpoint = request.Address + ":" + std::to_string(plan->Port);
    const ReportedTexts texts = TextsOfModel(request.ModelIndex);
    const std::string_view values[] = {texts.Equipment, texts.BuildId, texts.Model};
    for (std::size_t i = 0; i < std::size(values); ++i) {
        answers.emplace_back(PropertyLine(endpoint, kIdentityProperties[i]),
                             std::string(values[i]) + "\r\n");
    }
    const std::vector<ReadBackItem> items =
        PlanReadBack(RecipeForModel(request.ModelIndex), request.SerialText);
    for (const bool blank : {true, false}) {
        if (blank || request.Verify) {
            const auto exchange = HealthyReadBack(items, blank);
            answers.insert(answers.end(), exchange.begin(), exchange.end());
        }
    }
    return answers;
}

WriteResult RunDry(const WriteRequest& request) {
    DryRunner runner(DryAnswers(request));
    DryProber prober;
    const WriteDependencies deps{
        runner, prober, [](const std::string&, const std::string&) {},
        [&runner, &request] { RestartBox(runner, BurnEndpoint(request)); }};
    return RunWriteCommand(request, deps);
}

int ExitCode(WriteOutcome outcome) {
    switch (outcome) {
        case WriteOutcome::Succeeded:
            return kExitOk;
        case WriteOutcome::InvalidSerial:
            return kExitUsage;
        case WriteOutcome::Failed:
            break;
    }
    return kExitFailed;
}

int RunBurn(const BurnArgs& args, bool modelByName) {
    const std::optional<std::string> address = CanonicalAddress(args.Ip);
    if (!address) {
        std::fprintf(stderr, "quenlor-cli: --ip: not a dotted IPv4 address: %s\n", args.Ip.c_str());
        return kExitUsage;
    }
    WriteRequest request;
    request.SerialText = args.Serial;
    request.Address = *address;
    request.ModelIndex = args.ModelIndex;
    request.RebootAfterWrite = args.Reboot;
    request.Verify = !args.NoVerify;
    if (modelByName) {
        request.ModelIndex = FindModel(args.ModelName);
        if (request.ModelIndex < 0) {
            std::fprintf(stderr,
                         "quenlor-cli: --model: unknown model %s (see: quenlor-cli models)\n",
                         args.ModelName.c_str());
            return kExitUsage;
        }
    }
    if (args.DryRun) {
        if (request.SerialText == kNextSerial) {
            std::fputs("quenlor-cli: burn: a dry run takes no serial from the pool\n", stderr);
            return kExitUsage;
        }
        const WriteResult dry = RunDry(request);
        if (dry.Outcome == WriteOutcome::InvalidSerial) {
            std::puts(dry.Message.c_str());
        }
        return ExitCode(dry.Outcome);
    }

    BurnLedger ledger(args.Ledger);
    if (const std::optional<int> stop = ledger.Prepare(request)) {
        return *stop;
    }
    // The window never shows the port probe's diagnostic lines; here they would only stand
    // between the operator and the one message that matters.
    SetDiagnosticSink({});
    // The window does not wait for its restart thread; a command-line tool that exited at once
    // would kill it, so this one waits.
    std::thread restart;
    const InterruptScope ctrlC;
    const WriteDependencies deps{
        SystemRunner(), SystemProbes(),
        [](const std::string&, const std::string&) {},  // the tool keeps no settings
        [&restart, endpoint = BurnEndpoint(request)] {
            restart = std::thread([endpoint] { RestartBox(SystemRunner(), endpoint); });
        }};
    const WriteResult result = RunWriteCommand(request, deps);
    const bool recorded = ledger.Finish(request, result);
    if (const std::optional<int> refused = ledger.Refused(result.BoxId)) {
        return *refused;
    }
    std::puts(result.Message.c_str());
    // A read-back that stands is part of the result; a mismatch or adb's error is a failure's
    // cause and goes where errors go.
    if (result.Check == Verification::Verified || result.Check == Verification::Unverifiable) {
        std::puts(PlainVerdictLine(result.Check, result.Detail, result.Unverified).c_str());
    } else if (!result.Detail.empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", EscapeForTerminal(result.Detail).c_str());
    }
    std::fflush(stdout);
    if (restart.joinable()) {
        restart.join();
    }
    if (Interrupted()) {
        return kExitInterrupted;
    }
    // The box may hold the serial whatever the outcome: a burn without its record is the one
    // result a script must not take for either.
    return recorded ? ExitCode(result.Outcome) : kExitNotRecorded;
}

int PrintModels() {
    for (int index = 0; index < kModelCount; ++index) {
        const ModelEntry& model = ModelTable[static_cast<std::size_t>(index)];
        std::printf("%d\t%.*s\t%d\t%d\n", index, static_cast<int>(model.Name.size()),
                    model.Name.data(), model.RecipeId, RecipePort(model.RecipeId));
    }
    return kExitOk;
}

}  // namespace

void AddBurnVerbs(CLI::App& app, VerbTable& verbs) {
    // Owned here for the life of the process: the parser writes into it, the verb reads it.
    static BurnArgs args;
    CLI::App* burn = app.add_subcommand(
        "burn", "Burn a serial and the MAC taken from it into one box with its model's recipe");
    burn->add_option("--ip", args.Ip, "The box's dotted IPv4 address")->required();
    CLI::Option* byName = burn->add_option("--model", args.ModelName, "Model name (see: models)");
    CLI::Option* byIndex = burn->add_option(
        "--model-index", args.ModelIndex, "Model index; outside the table (e.g. -1) selects none");
    byName->excludes(byIndex);
    burn->add_option("--serial", args.Serial,
                     "32 hexadecimal digits, or next: the ledger pool's next free serial")
        ->required();
    burn->add_flag("--reboot", args.Reboot, "Restart the box after a successful burn");
    burn->add_flag("--dry-run", args.DryRun, "Print the command lines instead of running them");
    burn->add_flag("--no-verify", args.NoVerify,
                   "Do not read back what was written before calling the burn done");
    AddBurnLedgerOptions(burn, args.Ledger);
    verbs.Add(burn, [byName, byIndex] {
        if (byName->count() == 0 && byIndex->count() == 0) {
            std::fputs("quenlor-cli: burn: --model or --model-index is required\n", stderr);
            return kExitUsage;
        }
        return RunBurn(args, byName->count() != 0);
    });

    CLI::App* models =
        app.add_subcommand("models", "List the models: index, name, recipe, port (tab-separated)");
    verbs.Add(models, [] { return PrintModels(); });
}

}  // namespace quenlor::cli
