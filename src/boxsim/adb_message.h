#pragma once
// The ADB wire format: every message is a 24-byte little-endian header (command, arg0, arg1,
// data length, data checksum, magic = command ^ 0xffffffff) followed by the data.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenlor::boxsim {

inline constexpr std::uint32_t kCnxn = 0x4e584e43;
inline constexpr std::uint32_t kAuth = 0x48545541;
inline constexpr std::uint32_t kOpen = 0x4e45504f;
inline constexpr std::uint32_t kOkay = 0x59414b4f;
inline constexpr std::uint32_t kClse = 0x45534c43;
inline constexpr std::uint32_t kWrte = 0x45545257;
inline constexpr std::uint32_t kStls = 0x534c5453;

inline constexpr std::size_t kHeaderSize = 24;
// The protocol version that still carries data checksums, which every host accepts.
inline constexpr std::uint32_t kProtocolVersion = 0x01000000;
inline constexpr std::uint32_t kMaxData = 256 * 1024;

struct AdbHeader {
    std::uint32_t Command = 0;
    std::uint32_t Arg0 = 0;
    std::uint32_t Arg1 = 0;
    std::uint32_t DataLength = 0;
    std::uint32_t DataChecksum = 0;
    std::uint32_t Magic = 0;
};

// Sum of the data bytes, as the protocol's first version defines the checksum.
std::uint32_t DataChecksum(std::string_view data);

// The header followed by the data, ready for the socket.
std::string EncodeMessage(std::uint32_t command, std::uint32_t arg0, std::uint32_t arg1,
                          std::string_view data);

// The header in the first 24 bytes; nothing when fewer bytes are given or the magic does not
// match the command.
std::optional<AdbHeader> DecodeHeader(std::string_view bytes);

}  // namespace quenlor::boxsim
