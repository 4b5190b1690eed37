// Build-time writer of the package's manual pages and bash completion (never installed):
//   quenlor-write-docs FOLDER
// writes FOLDER/quenlor.1, quenlor-cli.1, quenlor-boxsim.1 and FOLDER/quenlor-cli (the
// completion), from the programs' own option tables and help texts.
#include <cstdio>
#include <fstream>
#include <string>

#include "cli/cli_app.h"
#include "cli_pages.h"
#include "program_pages.h"
#include "quenlor_version.h"

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "quenlor-write-docs: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: quenlor-write-docs FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    CLI::App app;
    quenlor::cli::VerbTable verbs;
    quenlor::cli::BuildCliApp(app, verbs);
    using namespace quenlor::docs;
    const bool written =
        WriteFile(folder + "/quenlor-cli.1", CliManPage(app, quenlor::kVersion)) &&
        WriteFile(folder + "/quenlor.1", WindowManPage(quenlor::kVersion)) &&
        WriteFile(folder + "/quenlor-boxsim.1", BoxsimManPage(quenlor::kVersion)) &&
        WriteFile(folder + "/quenlor-cli", CliCompletion(app));
    return written ? 0 : 1;
}
