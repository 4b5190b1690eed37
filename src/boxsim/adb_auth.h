#pragma once
// A box's adbd authentication: the host proves it holds one of the keys the box lists by
// signing a random token; a key the box does not list is never accepted (a real box would ask
// the person in front of it, and adb reports the box as unauthorized meanwhile).
#include <openssl/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quenlor::boxsim {

// AUTH's first argument.
inline constexpr std::uint32_t kAuthToken = 1;
inline constexpr std::uint32_t kAuthSignature = 2;
inline constexpr std::uint32_t kAuthRsaPublicKey = 3;
inline constexpr std::size_t kAuthTokenSize = 20;

class AdbKeys {
  public:
    // One key a line in adb's public key format (base64 of Android's RSAPublicKey struct for
    // a 2048-bit key, optionally followed by a blank and "user@host"), as adb keygen writes
    // it and a box's adb_keys holds it; blank lines are skipped. Null with a reason in error
    // when a line is no such key.
    static std::shared_ptr<const AdbKeys> Parse(std::string_view text, std::string& error);
    static std::shared_ptr<const AdbKeys> Load(const std::filesystem::path& file,
                                               std::string& error);

    std::size_t Size() const { return keys_.size(); }
    // True when one of the keys made signature over token as adb signs: RSA PKCS#1 v1.5 with
    // the token taken as a SHA-1 digest.
    bool Verify(std::string_view token, std::string_view signature) const;

  private:
    std::vector<std::shared_ptr<EVP_PKEY>> keys_;
};

// The authentication state of one connection.
class AdbAuthGate {
  public:
    // Null keys: the box asks for no authentication.
    explicit AdbAuthGate(std::shared_ptr<const AdbKeys> keys) : keys_(std::move(keys)) {}

    struct Reply {
        enum Kind { Nothing, Connect, Token } What = Nothing;
        std::string Data;  // the token to send, for Token
    };

    // The host may use the box's services.
    bool Passed() const { return !keys_ || passed_; }
    // The host's CNXN: answered at once without keys, else with a fresh token to sign.
    Reply OnConnect();
    // The host's AUTH: a signature of the last token by a listed key connects; any other
    // signature gets a fresh token (the host then tries its next key); a public key offered
    // for acceptance is never answered.
    Reply OnAuth(std::uint32_t type, std::string_view data);

  private:
    Reply NewToken();

    std::shared_ptr<const AdbKeys> keys_;
    std::string token_;  // the token the host must sign; empty when none is out
    bool passed_ = false;
};

}  // namespace quenlor::boxsim
