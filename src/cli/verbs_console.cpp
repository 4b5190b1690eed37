#include <cstdio>
#include <memory>
#include <string>

#include "burn/model_recognition.h"
#include "burn/model_table.h"
#include "cli/cli_verbs.h"
#include "settings/serial_list_reader.h"
#include "text/terminal_text.h"

namespace quenlor::cli {

namespace {

int RunRecognize(const std::string& equipment, const std::string& buildId,
                 const std::string& model) {
    const int index = RecognizeModel(equipment, buildId, model);
    if (index < 0 || index >= kModelCount) {
        std::printf("index: %d\nmodel: unrecognised\n", kModelNotRecognised);
        return kExitFailed;
    }
    const std::string name(ModelTable[static_cast<std::size_t>(index)].Name);
    std::printf("index: %d\nmodel: %s\n", index, name.c_str());
    return kExitOk;
}

int RunImport(const std::string& path) {
    const SerialListRead read = ReadSerialList(path);
    int number = 0;
    for (const std::string& line : read.Lines) {
        std::printf("%d\t%s\n", ++number, EscapeForTerminal(line).c_str());
    }
    if (!read.Error.empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "quenlor-cli: %s\n", read.Error.c_str());
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace

void AddConsoleVerbs(CLI::App& app, VerbTable& verbs) {
    struct Reported {
        std::string Equipment, BuildId, Model;
    };
    auto reported = std::make_shared<Reported>();
    CLI::App* recognize = app.add_subcommand(
        "recognize", "Name the model that a box's equipment, build ID and model texts point to");
    recognize->add_option("EQUIPMENT", reported->Equipment, "ro.build.equipment")->required();
    recognize->add_option("BUILDID", reported->BuildId, "ro.build.id")->required();
    recognize->add_option("MODEL", reported->Model, "ro.product.model")->required();
    verbs.Add(recognize, [reported] {
        return RunRecognize(reported->Equipment, reported->BuildId, reported->Model);
    });

    auto path = std::make_shared<std::string>();
    CLI::App* import =
        app.add_subcommand("import", "List the serials of a text file, one per line, numbered");
    import->add_option("FILE", *path, "serial list file")->required();
    verbs.Add(import, [path] { return RunImport(*path); });
}

}  // namespace quenlor::cli
