#pragma once
// What the main window is doing. One thing at a time: a scan, a write (with the box's restart
// after it), a read, a batch or the station each refuse the others while they run, so one
// state says it all, and the refusals follow from it.
namespace quenlor::ui {

enum class WindowState {
    Idle,
    Scanning,
    Writing,     // a single burn, until its outcome is shown
    Restarting,  // the box restarting after a write: refused as the write is, closed without asking
    Reading,
    Batch,
    BatchClosing,  // the close box stopped the batch: the window closes once its boxes end
    Station,
    StationClosing,  // the same for the station
    Closed,          // after Shutdown: nothing reaches the view any more
};

inline bool BatchRuns(WindowState state) {
    return state == WindowState::Batch || state == WindowState::BatchClosing;
}
inline bool StationRuns(WindowState state) {
    return state == WindowState::Station || state == WindowState::StationClosing;
}
// Waiting for a stopped batch's or station's boxes before the window closes.
inline bool ClosingWhenDone(WindowState state) {
    return state == WindowState::BatchClosing || state == WindowState::StationClosing;
}

// What the operator is told when the state refuses another write, batch, read, station or
// scan; null when nothing runs.
const char* BusyMessage(WindowState state);

}  // namespace quenlor::ui
