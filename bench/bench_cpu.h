#pragma once
// Processor time of the benchmarks: this process, its reaped children, and other processes
// read from /proc (an adb server is not this process's child once it has forked itself away).
#include <dirent.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace quenlor::bench {

inline double UserPlusSystem(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// /proc/PID/stat after the command's closing parenthesis, split at blanks: element 0 is the
// state (field 3 of proc(5)), so field N is element N - 3.
inline std::vector<std::string> StatFields(pid_t pid, std::string* command = nullptr) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return {};
    }
    if (command != nullptr) {
        *command = text.substr(open + 1, close - open - 1);
    }
    std::istringstream rest(text.substr(close + 1));
    std::vector<std::string> fields;
    for (std::string field; rest >> field;) {
        fields.push_back(field);
    }
    return fields;
}

// Seconds of user and system time of pid and of the children it has reaped; 0 once it is gone.
inline double ProcessSeconds(pid_t pid) {
    const std::vector<std::string> fields = StatFields(pid);
    if (fields.size() < 15) {
        return 0;
    }
    double ticks = 0;
    for (std::size_t field = 14; field <= 17; ++field) {  // utime, stime, cutime, cstime
        ticks += std::strtod(fields[field - 3].c_str(), nullptr);
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Every running process's pid for which keep(pid) is true.
template <class Keep>
std::vector<pid_t> ProcessesWhere(Keep keep) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return found;
    }
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid > 0 && keep(pid)) {
            found.push_back(pid);
        }
    }
    closedir(proc);
    return found;
}

// Every running process whose argument vector holds all of words.
inline std::vector<pid_t> ProcessesWith(const std::vector<std::string>& words) {
    return ProcessesWhere([&](pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
        std::vector<std::string> args;
        for (std::string arg; std::getline(in, arg, '\0');) {
            args.push_back(arg);
        }
        bool all = !args.empty();
        for (const std::string& word : words) {
            bool here = false;
            for (const std::string& arg : args) {
                here = here || arg == word;
            }
            all = all && here;
        }
        return all;
    });
}

// This process's running children whose command (as /proc/PID/stat names it) is command.
inline std::vector<pid_t> ChildrenNamed(const std::string& command) {
    return ProcessesWhere([&](pid_t pid) {
        std::string name;
        const std::vector<std::string> fields = StatFields(pid, &name);
        return fields.size() > 1 && name == command && std::atoi(fields[1].c_str()) == getpid();
    });
}

}  // namespace quenlor::bench
