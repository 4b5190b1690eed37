// One burn with and without its read-back on a simulated box, beside the bare adb calls each
// makes (the same command lines run one after the other, nothing judged): the read-back
// should cost what its own adb calls cost and nothing more.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench_timing.h"
#include "burn/box_identity.h"
#include "burn/burn_serial.h"
#include "burn/recipes.h"
#include "link/command_runner.h"
#include "link/probes.h"
#include "recording_runner.h"
#include "simulated_boxes.h"
#include "test_adb_server.h"

namespace quenlor::bench {
namespace {

constexpr const char* kSerial = "0123456789ABCDEF0123456789abcdef";
constexpr int kRounds = 9;

struct Figures {
    double Burn = 0;
    double Bare = 0;
    std::size_t Lines = 0;
};

// The median of kRounds burns, and of kRounds runs of the lines the first burn sent.
Figures Measure(int recipe, const std::string& address, bool verify) {
    BurnOptions options;
    options.Verify = verify;
    test::RecordingRunner recorder;
    const BurnResult warm = BurnSerial(recipe, address, kSerial, recorder, SystemProbes(), options);
    if (warm.Outcome != BurnOutcome::Burned) {
        std::printf("recipe %d: the warm-up burn failed: %s\n", recipe, warm.Detail.c_str());
    }
    std::vector<double> burns;
    std::vector<double> bares;
    for (int round = 0; round < kRounds; ++round) {
        burns.push_back(Seconds([&] {
            const BurnResult result =
                BurnSerial(recipe, address, kSerial, SystemRunner(), SystemProbes(), options);
            if (result.Outcome != BurnOutcome::Burned) {
                std::printf("recipe %d: the burn failed: %s\n", recipe, result.Detail.c_str());
            }
        }));
        bares.push_back(Seconds([&] {
            for (const auto& [line, lineOptions] : recorder.Calls()) {
                SystemRunner().Run(line, lineOptions);
            }
        }));
    }
    return {Median(burns), Median(bares), recorder.Calls().size()};
}

struct BeforeFigures {
    double Model = 0;
    double BoxId = 0;
    double Identity = 0;
};

// The median of kRounds runs of what a burn now sends before its first write, on a box the
// burns above left connected: the model's three properties, the box id's one line, and the
// read of what it holds.
BeforeFigures BeforeTheFirstWrite(int recipe, const std::string& address) {
    const std::string endpoint = address + ":" + std::to_string(RecipePort(recipe));
    const SendLine send = BoxLineSender(SystemRunner(), endpoint);
    std::vector<double> models;
    std::vector<double> boxIds;
    std::vector<double> identities;
    for (int round = 0; round < kRounds; ++round) {
        models.push_back(Seconds([&] { ReadBoxModel(endpoint, send); }));
        boxIds.push_back(Seconds([&] { ReadBoxId(endpoint, send); }));
        identities.push_back(Seconds([&] { ReadIdentity(recipe, send); }));
    }
    return {Median(models), Median(boxIds), Median(identities)};
}

}  // namespace
}  // namespace quenlor::bench

int main() {
    using namespace quenlor;
    SetDiagnosticSink({});  // the port probe's lines would only break up the table
    test::TestAdbServer adb;
    if (!adb.Started()) {
        std::puts("skipped: the adb server did not start");
        return 1;
    }
    struct Family {
        const char* Name;
        int Recipe;
        const char* Address;
    };
    const Family families[] = {
        {"partitions (recipe 4)", 4, "127.0.81.4"},
        {"unifykeys (recipe 2)", 2, "127.0.81.2"},
        {"aml_keys (recipe 10)", 10, "127.0.81.10"},
    };
    std::vector<test::BoxSpec> specs;
    for (const Family& family : families) {
        test::BoxSpec box;
        box.Address = family.Address;
        box.Ports = {RecipePort(family.Recipe)};
        specs.push_back(box);
    }
    test::SimulatedBoxes boxes(specs);
    if (!boxes.Ready()) {
        std::printf("skipped: %s\n", boxes.Error().c_str());
        return 1;
    }
    std::printf("median of %d rounds, seconds\n", bench::kRounds);
    std::puts(
        "| family | burn, no read-back | its bare adb calls | burn with read-back | its bare "
        "adb calls | read-back cost | its own adb calls |");
    std::puts("|---|---|---|---|---|---|---|");
    for (const Family& family : families) {
        const bench::Figures off = bench::Measure(family.Recipe, family.Address, false);
        const bench::Figures on = bench::Measure(family.Recipe, family.Address, true);
        std::printf("| %s | %.3f (%zu calls) | %.3f | %.3f (%zu calls) | %.3f | %.3f | %.3f |\n",
                    family.Name, off.Burn, off.Lines, off.Bare, on.Burn, on.Lines, on.Bare,
                    on.Burn - off.Burn, on.Bare - off.Bare);
    }
    std::puts("\n| family | model read again (3 getprop) | box id (1 line) | what the box holds |");
    std::puts("|---|---|---|---|");
    for (const Family& family : families) {
        const bench::BeforeFigures before =
            bench::BeforeTheFirstWrite(family.Recipe, family.Address);
        std::printf("| %s | %.3f | %.3f | %.3f |\n", family.Name, before.Model, before.BoxId,
                    before.Identity);
    }
    return 0;
}
