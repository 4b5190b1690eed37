#pragma once
// The encodings a config.ini may come in, as the platform's profile functions tell them apart:
// UTF-16 with its byte-order mark (little- or big-endian, as Windows' own profile functions
// write it), else 8-bit text (which may start with a UTF-8 mark, kept in the text).
// The profile rules work on 8-bit text, so UTF-16 is turned into UTF-8 for them and back into
// UTF-16 for the file, byte for byte where nothing changed.
#include <optional>
#include <string>
#include <string_view>

namespace quenlor {

enum class TextEncoding { EightBit, Utf16Le, Utf16Be };

struct ProfileText {
    TextEncoding Encoding = TextEncoding::EightBit;
    // UTF-8 for a UTF-16 file, without its mark; a lone surrogate is kept as its three-byte
    // form (WTF-8), so that any file comes back as it was.
    std::string Text;
    std::string OddByte;  // a UTF-16 file's last byte when its length is odd
};

ProfileText DecodeProfileText(std::string_view bytes);

// The file's bytes in the text's encoding, with its mark; nothing when the text holds bytes
// that are not UTF-8 and so cannot go into a UTF-16 file.
std::optional<std::string> EncodeProfileText(const ProfileText& text);

}  // namespace quenlor
