/*
 * Picks the refusal text for a window state, with the restarting and closing states sharing the
 * text of the work they follow.
 */
#include "ui/window_state.h"

#include "ui/window_texts.h"

namespace quenlor::ui {

const char* BusyMessage(WindowState state) {
    // Without a default label, a compiler that checks enum switches can report a state left out.
    switch (state) {
        case WindowState::Scanning:
            return kMsgScanRunning;
        case WindowState::Writing:
        case WindowState::Restarting:
            return kMsgWriteRunning;
        case WindowState::Reading:
            return kMsgReadRunning;
        case WindowState::Batch:
        case WindowState::BatchClosing:
            return kMsgBatchRunning;
        case WindowState::Station:
        case WindowState::StationClosing:
            return kMsgStationRunning;
        case WindowState::Idle:
        case WindowState::Closed:
            break;
    }
    return nullptr;
}

}  // namespace quenlor::ui
