#pragma once
// The files on which the store is compared with the platform's profile functions: a table of
// tricky ones and ones generated from a seed.
#include <cstdint>
#include <string>
#include <vector>

namespace quenlor::oracle {

struct ProfileCase {
    std::string Name;   // what the case shows, for a report
    std::string Bytes;  // config.ini as it lies on disk
    std::string Key;    // the key then written into section Quenlor
    std::string Value;  // and its value
};

std::vector<ProfileCase> TrickyCases();
std::vector<ProfileCase> GeneratedCases(std::uint32_t seed, int count);

}  // namespace quenlor::oracle
