// The platform's own reading and writing of config.ini, for the comparison with the store:
// run under wine in a folder prepared by profile_compare, it reads the eight keys of every
// case with GetPrivateProfileStringA / GetPrivateProfileIntA, writes one key with
// WritePrivateProfileStringA, and reads the eight keys of both written files again.
//
// cases.txt: one case a line, "ID<TAB>KEY<TAB>VALUE" with KEY and VALUE in hexadecimal.
// ID.ini is read, ID.w.ini is written here, ID.n.ini is what the store wrote.
// oracle.txt: for every case three lines "ID<TAB>read|wine|native<TAB>V1<TAB>...<TAB>V8",
// each value in hexadecimal ("-" for an empty one).
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../win/fake_adb_hex.h"

namespace {

using quenlor::wintest::FromHex;
using quenlor::wintest::ToHex;

std::string Text(const std::string& path, const char* key, const char* fallback, DWORD capacity) {
    std::vector<char> buffer(capacity + 1, '\0');
    GetPrivateProfileStringA("Quenlor", key, fallback, buffer.data(), capacity + 1, path.c_str());
    return buffer.data();
}

std::string Int(const std::string& path, const char* key, int fallback) {
    return std::to_string(
        static_cast<int>(GetPrivateProfileIntA("Quenlor", key, fallback, path.c_str())));
}

// The eight keys in the order and with the defaults and capacities of the store.
std::string ReadEight(const std::string& path) {
    const std::string values[] = {
        Int(path, "MultiIP", 1),
        Text(path, "StartIP", "192.168.0.100", 15),
        Text(path, "EndIP", "192.168.0.110", 15),
        Text(path, "TimeOut", "200", 19),
        Int(path, "reboot", 0),
        Int(path, "filter", 0),
        Text(path, "CurrentIP", "192.168.0.100", 15),
        Int(path, "CurrentModel", 0),
    };
    std::string line;
    for (const std::string& v : values) {
        line += "\t" + ToHex(v);
    }
    return line;
}

}  // namespace

int main() {
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    const std::string base = std::string(folder) + "\\";
    std::ifstream cases(base + "cases.txt");
    std::ofstream out(base + "oracle.txt", std::ios::binary);
    std::string line;
    int count = 0;
    while (std::getline(cases, line)) {
        std::istringstream fields(line);
        std::string id, key, value;
        std::getline(fields, id, '\t');
        std::getline(fields, key, '\t');
        std::getline(fields, value, '\t');
        out << id << "\tread" << ReadEight(base + id + ".ini") << "\n";
        const std::string written = base + id + ".w.ini";
        WritePrivateProfileStringA("Quenlor", FromHex(key).c_str(), FromHex(value).c_str(),
                                   written.c_str());
        out << id << "\twine" << ReadEight(written) << "\n";
        out << id << "\tnative" << ReadEight(base + id + ".n.ini") << "\n";
        ++count;
    }
    std::printf("%d cases\n", count);
    return count > 0 ? 0 : 1;
}
