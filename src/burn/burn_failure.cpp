#include "burn/burn_failure.h"

namespace quenlor {

FailureCause CauseOf(AdbFault fault, bool connecting) {
    switch (fault) {
        case AdbFault::Stopped:
            return FailureCause::Stopped;
        case AdbFault::NotStarted:
            return FailureCause::AdbNotStarted;
        case AdbFault::Unauthorized:
            return FailureCause::Unauthorized;
        case AdbFault::NoAnswer:
            return FailureCause::NoAnswer;
        case AdbFault::NoRights:
            return FailureCause::NoRights;
        case AdbFault::MissingOnBox:
            return FailureCause::MissingOnBox;
        case AdbFault::LinkLost:
            return connecting ? FailureCause::NoBox : FailureCause::BoxGone;
        case AdbFault::None:
            break;
    }
    return connecting ? FailureCause::NoBox : FailureCause::Other;
}

}  // namespace quenlor
