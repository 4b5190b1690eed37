#pragma once
// The serials and the address the tests write into boxes and lists, defined once: a test
// program's files are compiled as one, where a second definition would clash.
namespace quenlor::test {

// Upper- and lower-case hex digits, so a slip in case shows.
inline constexpr const char* kSerial = "0123456789ABCDEF0123456789abcdef";
// A bench address the recorded command lines carry; nothing is sent to it.
inline constexpr const char* kAddress = "192.168.1.101";
// Serials whose digits tell at a glance which one went where.
inline constexpr const char* kS1 = "11111111111111111111111111111111";
inline constexpr const char* kS2 = "22222222222222222222222222222222";
inline constexpr const char* kS3 = "33333333333333333333333333333333";

}  // namespace quenlor::test
