#pragma once
// What `quenlor-cli station --format json` said, read back by the end-to-end tests: its lines
// as the fields they look at, and a wait for an event.
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quenlor::test {

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct StationEvent {
    std::string Name, Address, Serial, Outcome, Detail, BoxId;
};

// A string field of one JSON line, unescaped; empty when absent.
inline std::string JsonField(const std::string& line, const std::string& key) {
    const std::string opening = "\"" + key + "\": \"";
    std::size_t at = line.find(opening);
    if (at == std::string::npos) {
        return {};
    }
    std::string value;
    for (at += opening.size(); at < line.size() && line[at] != '"'; ++at) {
        if (line[at] == '\\' && at + 1 < line.size()) {
            ++at;
        }
        value += line[at];
    }
    return value;
}

inline std::vector<StationEvent> StationEventsIn(const std::string& path) {
    std::vector<StationEvent> events;
    std::istringstream lines(ReadWholeFile(path));
    for (std::string line; std::getline(lines, line);) {
        events.push_back({JsonField(line, "event"), JsonField(line, "address"),
                          JsonField(line, "serial"), JsonField(line, "outcome"),
                          JsonField(line, "detail"), JsonField(line, "box_id")});
    }
    return events;
}

// The events of that name at that address (any address when it is empty).
inline std::vector<StationEvent> EventsOf(const std::vector<StationEvent>& events,
                                          const std::string& name, const std::string& address) {
    std::vector<StationEvent> found;
    for (const StationEvent& event : events) {
        if (event.Name == name && (address.empty() || event.Address == address)) {
            found.push_back(event);
        }
    }
    return found;
}

// Until the station has told `count` such events of the address (30 s at most).
inline bool AwaitStationEvents(const std::string& path, const std::string& name,
                               const std::string& address, std::size_t count = 1) {
    for (int wait = 0; wait < 3000; ++wait) {
        if (EventsOf(StationEventsIn(path), name, address).size() >= count) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace quenlor::test
