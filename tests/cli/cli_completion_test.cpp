// The bash completion offers only what the parser takes: every verb's options and every value
// it offers, completed by bash from the generated script, are put through the program's own
// command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "cli_process.h"
#include "temp_folder.h"

namespace quenlor::test {
namespace {

using Words = std::vector<std::string>;

// Each query in `queries` is two lines: the words after quenlor-cli before the one being
// completed (tab-separated), then that one; each line of the answer is what bash offers for
// it, blank-separated.
constexpr const char* kDriver = R"(source "$1"
while IFS=$'\t' read -r -a words && IFS= read -r cur; do
    COMP_WORDS=(quenlor-cli "${words[@]}" "$cur")
    COMP_CWORD=$((${#words[@]} + 1))
    COMPREPLY=()
    _quenlor_cli
    echo "${COMPREPLY[*]}"
done < "$2"
)";

struct Path {
    Words Names;  // "pool", "held"
    const CLI::App* App;
};

std::vector<Path> Paths(const CLI::App& app) {
    std::vector<Path> paths;
    for (const CLI::App* verb : app.get_subcommands({})) {
        paths.push_back({{verb->get_name()}, verb});
        for (const CLI::App* sub : verb->get_subcommands({})) {
            paths.push_back({{verb->get_name(), sub->get_name()}, sub});
        }
    }
    return paths;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) {
        if (!part.empty()) {
            parts.push_back(part);
        }
    }
    return parts;
}

class Completion : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(RunProgram(QUENLOR_BIN_DIR "/quenlor-write-docs", {folder_.Path().string()},
                             folder_.Path().string(), std::nullopt)
                      .ExitCode,
                  0);
        cli::BuildCliApp(app_, verbs_);
    }

    // What bash offers for each query (the words after quenlor-cli, the last being completed).
    std::vector<std::vector<std::string>> Complete(const std::vector<Words>& queries) const {
        const std::string list = (folder_.Path() / "queries").string();
        std::ofstream out(list);
        for (const Words& words : queries) {
            for (std::size_t i = 0; i + 1 < words.size(); ++i) {
                out << (i > 0 ? "\t" : "") << words[i];
            }
            out << "\n" << words.back() << "\n";
        }
        out.close();
        const CliResult r = RunProgram(
            "/bin/bash", {"-c", kDriver, "driver", (folder_.Path() / "quenlor-cli").string(), list},
            folder_.Path().string(), std::nullopt);
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        std::vector<std::vector<std::string>> answers;
        std::stringstream lines(r.Out);
        for (std::string line; std::getline(lines, line);) {
            answers.push_back(Split(line, ' '));
        }
        EXPECT_EQ(answers.size(), queries.size()) << r.Out;
        answers.resize(queries.size());
        return answers;
    }

    // Whether the program's parser takes `words` as far as options and their values go (a
    // missing required argument is no matter here).
    static std::string Refusal(const Words& words) {
        CLI::App app;
        cli::VerbTable verbs;
        cli::BuildCliApp(app, verbs);
        std::vector<std::string> reversed(words.rbegin(), words.rend());
        try {
            app.parse(reversed);
        } catch (const CLI::ValidationError& e) {
            return e.what();
        } catch (const CLI::ExtrasError& e) {
            return e.what();
        } catch (const CLI::ParseError&) {
        }
        return {};
    }

    TempFolder folder_;
    CLI::App app_;
    cli::VerbTable verbs_;
};

TEST_F(Completion, EveryOptionAndValueOfferedIsTakenByTheParser) {
    const std::vector<Path> paths = Paths(app_);
    std::vector<Words> queries;
    for (const Path& path : paths) {
        Words words = path.Names;
        words.push_back("");
        queries.push_back(words);
    }
    const auto offered = Complete(queries);
    std::vector<Words> valueQueries;
    std::vector<Words> valueHeads;
    for (std::size_t p = 0; p < paths.size(); ++p) {
        SCOPED_TRACE(queries[p].front());
        EXPECT_FALSE(offered[p].empty());
        for (const std::string& word : offered[p]) {
            if (!word.starts_with("--") && std::filesystem::exists(folder_.Path() / word)) {
                // A file, for the verb's FILE.
                EXPECT_NE(paths[p].App->get_option_no_throw("FILE"), nullptr) << word;
                continue;
            }
            if (!word.starts_with("--")) {
                // A verb under this one.
                const auto subs = paths[p].App->get_subcommands({});
                EXPECT_TRUE(std::any_of(subs.begin(), subs.end(), [&](const CLI::App* sub) {
                    return sub->get_name() == word;
                })) << word;
                continue;
            }
            // Found here or, with fallthrough, in the verb above: an option this line takes.
            const CLI::App* at = paths[p].App;
            const CLI::Option* option = at->get_option_no_throw(word);
            while (option == nullptr && at->get_fallthrough() && at->get_parent() != nullptr) {
                at = at->get_parent();
                option = at->get_option_no_throw(word);
            }
            ASSERT_NE(option, nullptr) << word;
            if (option->get_type_size() != 0 && word != "--help" && word != "--help-all") {
                Words head = paths[p].Names;
                head.push_back(word);
                Words query = head;
                query.push_back("");
                valueQueries.push_back(query);
                valueHeads.push_back(head);
                // The same as one word: --format=
                valueQueries.push_back(Words(paths[p].Names));
                valueQueries.back().push_back(word + "=");
                valueHeads.push_back(head);
            }
        }
    }
    const auto values = Complete(valueQueries);
    int checked = 0;
    for (std::size_t v = 0; v < valueQueries.size(); ++v) {
        const std::string option = valueHeads[v].back();
        for (std::string value : values[v]) {
            if (value.starts_with(option + "=")) {
                value = value.substr(option.size() + 1);
            }
            Words line = valueHeads[v];
            line.push_back(value);
            EXPECT_EQ(Refusal(line), "") << line[0] << " " << option << " " << value;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

TEST_F(Completion, EachPathOffersItsOwnWordsAndValues) {
    const struct {
        Words Query;
        std::string Offered;  // every word, in order
    } cases[] = {
        {{"read", "--format", ""}, "json text"},
        {{"station", "--format", ""}, "json table"},
        {{"ledger", "--format="}, "--format=csv --format=json --format=table --format=xlsx"},
        {{"settings", "set", ""}, "--help --help-all"},
        {{"pool", "release", "--for"}, ""},
        {{"pool", "held", "--re"}, ""},
        {{"help", "ba"}, "batch"},
    };
    std::vector<Words> queries;
    for (const auto& c : cases) {
        queries.push_back(c.Query);
    }
    const auto offered = Complete(queries);
    for (std::size_t i = 0; i < queries.size(); ++i) {
        std::string joined;
        for (std::string word : offered[i]) {
            joined += (joined.empty() ? "" : " ") + word;
        }
        std::vector<std::string> sorted = offered[i];
        std::sort(sorted.begin(), sorted.end());
        std::string inOrder;
        for (const std::string& word : sorted) {
            inOrder += (inOrder.empty() ? "" : " ") + word;
        }
        EXPECT_EQ(inOrder, cases[i].Offered) << queries[i].front() << " " << queries[i].back();
    }
}

}  // namespace
}  // namespace quenlor::test
