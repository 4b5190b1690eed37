/*
 * Reads the options for a box's hardware identity and writes that identity as files.
 * ParseHardwareOption only fills the BoxConfig; PrepareHardware later turns it into the CID file
 * and cpuinfo, deriving a CID from the folder's path when none was given.
 */
#include "box_hardware.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include "box_layout.h"

namespace quenlor::boxsim {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxHexDigits = 64;

bool IsHex(const std::string& text) {
    if (text.empty() || text.size() > kMaxHexDigits) {
        return false;
    }
    for (const char c : text) {
        // isxdigit is undefined for negative values, which a plain char can hold.
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0) {
            return false;
        }
    }
    return true;
}

// The multiplication wraps at 64 bits by design. Any change to the steps here gives every box
// without --cid a new CID.
std::uint64_t Fnv1a(const std::string& text, std::uint64_t seed) {
    std::uint64_t hash = seed;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

bool WriteText(const fs::path& path, const std::string& text) {
    std::error_code ec;
    // An error here is not checked because opening the file below then fails and the function
    // returns false.
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

// Returns true when the option is one of these, even if its value is bad, so the caller must look
// at error as well. consumed tells it to step over the value.
bool ParseHardwareOption(const std::string& option, const std::string* value, BoxConfig& box,
                         bool& consumed, std::string& error) {
    consumed = false;
    if (option == "--no-cid") {
        box.NoCid = true;
        return true;
    }
    std::string* target = option == "--cid"          ? &box.Cid
                          : option == "--cpu-serial" ? &box.CpuSerial
                          : option == "--later-cid"  ? &box.LaterCid
                                                     : nullptr;
    if (target == nullptr) {
        return false;
    }
    if (value == nullptr) {
        error = option + " needs a value";
        return true;
    }
    consumed = true;
    if (!IsHex(*value)) {
        error = option + " needs hex digits: " + *value;
    }
    *target = *value;
    return true;
}

std::string DerivedCid(const fs::path& dir) {
    // Normalizing makes "/a/./b" and "/a/b" give the same CID.
    const std::string text = dir.lexically_normal().string();
    // Two hashes of 16 digits each and the terminator. The second seed is the first with its
    // halves swapped, so the two parts differ for the same text.
    char cid[33];
    std::snprintf(cid, sizeof cid, "%016llx%016llx",
                  static_cast<unsigned long long>(Fnv1a(text, 0xcbf29ce484222325ULL)),
                  static_cast<unsigned long long>(Fnv1a(text, 0x84222325cbf29ce4ULL)));
    return cid;
}

std::string CpuInfoText(const std::string& serial) {
    std::string text = "Processor\t: AArch64 Processor rev 4 (aarch64)\n";
    for (int core = 0; core < 4; ++core) {
        text += "processor\t: " + std::to_string(core) +
                "\nBogoMIPS\t: 48.00\nFeatures\t: fp asimd evtstrm aes pmull sha1 sha2 crc32\n"
                "CPU implementer\t: 0x41\nCPU architecture: 8\nCPU variant\t: 0x0\n"
                "CPU part\t: 0xd03\nCPU revision\t: 4\n\n";
    }
    // An empty serial becomes sixteen zeros, so the Serial line is never blank.
    return text +
           "Hardware\t: Amlogic\nSerial\t\t: " + (serial.empty() ? std::string(16, '0') : serial) +
           "\n";
}

std::string PrepareHardware(const BoxConfig& box) {
    const fs::path cid = CidPath(box.Dir);
    std::error_code ec;
    if (box.NoCid) {
        // Takes away the CID file of an earlier run; a file that is not there is no error.
        fs::remove(cid, ec);
    } else if (!WriteText(cid, (box.Cid.empty() ? DerivedCid(box.Dir) : box.Cid) + "\n")) {
        return "cannot make " + cid.string();
    }
    if (!WriteText(CpuInfoPath(box.Dir), CpuInfoText(box.CpuSerial))) {
        return "cannot make " + CpuInfoPath(box.Dir).string();
    }
    return {};
}

}  // namespace quenlor::boxsim
