// Build-time writer of the package's manual pages and bash completion (never installed):
//   quenlor-write-docs FOLDER [EPOCH]
// writes FOLDER/quenlor.1, quenlor-cli.1, quenlor-boxsim.1 and FOLDER/quenlor-cli (the
// completion), from the programs' own option tables and help texts. The pages' date is
// SOURCE_DATE_EPOCH's, else EPOCH's (the changelog's), so that a rebuild gives the same bytes.
#include <cstdio>
#include <cstdlib>
#include <ctime>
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

// YYYY-MM-DD of seconds since 1970 in UTC; empty for a text that is no such number.
std::string PageDate(const char* epoch) {
    char* end = nullptr;
    const long long seconds = epoch != nullptr ? std::strtoll(epoch, &end, 10) : -1;
    if (epoch == nullptr || end == epoch || *end != '\0' || seconds < 0) {
        return {};
    }
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm utc{};
    char text[16] = {};
    if (gmtime_r(&when, &utc) == nullptr ||
        std::strftime(text, sizeof text, "%Y-%m-%d", &utc) == 0) {
        return {};
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fputs("usage: quenlor-write-docs FOLDER [EPOCH]\n", stderr);
        return 2;
    }
    std::string date = PageDate(std::getenv("SOURCE_DATE_EPOCH"));
    if (date.empty() && argc == 3) {
        date = PageDate(argv[2]);
    }
    const std::string folder = argv[1];
    CLI::App app;
    quenlor::cli::VerbTable verbs;
    quenlor::cli::BuildCliApp(app, verbs);
    using namespace quenlor::docs;
    const bool written =
        WriteFile(folder + "/quenlor-cli.1", CliManPage(app, quenlor::kVersion, date)) &&
        WriteFile(folder + "/quenlor.1", WindowManPage(quenlor::kVersion, date)) &&
        WriteFile(folder + "/quenlor-boxsim.1", BoxsimManPage(quenlor::kVersion, date)) &&
        WriteFile(folder + "/quenlor-cli", CliCompletion(app));
    return written ? 0 : 1;
}
