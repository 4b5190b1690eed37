#include "burn/serial_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace quenlor {
namespace {

struct Derived {
    std::string Serial;
    std::string Mac;
    std::string Tagged;
    std::string Escapes;
};

// Raw strings: the escapes hold two real backslashes before each x.
const Derived kDerivations[] = {
    {"0123456789ABCDEF0123456789abcdef", "45:67:89:ab:cd:ef",
     "01070422345010626789AB08032CDE12012F04042012303122456789abcdef",
     R"(\\x45\\x67\\x89\\xab\\xcd\\xef)"},
    {"FFFF000011112222333344445555AAAA", "44:44:55:55:AA:AA",
     "FF07042FF0001062001111080322221201220404233330312244445555AAAA",
     R"(\\x44\\x44\\x55\\x55\\xAA\\xAA)"},
    // Short texts are cut, never rejected: pieces past the end are empty.
    {"", ":::::", "070420106208032120120404203122", R"(\\x\\x\\x\\x\\x\\x)"},
    {"0123456789ABCDEF0123", ":::::",
     "01070422345010626789AB08032CDE12012F040420123"
     "03122",
     R"(\\x\\x\\x\\x\\x\\x)"},
    {"0123456789ABCDEF01234", "4:::::",
     "01070422345010626789AB08032CDE12012F04042012303122"
     "4",
     R"(\\x4\\x\\x\\x\\x\\x)"},
    {"01", ":::::", "01070420106208032120120404203122", R"(\\x\\x\\x\\x\\x\\x)"},
    // Longer texts: only the slices count, the tail is dropped.
    {"0123456789ABCDEF0123456789abcdefXYZ", "45:67:89:ab:cd:ef",
     "01070422345010626789AB08032CDE12012F04042012303122456789abcdef",
     R"(\\x45\\x67\\x89\\xab\\xcd\\xef)"},
};

TEST(SerialRules, DerivedTextsFollowTheSlices) {
    for (const Derived& d : kDerivations) {
        SCOPED_TRACE(d.Serial);
        EXPECT_EQ(SerialToMac(d.Serial), d.Mac);
        EXPECT_EQ(SerialToTaggedString(d.Serial), d.Tagged);
        EXPECT_EQ(SerialToMacEscapes(d.Serial), d.Escapes);
    }
}

TEST(SerialRules, ValidSerialGivesFixedLengths) {
    const std::string serial = "0123456789ABCDEF0123456789abcdef";
    EXPECT_EQ(SerialToMac(serial).size(), 17u);
    EXPECT_EQ(SerialToTaggedString(serial).size(), 62u);
    EXPECT_EQ(SerialToMacEscapes(serial).size(), 30u);
}

TEST(SerialRules, TaggedStringGivesBackItsSerialAndNothingElse) {
    const std::string serial = "0123456789ABCDEF0123456789abcdef";
    const std::string tagged = SerialToTaggedString(serial);
    EXPECT_EQ(SerialFromTaggedString(tagged), serial);
    for (const std::string& other :
         {std::string(), tagged.substr(0, 61), tagged + "0", std::string(62, '\0'),
          std::string("01070432345010626789AB08032CDE12012F04042012303122456789abcdef"),  // a tag
          std::string("01070422345010626789AB08032CDE12012G04042012303122456789abcdef")}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(SerialFromTaggedString(other), std::nullopt);
    }
}

TEST(SerialRules, TheFirstTwentyDigitsAndTheMacMakeTheWholeSerial) {
    const std::string serial = "0123456789ABCDEF0123456789abcdef";
    EXPECT_EQ(SerialFromKeptParts(serial.substr(0, 20), SerialToMac(serial)), serial);
    EXPECT_EQ(SerialFromKeptParts("0123456789ABCDEF0123", "45:67:89:AB:CD:EF"),
              "0123456789ABCDEF0123456789ABCDEF");
    const std::pair<std::string, std::string> others[] = {
        {serial, SerialToMac(serial)},                        // a whole serial stays as it is
        {serial.substr(0, 19), SerialToMac(serial)},          // too short
        {"0123456789ABCDEF012G", SerialToMac(serial)},        // not hex
        {serial.substr(0, 20), ""},                           // no MAC read
        {serial.substr(0, 20), "45-67-89-ab-cd-ef"},          // not a MAC
        {serial.substr(0, 20), "\\x45\\x67\\x89\\xab\\xcd"},  // escaped bytes
    };
    for (const auto& [first, mac] : others) {
        SCOPED_TRACE(first + " " + mac);
        EXPECT_EQ(SerialFromKeptParts(first, mac), std::nullopt);
    }
}

TEST(SerialRules, IsHexSerialAcceptsOnlyHexDigits) {
    const struct {
        std::string Text;
        bool Hex;
    } cases[] = {
        {"0123456789abcdefABCDEF", true},
        {"", true},  // the length test rules it out first
        {std::string(31, 'a'), true},
        {std::string(33, 'F'), true},
        {"0123456789ABCDEF0123456789abcdeg", false},
        {"0123456789ABCDEF 123456789abcdef", false},
        {" 0123456789ABCDEF0123456789abcde", false},
        {"0123456789ABCDEF0123456789abcde ", false},
        {"45:67:89:ab:cd:ef", false},
        {"0123456789ABCDEF0123456789abcd\xEF\xBC\xA1", false},  // a full-width letter
        {std::string("01\0"
                     "23",
                     5),
         false},
        {"0x12", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(IsHexSerial(c.Text), c.Hex);
    }
}

}  // namespace
}  // namespace quenlor
