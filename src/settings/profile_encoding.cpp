/*
 * Turns a file's bytes into the 8-bit text that the profile rules work on, and turns that text
 * back into bytes for the same encoding. The first two bytes choose the path: without a UTF-16
 * mark the bytes pass through unchanged both ways. With one, decoding joins surrogate pairs into
 * code points, and encoding splits them again. The encoding and a stray last byte travel in
 * ProfileText beside the text, so the caller must hand back the same ProfileText with only its
 * text edited.
 */
#include "settings/profile_encoding.h"

#include <cstdint>

#include "text/terminal_text.h"

namespace quenlor {

namespace {

constexpr std::string_view kLeMark = "\xFF\xFE";
constexpr std::string_view kBeMark = "\xFE\xFF";

bool IsHigh(std::uint32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}

bool IsLow(std::uint32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// The unit must fit in 16 bits, as higher bits are lost in the casts. 0x20AC goes out as AC 20 in
// little-endian order, 20 AC in big-endian.
void AppendUnit(std::string& out, std::uint32_t unit, bool bigEndian) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
}

// The next code point of UTF-8 (surrogates allowed), or nothing for a malformed sequence.
std::optional<std::uint32_t> NextCodePoint(std::string_view s, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    int length = 0;
    std::uint32_t c = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    // C0 and C1 could only begin an overlong form and 80 to BF only continue a sequence, so none
    // of them is accepted as a lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return std::nullopt;
    }
    // Checked before the loop reads on, so a sequence cut off by the end of the text counts as
    // malformed.
    if (i + static_cast<std::size_t>(length) > s.size()) {
        return std::nullopt;
    }
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // Indexed by sequence length, this refuses overlong forms: E0 80 80 decodes to 0, below the
    // 0x800 that three bytes must reach.
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10FFFF) {
        return std::nullopt;
    }
    i += static_cast<std::size_t>(length);
    return c;
}

}  // namespace

ProfileText DecodeProfileText(std::string_view bytes) {
    ProfileText out;
    const bool le = bytes.starts_with(kLeMark);
    const bool be = bytes.starts_with(kBeMark);
    if (!le && !be) {
        out.Text = std::string(bytes);
        return out;
    }
    out.Encoding = le ? TextEncoding::Utf16Le : TextEncoding::Utf16Be;
    bytes.remove_prefix(2);
    // Units are read in pairs of bytes, so a leftover byte is set aside here and put back last
    // when encoding.
    if (bytes.size() % 2 != 0) {
        out.OddByte = std::string(bytes.substr(bytes.size() - 1));
        bytes.remove_suffix(1);
    }
    auto unitAt = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return le ? static_cast<std::uint32_t>(a | (b << 8))
                  : static_cast<std::uint32_t>((a << 8) | b);
    };
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const std::uint32_t unit = unitAt(i);
        // Only a high unit directly followed by a low one is joined: D83D DE00 gives 0x10000 +
        // 0xF400 + 0x200 = 0x1F600. A surrogate without its partner goes through alone.
        if (IsHigh(unit) && i + 2 < bytes.size() && IsLow(unitAt(i + 2))) {
            AppendUtf8(out.Text, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00));
            i += 2;
        } else {
            AppendUtf8(out.Text, unit);
        }
    }
    return out;
}

std::optional<std::string> EncodeProfileText(const ProfileText& text) {
    if (text.Encoding == TextEncoding::EightBit) {
        return text.Text;
    }
    const bool be = text.Encoding == TextEncoding::Utf16Be;
    std::string out(be ? kBeMark : kLeMark);
    const std::string_view s = text.Text;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = NextCodePoint(s, i);
        // One malformed sequence gives up the whole result, so a half-converted file is never
        // returned.
        if (!c) {
            return std::nullopt;
        }
        if (*c >= 0x10000) {
            // The reverse of the joining above: 0x1F600 less 0x10000 is 0xF600, whose upper bits
            // 0x3D give D83D and lower ten bits 0x200 give DE00.
            AppendUnit(out, 0xD800 + ((*c - 0x10000) >> 10), be);
            AppendUnit(out, 0xDC00 + ((*c - 0x10000) & 0x3FF), be);
        } else {
            AppendUnit(out, *c, be);
        }
    }
    return out + text.OddByte;
}

}  // namespace quenlor
