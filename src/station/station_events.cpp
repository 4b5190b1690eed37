#include "station/station_events.h"

#include <array>
#include <cstddef>

#include "ledger/ledger.h"
#include "report/report_fields.h"
#include "text/terminal_text.h"

namespace quenlor::station {
namespace {

const char* EventWords(EventKind kind) {
    switch (kind) {
        case EventKind::Arrived:
            return "到达";
        case EventKind::Burning:
            return "烧写中";
        case EventKind::Succeeded:
            return "成功";
        case EventKind::Failed:
            return "失败";
        case EventKind::Skipped:
            return "跳过";
        case EventKind::Left:
            break;
    }
    return "离开";
}

// Pads to a display width; a longer text is kept whole and pushes the rest along.
std::string Padded(const std::string& text, std::size_t width) {
    const std::size_t shown = DisplayWidth(text);
    return shown >= width ? text : text + std::string(width - shown, ' ');
}

std::string OrDash(const std::string& text) {
    return text.empty() ? "-" : EscapeForTerminal(text);
}

}  // namespace

const char* EventName(EventKind kind) {
    switch (kind) {
        case EventKind::Arrived:
            return "arrived";
        case EventKind::Burning:
            return "burning";
        case EventKind::Succeeded:
            return "succeeded";
        case EventKind::Failed:
            return "failed";
        case EventKind::Skipped:
            return "skipped";
        case EventKind::Left:
            break;
    }
    return "left";
}

std::string FormatEventJson(const StationEvent& event) {
    std::string out = "{\"time\": \"" + ledger::FormatUtcTime(event.Time) + "\", \"event\": \"" +
                      EventName(event.Kind) +
                      "\", \"address\": " + JsonStringLiteral(event.Address) +
                      ", \"port\": " + JsonPort(event.Port);
    const std::array<std::pair<const char*, const std::string*>, 6> fields = {{
        {"model", &event.Model},
        {"serial", &event.Serial},
        {"mac", &event.Mac},
        {"outcome", &event.Outcome},
        {"verification", &event.Verification},
        {"detail", &event.Detail},
    }};
    for (const auto& [name, value] : fields) {
        out += std::string(", \"") + name + "\": " + JsonStringLiteral(*value);
    }
    return out + "}\n";
}

std::string FormatEventLine(const StationEvent& event) {
    const std::string endpoint =
        event.Port.empty() ? event.Address : event.Address + ":" + event.Port;
    std::string line = ledger::FormatUtcTime(event.Time) + "  ";
    line += Padded(EventWords(event.Kind), 8);
    line += Padded(OrDash(endpoint), 23);
    line += Padded(OrDash(event.Model), 16);
    line += Padded(OrDash(event.Serial), 34);
    line += Padded(OrDash(event.Mac), 19);
    line += Padded(OrDash(event.Verification), 14);
    line += OrDash(event.Detail);
    return line + "\n";
}

}  // namespace quenlor::station
