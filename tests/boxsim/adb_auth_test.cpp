// The box's side of adb's key authentication, against key pairs made by `adb keygen` and
// tokens signed as adb signs them.
#include "adb_auth.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "temp_folder.h"
#include "test_adb_server.h"

namespace quenlor::boxsim {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so callers get no error from here.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What adb does with a token: RSA_sign(NID_sha1, token, ...) with its private key.
std::string Sign(const fs::path& privateKey, const std::string& token) {
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(privateKey.c_str(), "r"),
                                                       std::fclose);
    if (!file) {
        return {};
    }
    // A key that cannot be read leaves key null and so context null, which the check below turns
    // into an empty signature. The owners are released in reverse order: context, key, then file.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
        key ? EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr) : nullptr, EVP_PKEY_CTX_free);
    std::size_t length = 0;
    const auto* tbs = reinterpret_cast<const unsigned char*>(token.data());
    // Setting SHA-1 does not hash the token. EVP_PKEY_sign takes its input as a finished digest,
    // so the token must be 20 bytes long, and the padding adds the SHA-1 identifier around it as
    // RSA_sign does. The last call passes no buffer and asks just for the size to allocate.
    if (!context || EVP_PKEY_sign_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_CTX_set_signature_md(context.get(), EVP_sha1()) != 1 ||
        EVP_PKEY_sign(context.get(), nullptr, &length, tbs, token.size()) != 1) {
        return {};
    }
    std::string signature(length, '\0');
    if (EVP_PKEY_sign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                      tbs, token.size()) != 1) {
        return {};
    }
    // The size asked for first is an upper bound; the second call sets length to the bytes really
    // written.
    signature.resize(length);
    return signature;
}

std::string Base64(const std::string& bytes) {
    // Four characters for each started group of three bytes, plus the NUL that EVP_EncodeBlock
    // appends. "short" has 5 bytes: 4 * (7 / 3) + 1 = 9 are reserved, 8 are returned, and the
    // resize drops the NUL.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// Both key pairs are made once and shared by the tests, which just read them. folder_ has to be
// set before Listed() or Other() is called, as both build their path from it.
class AdbAuth : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new test::TempFolder;
        ASSERT_TRUE(test::MakeAdbKey(Listed()));
        ASSERT_TRUE(test::MakeAdbKey(Other()));
    }
    static void TearDownTestSuite() { delete folder_; }

    static std::string Listed() { return folder_->Path() / "listed"; }
    static std::string Other() { return folder_->Path() / "other"; }
    static std::shared_ptr<const AdbKeys> ListedKeys() {
        std::string error;
        auto keys = AdbKeys::Parse(ReadFile(Listed() + ".pub"), error);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(error, "");
        return keys;
    }

    static test::TempFolder* folder_;
};

test::TempFolder* AdbAuth::folder_ = nullptr;

TEST_F(AdbAuth, OnlyTheLastTokenSignedByAListedKeyConnects) {
    AdbAuthGate gate(ListedKeys());
    EXPECT_FALSE(gate.Passed());
    auto reply = gate.OnConnect();
    ASSERT_EQ(reply.What, AdbAuthGate::Reply::Token);
    ASSERT_EQ(reply.Data.size(), kAuthTokenSize);
    const std::string first = reply.Data;

    // Each refused signature brings a fresh token, so the host can try its next key.
    const std::string refused[] = {
        Sign(Other(), first),
        std::string(256, 'x'),
        "",
        // The token before the last one: a recorded answer cannot be played again.
        Sign(Listed(), first),
    };
    // The four answers were built from the first token before the loop. Answer 0 meets the token
    // it was made for and fails for its key. By answer 3, three refusals have replaced that token,
    // so a listed key's signature fails for its age.
    std::string last = first;
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        if (i == 3) {
            ASSERT_NE(last, first);
        }
        reply = gate.OnAuth(kAuthSignature, refused[i]);
        ASSERT_EQ(reply.What, AdbAuthGate::Reply::Token) << i;
        EXPECT_NE(reply.Data, last) << i;
        last = reply.Data;
        EXPECT_FALSE(gate.Passed()) << i;
    }
    // A key offered for acceptance is never accepted, not even a listed one.
    for (const std::string& offered : {ReadFile(Listed() + ".pub"), ReadFile(Other() + ".pub")}) {
        // adb sends its public key with a closing NUL, hence the added byte.
        EXPECT_EQ(gate.OnAuth(kAuthRsaPublicKey, offered + '\0').What, AdbAuthGate::Reply::Nothing);
        EXPECT_FALSE(gate.Passed());
    }
    // The offers above drew no new token, so the one from the last refusal still stands and its
    // signature connects.
    reply = gate.OnAuth(kAuthSignature, Sign(Listed(), last));
    EXPECT_EQ(reply.What, AdbAuthGate::Reply::Connect);
    EXPECT_TRUE(gate.Passed());
    // The same valid signature gets no answer once the gate has passed.
    EXPECT_EQ(gate.OnAuth(kAuthSignature, Sign(Listed(), last)).What, AdbAuthGate::Reply::Nothing);
    // A new handshake on the same line asks again.
    EXPECT_EQ(gate.OnConnect().What, AdbAuthGate::Reply::Token);
    EXPECT_FALSE(gate.Passed());
}

