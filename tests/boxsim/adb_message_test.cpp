/*
 * Checks the 24-byte header that precedes a message's data, first against bytes written out by
 * hand and then by decoding what was encoded. The fixed bytes matter because a round trip alone
 * would miss a mistake made the same way in both directions.
 */
#include "adb_message.h"

#include <gtest/gtest.h>

namespace quenlor::boxsim {
namespace {

struct EncodeCase {
    std::uint32_t Command;
    std::uint32_t Arg0;
    std::uint32_t Arg1;
    std::string Data;
    std::string Header;  // the 24 bytes a host expects
};

// Takes ints because values such as 0xff do not fit a signed char in a braced list.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (const int b : bytes) {
        out.push_back(static_cast<char>(b));
    }
    return out;
}

TEST(AdbMessage, EncodesLittleEndianHeaderWithChecksumAndMagic) {
    // The last four bytes are the command with its bits inverted: 'O' is 0x4f and gives 0xb0. The
    // text "device::" sums to 740, or 0x2e4, stored as e4 02.
    const EncodeCase cases[] = {
        {kOkay, 1, 7, "", Bytes({'O', 'K', 'A', 'Y', 1, 0, 0, 0, 7,    0,    0,    0,
                                 0,   0,   0,   0,   0, 0, 0, 0, 0xb0, 0xb4, 0xbe, 0xa6})},
        // Checksum 0xff + 0x01 + 0x80 = 0x180: bytes are summed unsigned.
        {kWrte, 0x01020304, 0xa0b0c0d0, Bytes({0xff, 0x01, 0x80}),
         Bytes({'W', 'R', 'T', 'E', 4,    3,    2, 1, 0xd0, 0xc0, 0xb0, 0xa0,
                3,   0,   0,   0,   0x80, 0x01, 0, 0, 0xa8, 0xad, 0xab, 0xba})},
        {kCnxn, kProtocolVersion, kMaxData,
         "device::", Bytes({'C', 'N', 'X', 'N', 0,    0,    0, 1, 0,    0,    4,    0,
                            8,   0,   0,   0,   0xe4, 0x02, 0, 0, 0xbc, 0xb1, 0xa7, 0xb1})},
    };
    for (const auto& c : cases) {
        const std::string message = EncodeMessage(c.Command, c.Arg0, c.Arg1, c.Data);
        EXPECT_EQ(message.substr(0, kHeaderSize), c.Header) << c.Data;
        EXPECT_EQ(message.substr(kHeaderSize), c.Data);
    }
}

TEST(AdbMessage, DecodeReadsWhatEncodeWrote) {
    // The closing NUL is part of the data, so length and checksum cover 31 bytes here.
    const std::string data = std::string("shell:getprop ro.product.model") + '\0';
    const auto header = DecodeHeader(EncodeMessage(kOpen, 5, 0, data));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->Command, kOpen);
    EXPECT_EQ(header->Arg0, 5u);
    EXPECT_EQ(header->Arg1, 0u);
    EXPECT_EQ(header->DataLength, data.size());
    EXPECT_EQ(header->DataChecksum, DataChecksum(data));
}

TEST(AdbMessage, DecodeRefusesShortOrCorruptHeaders) {
    const std::string good = EncodeMessage(kClse, 1, 2, "");
    std::string badMagic = good;
    // Byte 23 is the top byte of the magic, 0xba for a command ending in 'E', so zero no longer
    // matches.
    badMagic[23] = 0;
    const std::string cases[] = {"", good.substr(0, kHeaderSize - 1), badMagic};
    for (const auto& bytes : cases) {
        EXPECT_FALSE(DecodeHeader(bytes)) << bytes.size();
    }
}

}  // namespace
}  // namespace quenlor::boxsim
