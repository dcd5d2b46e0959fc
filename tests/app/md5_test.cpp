/*
 * Tests the incremental Md5 class: Update may be called any number of times with pieces of the
 * message, and HexDigest gives the 32-character lowercase hex digest. The table mixes standard
 * messages with lengths around the 64-byte block and its padding, and each message is also fed one
 * byte at a time. Further tests use uneven chunk sizes over many blocks and check that finalizing
 * or reading the digest twice changes nothing.
 */
#include "app/md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::string DigestOf(const std::string& message)
{
    Md5 md5;
    md5.Update(message);
    return md5.HexDigest();
}

struct Md5Case {
    const char* name;
    std::string message;
    const char* digest;  // from md5sum
};

void PrintTo(const Md5Case& c, std::ostream* os)
{
    *os << c.name;
}

// 55 bytes leave room in one 64-byte block for the 0x80 byte and the 8-byte length (55 + 1 + 8 =
// 64). At 56 bytes that no longer fits, so padding spills into a second block.
const Md5Case kMd5Cases[] = {
    {"Empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
    {"A", "a", "0cc175b9c0f1b6a831c399e269772661"},
    {"Abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"MessageDigest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"Alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"Alnum", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"EightyDigits", "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    // Lengths around the padding boundaries: one byte of padding, a whole extra block, ...
    {"Length55", std::string(55, 'x'), "04364420e25c512fd958a70738aa8f72"},
    {"Length56", std::string(56, 'x'), "668a72d5ba17f08e62dabcafad6db14b"},
    {"Length63", std::string(63, 'x'), "7dc2ca208106a2f703567bdff99d8981"},
    {"Length64", std::string(64, 'x'), "c1bb4f81d892b2d57947682aeb252456"},
    {"Length65", std::string(65, 'x'), "1bc932052302d074bdec39795fe00cf6"},
    {"Length1000", std::string(1000, 'x'), "398533d48111e9f664b1f64cb10c4b63"},
};

class Md5Vectors : public ::testing::TestWithParam<Md5Case> {};

TEST_P(Md5Vectors, MatchesReferenceDigest)
{
    EXPECT_EQ(DigestOf(GetParam().message), GetParam().digest);
}

// The same message fed byte by byte gives the same digest as in one piece.
TEST_P(Md5Vectors, ByteWiseFeedGivesSameDigest)
{
    Md5 md5;
    for (char c : GetParam().message)
        md5.Update(&c, 1);
    EXPECT_EQ(md5.HexDigest(), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(Rfc1321AndBoundaries, Md5Vectors, ::testing::ValuesIn(kMd5Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Md5, UnevenChunksAcrossBlocksMatchReference)
{
    // 256,000 bytes 0..255 repeated, digest from Python's hashlib.
    std::string message;
    for (int i = 0; i < 256000; ++i)
        message += static_cast<char>(i % 256);
    // Chunk sizes cycle through 1, 63, 64, 65, 7, 4096 and 65536, so pieces start and end at many
    // offsets within a block and some span many blocks. The last piece is cut to whatever remains.
    const size_t chunks[] = {1, 63, 64, 65, 7, 4096, 65536};
    Md5 md5;
    size_t pos = 0;
    for (size_t i = 0; pos < message.size(); ++i) {
        const size_t take = std::min(chunks[i % std::size(chunks)], message.size() - pos);
        md5.Update(message.data() + pos, take);
        pos += take;
    }
    EXPECT_EQ(md5.HexDigest(), "1da708a75e25110b1341d16814feb52d");
}

TEST(Md5, HexDigestTwiceGivesSameText)
{
    Md5 md5;
    md5.Update(std::string("abc"));
    const std::string first = md5.HexDigest();
    EXPECT_EQ(first, "900150983cd24fb0d6963f7d28e17f72");
    // Reading the digest does not alter the state, so a second call gives the same text.
    EXPECT_EQ(md5.HexDigest(), first);
}

TEST(Md5, FinalizeThenHexDigestDoesNotPadTwice)
{
    Md5 md5;
    md5.Update(std::string("message digest"));
    // A second Finalize, and the HexDigest after it, must not add padding again to the finished
    // state.
    md5.Finalize();
    md5.Finalize();
    EXPECT_EQ(md5.HexDigest(), "f96b697d7cb7938d525a2f31aaf161d0");
}

}  // namespace
