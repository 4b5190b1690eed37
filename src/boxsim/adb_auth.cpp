/*
 * Reads a list of adb public keys into OpenSSL keys and runs the challenge by which a host proves
 * it holds one of them. Load checks and reads the file, and Parse decodes each line from base64
 * and builds a key from its bytes. A gate then keeps one token at a time: OnConnect hands it out,
 * and OnAuth checks the signature against the keys and either lets the host in or replaces the
 * token.
 */
#include "adb_auth.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <fstream>
#include <iterator>

namespace quenlor::boxsim {

namespace {

// Android's RSAPublicKey: modulus size in 32-bit words, n0inv, modulus and R^2 mod n as
// little-endian bytes, exponent; only 2048-bit keys exist in this format.
constexpr std::size_t kModulusBytes = 256;
// 524 bytes: the modulus starts at offset 8 and the exponent at 520. In base64 that is 700
// characters, the last one a "=".
constexpr std::size_t kKeyStructSize = 4 + 4 + kModulusBytes + kModulusBytes + 4;
// Far more than any list of keys; a larger file is not one.
constexpr std::uintmax_t kLargestKeyFile = 1024 * 1024;

// Builds the value byte by byte, so the host's own byte order does not matter: 01 00 01 00 gives
// 65537. The casts come before the shifts because a byte shifted by 24 as a signed int could
// overflow.
std::uint32_t Word(const unsigned char* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

std::string DecodeBase64(std::string_view text, bool& valid) {
    valid = !text.empty() && text.size() % 4 == 0;
    if (!valid) {
        return {};
    }
    std::string out(text.size() / 4 * 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    valid = length >= 0;
    if (!valid) {
        return {};
    }
    // EVP_DecodeBlock counts the padding as zero bytes.
    std::size_t padding = 0;
    // For a key line, 700 characters decode to 525 bytes, and the one "=" takes off the last,
    // leaving the 524 that PublicKey demands.
    for (std::size_t i = text.size(); i > 0 && text[i - 1] == '=' && padding < 2; --i) {
        ++padding;
    }
    out.resize(static_cast<std::size_t>(length) - padding);
    return out;
}

std::shared_ptr<EVP_PKEY> PublicKey(const std::string& bytes) {
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
    // The size is tested first, so Word and the fixed offsets below stay inside the buffer. The
    // first word must be 64, the 32-bit words in 256 bytes.
    if (bytes.size() != kKeyStructSize || Word(raw) != kModulusBytes / 4) {
        return nullptr;
    }
    // Only the modulus and the exponent are used; n0inv and R^2 are skipped, as OpenSSL works out
    // such values itself. Both numbers must live until OSSL_PARAM_BLD_to_param has run, since the
    // builder refers to them.
    std::unique_ptr<BIGNUM, decltype(&BN_free)> n(BN_lebin2bn(raw + 8, kModulusBytes, nullptr),
                                                  BN_free);
    std::unique_ptr<BIGNUM, decltype(&BN_free)> e(BN_new(), BN_free);
    std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> build(OSSL_PARAM_BLD_new(),
                                                                          OSSL_PARAM_BLD_free);
    if (!n || !e || !build || BN_set_word(e.get(), Word(raw + 8 + 2 * kModulusBytes)) != 1 ||
        BN_is_zero(n.get()) ||
        OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
        OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1) {
        return nullptr;
    }
    std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(
        OSSL_PARAM_BLD_to_param(build.get()), OSSL_PARAM_free);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
        EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY* key = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
        ERR_clear_error();
        return nullptr;
    }
    return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

// EVP_PKEY_verify takes a digest, not a message, so the token goes in unhashed; its 20 bytes are
// just the length of a SHA-1 digest.
bool VerifiedBy(EVP_PKEY* key, std::string_view token, std::string_view signature) {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
        EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr), EVP_PKEY_CTX_free);
    const bool verified =
        context && EVP_PKEY_verify_init(context.get()) == 1 &&
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) == 1 &&
        EVP_PKEY_CTX_set_signature_md(context.get(), EVP_sha1()) == 1 &&
        EVP_PKEY_verify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                        signature.size(), reinterpret_cast<const unsigned char*>(token.data()),
                        token.size()) == 1;
    // A signature by another key is an ordinary outcome when several are tried, so its errors are
    // not left in the thread's OpenSSL queue for a later call to find.
    ERR_clear_error();
    return verified;
}

}  // namespace

// One bad line rejects the whole list. Text without keys gives an empty list, not null, and the
// two differ for the gate: an empty list lets no host in, while null asks for no authentication.
std::shared_ptr<const AdbKeys> AdbKeys::Parse(std::string_view text, std::string& error) {
    auto keys = std::make_shared<AdbKeys>();
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos) {
            continue;
        }
        line.remove_prefix(first);
        bool valid = false;
        const std::string bytes = DecodeBase64(line.substr(0, line.find_first_of(" \t\r")), valid);
        std::shared_ptr<EVP_PKEY> key = valid ? PublicKey(bytes) : nullptr;
        if (!key) {
            error = "line " + std::to_string(lineNumber) +
                    " is not an adb public key (base64 of a 2048-bit RSAPublicKey)";
            return nullptr;
        }
        keys->keys_.push_back(std::move(key));
    }
    return keys;
}

std::shared_ptr<const AdbKeys> AdbKeys::Load(const std::filesystem::path& file,
                                             std::string& error) {
    std::error_code ec;
    // The error_code forms do not throw. A failed file_size returns the largest value of its type,
    // so the size test also catches that case.
    if (!std::filesystem::is_regular_file(file, ec) ||
        std::filesystem::file_size(file, ec) > kLargestKeyFile) {
        error = file.string() + " is not a file of adb public keys";
        return nullptr;
    }
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        error = "cannot read " + file.string();
        return nullptr;
    }
    auto keys = Parse(text, error);
    if (!keys) {
        error = file.string() + ": " + error;
    }
    return keys;
}

bool AdbKeys::Verify(std::string_view token, std::string_view signature) const {
    for (const auto& key : keys_) {
        if (VerifiedBy(key.get(), token, signature)) {
            return true;
        }
    }
    return false;
}

AdbAuthGate::Reply AdbAuthGate::NewToken() {
    token_.assign(kAuthTokenSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(token_.data()), kAuthTokenSize) != 1) {
        // Without a token nobody can connect; the host gives up after its time-out.
        token_.clear();
        // The empty token makes OnAuth ignore every signature until another CNXN brings a new
        // token.
        return {};
    }
    return {Reply::Token, token_};
}

AdbAuthGate::Reply AdbAuthGate::OnConnect() {
    if (!keys_) {
        return {Reply::Connect, {}};
    }
    // A new handshake on the same line starts over, as a box's adbd does.
    passed_ = false;
    return NewToken();
}

AdbAuthGate::Reply AdbAuthGate::OnAuth(std::uint32_t type, std::string_view data) {
    // An offered public key ends here too and leaves the token valid, so the host can still sign
    // it.
    if (!keys_ || passed_ || token_.empty() || type != kAuthSignature) {
        return {};
    }
    if (keys_->Verify(token_, data)) {
        passed_ = true;
        // The token is used up, so the same signature cannot pass a second time.
        token_.clear();
        return {Reply::Connect, {}};
    }
    return NewToken();
}

}  // namespace quenlor::boxsim
