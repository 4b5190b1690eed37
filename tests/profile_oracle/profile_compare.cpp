// Compares the settings store with the platform's profile functions (profile_oracle.exe,
// run under wine) on the files of profile_cases.cpp.
//
//   profile_compare prepare FOLDER SEED COUNT   the files, cases.txt and the store's writes
//   profile_compare check FOLDER                 the store's reads against oracle.txt
//
// Equal means: the eight values read from each file; after writing one key, the store's and
// the platform's reading of the store's file, which differs from the original only in that
// key, as the platform's own write sets it; and both written texts once line ends, blank lines
// and what else the platform's writer drops are set aside. The one difference allowed is the
// store's integer overflow, which is held at INT_MAX / INT_MIN where the platform wraps.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <strings.h>

#include "../win/fake_adb_hex.h"
#include "profile_cases.h"
#include "settings/settings.h"

namespace {

namespace fs = std::filesystem;
using quenlor::oracle::ProfileCase;

using quenlor::wintest::FromHex;
using quenlor::wintest::ToHex;

std::string Shown(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        }
    }
    return out;
}

std::string Get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<ProfileCase> AllCases(std::uint32_t seed, int count) {
    std::vector<ProfileCase> cases = quenlor::oracle::TrickyCases();
    for (ProfileCase& c : quenlor::oracle::GeneratedCases(seed, count)) {
        cases.push_back(std::move(c));
    }
    return cases;
}

std::vector<std::string> StoreRead(const fs::path& path) {
    const quenlor::Settings s = quenlor::LoadSettingsFrom(path.string());
    return {std::to_string(s.MultiIP),
            s.StartIP,
            s.EndIP,
            s.TimeOut,
            std::to_string(s.reboot),
            std::to_string(s.filter),
            s.CurrentIP,
            std::to_string(s.CurrentModel)};
}

// The text as the platform's writer would lay it out: ASCII of a UTF-16 file, lines split at
// CR and LF, blank lines dropped, blanks around lines, names and '=' dropped, a section line
// cut after its last ']', and the header of a nameless section dropped.
std::string Layout(std::string bytes) {
    std::string mark;
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        mark = bytes.substr(0, 2);
        std::string ascii;
        for (std::size_t i = 2 + (mark[0] == '\xFE' ? 1 : 0); i < bytes.size(); i += 2) {
            ascii += bytes[i];
        }
        bytes = ascii;
    } else if (bytes.starts_with("\xEF\xBB\xBF")) {
        mark = bytes.substr(0, 3);
        bytes = bytes.substr(3);
    }
    const std::string blanks = " \t\n\v\f\r\x1a";
    auto trim = [&](std::string s) {
        const auto first = s.find_first_not_of(blanks);
        if (first == std::string::npos) {
            return std::string();
        }
        return s.substr(first, s.find_last_not_of(blanks) - first + 1);
    };
    std::string out = ToHex(mark) + "|";
    std::size_t pos = 0;
    while (pos <= bytes.size()) {
        auto end = bytes.find_first_of("\r\n", pos);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        std::string line = trim(bytes.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty()) {
            continue;
        }
        const auto close = line.rfind(']');
        const auto eq = line.find('=');
        if (line[0] == '[' && close != std::string::npos && close > 0) {
            line = "[" + trim(line.substr(1, close - 1)) + "]";
            if (line == "[]") {
                continue;  // the platform writes a nameless section without its header
            }
        } else if (eq != std::string::npos) {
            line = trim(line.substr(0, eq)) + "=" + trim(line.substr(eq + 1));
        }
        out += line + "\n";
    }
    return out;
}

int Prepare(const fs::path& folder, std::uint32_t seed, int count) {
    fs::create_directories(folder);
    std::ofstream list(folder / "cases.txt", std::ios::binary);
    const std::vector<ProfileCase> cases = AllCases(seed, count);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ProfileCase& c = cases[i];
        const std::string id = std::to_string(i);
        Put(folder / (id + ".ini"), c.Bytes);
        Put(folder / (id + ".w.ini"), c.Bytes);
        Put(folder / (id + ".n.ini"), c.Bytes);
        if (!quenlor::WriteSettingTo((folder / (id + ".n.ini")).string(), c.Key, c.Value)) {
            std::fprintf(stderr, "case %s (%s): the store did not write\n", id.c_str(),
                         c.Name.c_str());
            return 1;
        }
        list << id << "\t" << ToHex(c.Key) << "\t" << ToHex(c.Value) << "\n";
    }
    std::printf("%zu files prepared\n", cases.size());
    return 0;
}

const char* const kKeyNames[] = {"MultiIP", "StartIP", "EndIP",     "TimeOut",
                                 "reboot",  "filter",  "CurrentIP", "CurrentModel"};

