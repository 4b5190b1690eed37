#include "burn/failure_words.h"

#include <array>

#include "burn/read_back.h"

namespace quenlor {
namespace {

enum class Sign {
    Stopped,       // the caller ended the adb call in flight
    AdbMissing,    // the adb client or its server could not be started
    Unauthorized,  // the box wants this host's key accepted on its screen
    NoAnswer,      // a time limit ran out, ours or adb's
    NoRights,      // the box's shell may not write there
    LinkLost,      // adb lost the box, or never had it
    MissingOnBox,  // a program, file or partition the recipe names is not on the box
};

struct Clue {
    std::string_view Text;  // lower case; looked for anywhere in the detail
    Sign Means;
};

// adb's words are those of its client and server (BoxLineSender, AdbConnect and
// AdbClientError keep them); the box's are those of mksh, toybox and busybox (BoxRefusal). The
// first clue found decides, so adb's words about the link go before the shell's.
constexpr std::array<Clue, 26> kClues = {{
    {"已中止", Sign::Stopped},
    {"adb 未能启动", Sign::AdbMissing},
    {"cannot connect to daemon", Sign::AdbMissing},
    {"unauthorized", Sign::Unauthorized},
    {"still authorizing", Sign::Unauthorized},
    {"failed to authenticate", Sign::Unauthorized},
    {"adb 无响应", Sign::NoAnswer},
    {"timed out", Sign::NoAnswer},
    {"timeout", Sign::NoAnswer},
    {"offline", Sign::LinkLost},
    {"error: closed", Sign::LinkLost},
    {"connection reset", Sign::LinkLost},
    {"protocol fault", Sign::LinkLost},
    {"no devices", Sign::LinkLost},
    {"no emulators", Sign::LinkLost},
    {"still connecting", Sign::LinkLost},
    {"error: device '", Sign::LinkLost},  // "error: device 'ADDRESS:PORT' not found"
    {"connection refused", Sign::LinkLost},
    {"failed to connect", Sign::LinkLost},
    {"unable to connect", Sign::LinkLost},
    {"permission denied", Sign::NoRights},
    {"read-only file system", Sign::NoRights},
    {": not found", Sign::MissingOnBox},
    {"inaccessible or not found", Sign::MissingOnBox},
    {"command not found", Sign::MissingOnBox},
    {"no such file or directory", Sign::MissingOnBox},
}};

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

const Clue* FirstClue(std::string_view detail) {
    const std::string lower = AsciiLower(detail);
    for (const Clue& clue : kClues) {
        if (lower.find(clue.Text) != std::string::npos) {
            return &clue;
        }
    }
    return nullptr;
}

// The link's words depend on the step: a box never reached is not found, one that was reached
// and then lost is gone.
const char* SignWords(Sign sign, bool connecting) {
    switch (sign) {
        case Sign::Stopped:
            return kWordsStopped;
        case Sign::AdbMissing:
            return kWordsAdbNotStarted;
        case Sign::Unauthorized:
            return kWordsUnauthorized;
        case Sign::NoAnswer:
            return kWordsNoAnswer;
        case Sign::NoRights:
            return kWordsNoWriteRights;
        case Sign::LinkLost:
            return connecting ? kWordsNoBox : kWordsBoxGone;
        case Sign::MissingOnBox:
            return kWordsMissingOnBox;
    }
    return kWordsFailed;
}

std::string Side(const char* label, std::string_view value) {
    return value.empty() ? std::string(label) + "为空"
                         : std::string(label) + " " + std::string(value);
}

// "校验不符: 应为 X, 读回 Y" from the read-back's finding; the bare words when it is not one.
std::string MismatchWords(std::string_view detail) {
    const std::string_view expectedMark = kMismatchExpected;
    const std::string_view readMark = kMismatchRead;
    const std::size_t expected = detail.find(expectedMark);
    if (detail.rfind(kMismatchPrefix, 0) != 0 || expected == std::string_view::npos ||
        !detail.ends_with('"')) {
        return kWordsMismatch;
    }
    const std::size_t from = expected + expectedMark.size();
    const std::size_t read = detail.find(readMark, from);
    if (read == std::string_view::npos) {
        return kWordsMismatch;
    }
    const std::size_t readFrom = read + readMark.size();
    if (readFrom >= detail.size()) {
        return kWordsMismatch;
    }
    const std::string_view readValue = detail.substr(readFrom, detail.size() - 1 - readFrom);
    return std::string(kWordsMismatch) + ": " + Side("应为", detail.substr(from, read - from)) +
           ", " + Side("读回", readValue);
}

// A box whose shell may not read its own partitions or keys (not root) may not write them
// either, and nothing was written yet: the guide's words for it. A tool or file missing, or
// the link lost, say so; only the read-back after the writes "could not read back".
std::string ReadFailedWords(std::string_view detail) {
    if (!detail.starts_with(kReadBeforeWritePrefix)) {
        return kWordsReadFailed;
    }
    if (detail.find(kMsgNoReadFile) != std::string_view::npos) {
        return kWordsNoReadPath;
    }
    const Clue* clue = FirstClue(detail);
    if (clue != nullptr && clue->Means != Sign::NoRights) {
        return SignWords(clue->Means, false);
    }
    return kWordsNoWriteRights;
}

}  // namespace

FailureWords OperatorWords(BurnOutcome outcome, std::string_view detail) {
    FailureWords words;
    words.Raw = std::string(detail);
    switch (outcome) {
        case BurnOutcome::Burned:
            return words;
        case BurnOutcome::NoRecipe:
            words.Words = kWordsNoRecipe;
            return words;
        case BurnOutcome::AdbNotStarted:
            // The client itself could not be started: it is not there (a server that will not
            // start is a clue in adb's own words, below).
            words.Words = kWordsAdbMissing;
            return words;
        case BurnOutcome::RightsRefused:
            words.Words = kWordsNoWriteRights;
            return words;
        case BurnOutcome::Mismatch:
            words.Words = MismatchWords(detail);
            return words;
        case BurnOutcome::Stopped:
            words.Words = kWordsStopped;
            return words;
        case BurnOutcome::ReadFailed:
            words.Words = ReadFailedWords(detail);
            return words;
        case BurnOutcome::ModelChanged:
            words.Words = kWordsModelChanged;
            return words;
        case BurnOutcome::NotConnected:
        case BurnOutcome::TransportFailed:
        case BurnOutcome::BoxRefused:
            break;
    }
    const bool connecting = outcome == BurnOutcome::NotConnected;
    if (const Clue* clue = FirstClue(detail)) {
        words.Words = SignWords(clue->Means, connecting);
    } else {
        words.Words = connecting ? kWordsNoBox : kWordsFailed;
    }
    return words;
}

}  // namespace quenlor