// A null key set means no authentication: the gate has passed from construction, a connect is
// answered at once, and a signature nobody asked for is ignored.
TEST_F(AdbAuth, WithoutKeysEveryHostConnects) {
    AdbAuthGate gate(nullptr);
    EXPECT_TRUE(gate.Passed());
    EXPECT_EQ(gate.OnConnect().What, AdbAuthGate::Reply::Connect);
    EXPECT_EQ(gate.OnAuth(kAuthSignature, "x").What, AdbAuthGate::Reply::Nothing);
}

TEST_F(AdbAuth, KeyFileHoldsEveryLineOrIsRefused) {
    const std::string listed = ReadFile(Listed() + ".pub");
    const std::string other = ReadFile(Other() + ".pub");
    // The base64 text ends at the first space; the key's comment follows it.
    const std::string bare = listed.substr(0, listed.find(' '));
    std::string error;
    // Blank lines, CRLF and a key without its comment, as an edited adb_keys may hold them.
    const auto both = AdbKeys::Parse("\r\n" + bare + "\r\n\n  " + other, error);
    ASSERT_NE(both, nullptr) << error;
    EXPECT_EQ(both->Size(), 2u);
    const std::string token(kAuthTokenSize, '\x5a');
    EXPECT_TRUE(both->Verify(token, Sign(Listed(), token)));
    EXPECT_TRUE(both->Verify(token, Sign(Other(), token)));
    // A listed key's signature counts just for the token it was made over.
    EXPECT_FALSE(both->Verify(std::string(kAuthTokenSize, 'y'), Sign(Other(), token)));

    // The key's own bytes (Android's RSAPublicKey, 524 of them), to make what is no key.
    std::string bytes(bare.size(), '\0');
    // 524 bytes encode to 700 characters, and EVP_DecodeBlock counts the padding as data, so it
    // returns 525. The check therefore asks for at least 524 and the resize drops the extra byte.
    ASSERT_GE(EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                              reinterpret_cast<const unsigned char*>(bare.data()),
                              static_cast<int>(bare.size())),
              524);
    bytes.resize(524);
    std::string halfSize = bytes;
    halfSize[0] = 32;  // a 1024-bit modulus: not a key this format carries
    // Each text breaks one rule. The re-encoded ones are valid base64 with a wrong length or
    // modulus size; cutting 4 characters leaves 522 bytes. The last must stay last, as the check
    // after the loop reads the error it leaves behind.
    const std::string bad[] = {
        "not base64!",
        Base64("short"),
        Base64(halfSize),
        Base64(bytes + "trailing"),
        bare.substr(0, bare.size() - 4),
        listed + "\n" + bare.substr(1),
    };
    for (const std::string& text : bad) {
        error.clear();
        EXPECT_EQ(AdbKeys::Parse(text, error), nullptr) << text;
        EXPECT_NE(error, "") << text;
    }
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;

    // On Linux a directory can be opened as a file and fail only when read, so it is tried beside
    // a path that does not exist.
    for (const fs::path& notAFile : {folder_->Path(), folder_->Path() / "missing"}) {
        error.clear();
        EXPECT_EQ(AdbKeys::Load(notAFile, error), nullptr);
        EXPECT_NE(error, "");
    }
    error.clear();
    const auto loaded = AdbKeys::Load(Listed() + ".pub", error);
    ASSERT_NE(loaded, nullptr) << error;
    EXPECT_EQ(loaded->Size(), 1u);
}

}  // namespace
}  // namespace quenlor::boxsim
