#pragma once
// What a box's shell line writes, as far as the recipes' simple forms go: a pipeline of
// stages, each a list of words, the last one optionally redirected into a file. Pure; used to
// learn from a recipe's own lines what to read back.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenlor {

struct BoxStage {
    std::vector<std::string> Words;  // after the shell's quote removal
};

struct BoxPipeline {
    std::vector<BoxStage> Stages;
    std::string RedirectTo;  // the file after ">", or empty
};

// Splits a shell line into its pipeline: blanks separate words, '...' and "..." group, a
// backslash takes the next character literally; unquoted "|" and ">" are operators. nullopt
// for anything beyond that (";", "&&", "<", a second redirection), which no read-back needs.
std::optional<BoxPipeline> ParseBoxPipeline(std::string_view command);

// The bytes an "echo [-n] [-e] WORDS..." stage prints, as the box's mksh does; nullopt when
// the stage is not an echo.
std::optional<std::string> EchoOutput(const BoxStage& stage);

// A shell number as a dd operand gives it: decimal, or "$((EXPR))" with EXPR a decimal,
// 0x-hexadecimal or 0-octal literal.
std::optional<unsigned long long> ShellNumber(std::string_view text);

}  // namespace quenlor
