#include "burn/failure_words.h"

#include "burn/write_command.h"

namespace quenlor {
namespace {

std::string Side(const char* label, const std::string& value) {
    return value.empty() ? std::string(label) + "为空" : std::string(label) + " " + value;
}

}  // namespace

std::string OperatorWords(const BurnFailure& failure) {
    switch (failure.Cause) {
        case FailureCause::None:
            return {};
        case FailureCause::NoRecipe:
            return kWordsNoRecipe;
        case FailureCause::AdbMissing:
            return kMsgAdbNotFound;
        case FailureCause::AdbNotStarted:
            return kWordsAdbNotStarted;
        case FailureCause::NoBox:
            return kWordsNoBox;
        case FailureCause::BoxGone:
            return kWordsBoxGone;
        case FailureCause::Unauthorized:
            return kWordsUnauthorized;
        case FailureCause::NoAnswer:
            return kWordsNoAnswer;
        case FailureCause::NoRights:
            return kWordsNoWriteRights;
        case FailureCause::MissingOnBox:
            return kWordsMissingOnBox;
        case FailureCause::Mismatch:
            return std::string(kWordsMismatch) + ": " + Side("应为", failure.Expected) + ", " +
                   Side("读回", failure.Read);
        case FailureCause::ReadFailed:
            return kWordsReadFailed;
        case FailureCause::NoReadPath:
            return kWordsNoReadPath;
        case FailureCause::ModelChanged:
            return kWordsModelChanged;
        case FailureCause::Stopped:
            return kWordsStopped;
        case FailureCause::Other:
            break;
    }
    return kWordsFailed;
}

}  // namespace quenlor
