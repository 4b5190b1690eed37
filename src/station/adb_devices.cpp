/*
 * Turns the text of an adb device list into ListedDevice entries, line by line. Nothing counts
 * until the header line has been seen; after it, the first word of a line becomes the endpoint and
 * the second the state. SplitEndpoint then derives address and port, on which Present relies.
 */
#include "station/adb_devices.h"

#include <charconv>

namespace quenlor::station {
namespace {

constexpr std::string_view kHeader = "List of devices attached";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Consumes the word from text, so successive calls walk along the line; an empty result means
// nothing is left.
std::string_view NextWord(std::string_view& text) {
    text = Trim(text);
    std::size_t end = 0;
    while (end < text.size() && !IsBlank(text[end])) {
        ++end;
    }
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

void SplitEndpoint(ListedDevice& device) {
    const std::size_t colon = device.Endpoint.rfind(':');
    device.Address = device.Endpoint.substr(0, colon);
    if (colon == std::string::npos) {
        return;
    }
    const std::string_view digits = std::string_view(device.Endpoint).substr(colon + 1);
    int port = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // The digits must be used up to the end, so "5555x" is no port, and neither are 0 or a
    // negative number.
    if (error == std::errc() && end == digits.data() + digits.size() && port > 0) {
        device.Port = port;
    } else {
        device.Address = device.Endpoint;  // a USB serial that happens to hold a ':'
    }
}

}  // namespace

bool DeviceListing::Present(const std::string& address) const {
    for (const ListedDevice& device : Devices) {
        // Port 0 marks a name without a usable port, so a USB serial equal to the address does not
        // count.
        if (device.Address == address && device.Port != 0 && device.State == "device") {
            return true;
        }
    }
    return false;
}

DeviceListing ParseAdbDevices(std::string_view output) {
    DeviceListing listing;
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        // For a last line without a line end, end is npos and substr takes all that remains. Trim
        // also removes the '\r' of a "\r\n" line end.
        std::string_view line = Trim(output.substr(0, end));
        output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
        if (line.empty() || line.front() == '*') {
            continue;
        }
        if (line == kHeader) {
            listing.Valid = true;
            listing.Devices.clear();  // anything before the header was not a device
            continue;
        }
        if (!listing.Valid) {
            continue;
        }
        ListedDevice device;
        // The words are copied into strings because line only points into the caller's output.
        // Further words, such as those added by -l, are ignored.
        device.Endpoint = std::string(NextWord(line));
        device.State = std::string(NextWord(line));
        if (device.State.empty()) {
            continue;  // not a device line
        }
        SplitEndpoint(device);
        listing.Devices.push_back(std::move(device));
    }
    return listing;
}

}  // namespace quenlor::station
