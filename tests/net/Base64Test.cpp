#include <gtest/gtest.h>

#include <string>

#include "net/Base64.h"

namespace vorn::misc {
namespace {

std::string Encode(const std::string& bytes)
{
    std::string out = "stale";
    CBase64().Encode(out, bytes.data(), bytes.size());
    return out;
}

TEST(Base64, MatchesTheStandardVectors)
{
    struct Case {
        const char* input;
        const char* output;
    };
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.output, Encode(c.input)) << c.input;
}

TEST(Base64, FiftySevenBytesGiveSeventySixCharactersOnOneLine)
{
    const std::string out = Encode(std::string(57, '\xAB'));
    EXPECT_EQ(76u, out.size());
    EXPECT_EQ(std::string::npos, out.find_first_of("\r\n="));
}

TEST(Base64, EncodesEveryByteValue)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    const std::string out = Encode(bytes);
    // Decoded again by hand, every byte comes back.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string decoded;
    unsigned accumulator = 0, bits = 0;
    for (char c : out) {
        if (c == '=') break;
        accumulator = (accumulator << 6) | static_cast<unsigned>(alphabet.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            decoded += static_cast<char>((accumulator >> bits) & 0xFF);
        }
    }
    EXPECT_EQ(bytes, decoded);
    EXPECT_EQ("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g", out.substr(0, 44));
    EXPECT_EQ("/P3+/w==", out.substr(out.size() - 8));
}

TEST(Base64, LinesAreWrappedAtTheGivenLength)
{
    const std::string bytes(100, 'x');
    const std::string lines = CBase64::EncodeLines(bytes.data(), bytes.size(), 76);
    const std::string flat = Encode(bytes);
    EXPECT_EQ(flat.substr(0, 76) + "\r\n" + flat.substr(76) + "\r\n", lines);
    EXPECT_EQ("", CBase64::EncodeLines("", 0, 76));
}

}  // namespace
}  // namespace vorn::misc