std::string Field(const std::string& line, int index) {
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i <= index; ++i) {
        std::getline(fields, field, '\t');
    }
    return field;
}

// Which of the eight keys a written name is: letter case and surrounding blanks aside.
std::size_t KeyIndex(std::string name) {
    const auto first = name.find_first_not_of(" \t");
    name = first == std::string::npos
               ? ""
               : name.substr(first, name.find_last_not_of(" \t") - first + 1);
    for (std::size_t k = 0; k < 8; ++k) {
        if (strcasecmp(name.c_str(), kKeyNames[k]) == 0) {
            return k;
        }
    }
    std::fprintf(stderr, "not one of the eight keys: %s\n", name.c_str());
    std::exit(2);
}

bool IsInteger(std::size_t key) {
    return key == 0 || key == 4 || key == 5 || key == 7;
}

// Differences between the store's reading and the platform's; `clamped` counts the known one.
std::vector<std::string> Differences(const std::vector<std::string>& store,
                                     const std::vector<std::string>& platform, int& clamped) {
    std::vector<std::string> found;
    for (std::size_t k = 0; k < 8; ++k) {
        if (store[k] == platform[k]) {
            continue;
        }
        if (IsInteger(k) &&
            (store[k] == std::to_string(INT_MAX) || store[k] == std::to_string(INT_MIN))) {
            ++clamped;
            continue;
        }
        found.push_back(std::string(kKeyNames[k]) + ": store \"" + Shown(store[k]) +
                        "\", platform \"" + Shown(platform[k]) + "\"");
    }
    return found;
}

int Check(const fs::path& folder) {
    std::map<std::string, std::map<std::string, std::vector<std::string>>> oracle;
    std::ifstream in(folder / "oracle.txt", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, kind, value;
        std::getline(fields, id, '\t');
        std::getline(fields, kind, '\t');
        std::vector<std::string>& values = oracle[id][kind];
        while (std::getline(fields, value, '\t')) {
            values.push_back(FromHex(value));
        }
        values.resize(8);
    }
    std::ifstream list(folder / "cases.txt", std::ios::binary);
    int cases = 0, failed = 0, clamped = 0;
    while (std::getline(list, line)) {
        const std::string id = line.substr(0, line.find('\t'));
        ++cases;
        const auto answer = oracle.find(id);
        std::vector<std::string> problems;
        if (answer == oracle.end() || answer->second.size() != 3) {
            problems.push_back("no answer from the platform");
        } else {
            auto& platform = answer->second;
            for (const auto& d :
                 Differences(StoreRead(folder / (id + ".ini")), platform["read"], clamped)) {
                problems.push_back("read " + d);
            }
            // As the platform reads them, the store's write changed the written key as the
            // platform's own write did, and nothing else. (The platform's written file is no
            // guide for the other keys: it drops the header of a nameless section "[]", which
            // moves the keys below it into the section before.)
            std::vector<std::string> expected = platform["read"];
            const std::size_t written = KeyIndex(FromHex(Field(line, 1)));
            expected[written] = platform["wine"][written];
            int ignored = 0;
            for (const auto& d : Differences(platform["native"], expected, ignored)) {
                problems.push_back("after the write, the platform reads the store's file " + d);
            }
            for (const auto& d :
                 Differences(StoreRead(folder / (id + ".n.ini")), platform["native"], clamped)) {
                problems.push_back("after the write, read " + d);
            }
            const std::string store = Layout(Get(folder / (id + ".n.ini")));
            const std::string wine = Layout(Get(folder / (id + ".w.ini")));
            if (store != wine) {
                problems.push_back("written text differs:\n  store:    " + Shown(store) +
                                   "\n  platform: " + Shown(wine));
            }
        }
        if (problems.empty()) {
            continue;
        }
        if (++failed <= 15) {
            std::printf("case %s, file \"%s\", write %s:\n", id.c_str(),
                        Shown(Get(folder / (id + ".ini"))).c_str(), Shown(line).c_str());
            for (const auto& p : problems) {
                std::printf("  %s\n", p.c_str());
            }
        }
    }
    std::printf(
        "profile store vs platform: %d files, %d differ, %d integer overflows held at "
        "the limit (known difference)\n",
        cases, failed, clamped);
    return failed == 0 && cases > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "prepare") {
        return Prepare(args[1], static_cast<std::uint32_t>(std::stoul(args[2])),
                       std::stoi(args[3]));
    }
    if (args.size() == 2 && args[0] == "check") {
        return Check(args[1]);
    }
    std::fprintf(stderr, "usage: profile_compare prepare FOLDER SEED COUNT | check FOLDER\n");
    return 2;
}
