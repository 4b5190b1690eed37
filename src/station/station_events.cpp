/*
 * Turns one StationEvent into a JSON line or a table row. Both take the event's word from
 * kEventTexts through TextOf, so the two forms cannot disagree on the kind. Text fields go through
 * JsonStringLiteral in the first and through OrDash, then Padded, in the second.
 */
#include "station/station_events.h"

#include <array>
#include <cstddef>

#include "ledger/ledger.h"
#include "report/report_fields.h"
#include "text/terminal_text.h"

namespace quenlor::station {
namespace {

// Each event's name in the JSON and its word in the table, in EventKind's order.
struct EventText {
    EventKind Kind;
    const char* Name;
    const char* Words;
};
constexpr std::array<EventText, 6> kEventTexts{{
    {EventKind::Arrived, "arrived", "到达"},
    {EventKind::Burning, "burning", "烧写中"},
    {EventKind::Succeeded, "succeeded", "成功"},
    {EventKind::Failed, "failed", "失败"},
    {EventKind::Skipped, "skipped", "跳过"},
    {EventKind::Left, "left", "离开"},
}};

// Matches on Kind, not on position. A kind without a row would come out as the last one, "left",
// so a new kind needs its row here and a larger array size.
const EventText& TextOf(EventKind kind) {
    for (const EventText& text : kEventTexts) {
        if (text.Kind == kind) {
            return text;
        }
    }
    return kEventTexts.back();
}

const char* EventWords(EventKind kind) {
    return TextOf(kind).Words;
}

// Pads to a display width; a longer text is kept whole and pushes the rest along.
std::string Padded(const std::string& text, std::size_t width) {
    // Counted in terminal columns, not bytes: "成功" fills 4 columns, so a width of 8 adds 4 spaces.
    // The comparison also keeps the unsigned subtraction from wrapping.
    const std::size_t shown = DisplayWidth(text);
    return shown >= width ? text : text + std::string(width - shown, ' ');
}

// Escaping comes before Padded measures the text, so the width is that of what is printed.
std::string OrDash(const std::string& text) {
    return text.empty() ? "-" : EscapeForTerminal(text);
}

}  // namespace

const char* EventName(EventKind kind) {
    return TextOf(kind).Name;
}

std::string FormatEventJson(const StationEvent& event) {
    std::string out = "{\"time\": \"" + ledger::FormatUtcTime(event.Time) + "\", \"event\": \"" +
                      EventName(event.Kind) +
                      "\", \"address\": " + JsonStringLiteral(event.Address) +
                      ", \"port\": " + JsonPort(event.Port);
    // Pointers into the event, so no string is copied; the array's order is the order of the keys
    // in the output.
    const std::array<std::pair<const char*, const std::string*>, 7> fields = {{
        {"model", &event.Model},
        {"box_id", &event.BoxId},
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
    line += Padded(OrDash(event.BoxId), 34);
    // Last and unpadded, since its length is open and no column follows it.
    line += OrDash(event.Detail);
    return line + "\n";
}

}  // namespace quenlor::station
