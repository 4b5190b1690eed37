/*
 * Turns a message into its wire bytes and a received header back into fields. EncodeMessage writes
 * six words through PutWord and then appends the data; DecodeHeader reads the same six words at
 * fixed offsets through GetWord, so the order in one must match the other. The length and checksum
 * are handed back as received, and the data itself is left to the caller.
 */
#include "adb_message.h"

namespace quenlor::boxsim {
namespace {

void PutWord(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xffu));
    }
}

std::uint32_t GetWord(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // Without the unsigned char step a byte of 0x80 or more could sign-extend over the higher
        // bits. The bytes 01 02 00 00 give 0x0201.
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

}  // namespace

std::uint32_t DataChecksum(std::string_view data) {
    std::uint32_t sum = 0;
    for (const char c : data) {
        sum += static_cast<unsigned char>(c);
    }
    return sum;
}

std::string EncodeMessage(std::uint32_t command, std::uint32_t arg0, std::uint32_t arg1,
                          std::string_view data) {
    std::string out;
    out.reserve(kHeaderSize + data.size());
    PutWord(out, command);
    PutWord(out, arg0);
    PutWord(out, arg1);
    PutWord(out, static_cast<std::uint32_t>(data.size()));
    PutWord(out, DataChecksum(data));
    PutWord(out, command ^ 0xffffffffu);
    out.append(data);
    return out;
}

std::optional<AdbHeader> DecodeHeader(std::string_view bytes) {
    // Must come before the GetWord calls, which do not check their range.
    if (bytes.size() < kHeaderSize) {
        return std::nullopt;
    }
    AdbHeader h;
    h.Command = GetWord(bytes, 0);
    h.Arg0 = GetWord(bytes, 4);
    h.Arg1 = GetWord(bytes, 8);
    h.DataLength = GetWord(bytes, 12);
    h.DataChecksum = GetWord(bytes, 16);
    h.Magic = GetWord(bytes, 20);
    if (h.Magic != (h.Command ^ 0xffffffffu)) {
        return std::nullopt;
    }
    return h;
}

}  // namespace quenlor::boxsim
