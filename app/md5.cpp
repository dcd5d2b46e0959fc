/*
 * Computes MD5 digests incrementally. Update copies input into a 64-byte buffer and runs Transform
 * each time the buffer fills. Finalize feeds the 0x80 padding and the 64-bit little-endian bit
 * length back through Update, so the last blocks take the same path as the data. It then stores
 * the digest and resets the running state. HexDigest finalizes once and formats the stored digest.
 */
#include "app/md5.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kStartState[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

// Per-step shift amounts, four per round.
constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// floor(abs(sin(i + 1)) * 2^32), the additive constants of the 64 steps.
constexpr uint32_t kSines[64] = {
    0xd76aa478u, 0xe8c7b756u, 0x242070dbu, 0xc1bdceeeu, 0xf57c0fafu, 0x4787c62au, 0xa8304613u,
    0xfd469501u, 0x698098d8u, 0x8b44f7afu, 0xffff5bb1u, 0x895cd7beu, 0x6b901122u, 0xfd987193u,
    0xa679438eu, 0x49b40821u, 0xf61e2562u, 0xc040b340u, 0x265e5a51u, 0xe9b6c7aau, 0xd62f105du,
    0x02441453u, 0xd8a1e681u, 0xe7d3fbc8u, 0x21e1cde6u, 0xc33707d6u, 0xf4d50d87u, 0x455a14edu,
    0xa9e3e905u, 0xfcefa3f8u, 0x676f02d9u, 0x8d2a4c8au, 0xfffa3942u, 0x8771f681u, 0x6d9d6122u,
    0xfde5380cu, 0xa4beea44u, 0x4bdecfa9u, 0xf6bb4b60u, 0xbebfbc70u, 0x289b7ec6u, 0xeaa127fau,
    0xd4ef3085u, 0x04881d05u, 0xd9d4d039u, 0xe6db99e5u, 0x1fa27cf8u, 0xc4ac5665u, 0xf4292244u,
    0x432aff97u, 0xab9423a7u, 0xfc93a039u, 0x655b59c3u, 0x8f0ccc92u, 0xffeff47du, 0x85845dd1u,
    0x6fa87e4fu, 0xfe2ce6e0u, 0xa3014314u, 0x4e0811a1u, 0xf7537e82u, 0xbd3af235u, 0x2ad7d2bbu,
    0xeb86d391u};

uint32_t RotateLeft(uint32_t x, int n)
{
    // n is always a value from kShifts (4 to 23), so neither shift reaches 32.
    return (x << n) | (x >> (32 - n));
}

void AddBits(uint32_t bitCount[2], uint32_t bits)
{
    // bitCount is one 64-bit count split over two words. If the low word is smaller after adding,
    // it wrapped, so the carry goes to the high word.
    uint32_t low = bitCount[0] + bits;
    if (low < bitCount[0])
        ++bitCount[1];
    bitCount[0] = low;
}

}  // namespace

Md5::Md5() : state{}, bitCount{0, 0}, buffer{}, fill(0), finalized(false), digest{}
{
    std::memcpy(state, kStartState, sizeof(state));
}

void Md5::Update(const void* bytes, size_t length)
{
    const uint8_t* input = static_cast<const uint8_t*>(bytes);
    while (length > 0) {
        // Bytes are taken only up to the end of the current block, so a long input is consumed one
        // 64-byte block at a time.
        size_t take = sizeof(buffer) - fill;
        if (take > length)
            take = length;
        std::memcpy(buffer + fill, input, take);
        fill += static_cast<uint32_t>(take);
        input += take;
        length -= take;
        if (fill == sizeof(buffer))
            Transform();
    }
}

void Md5::Transform()
{
    if (fill == 0)
        return;
    // Only whole blocks are counted here; the bytes still waiting in the buffer are added in
    // Finalize.
    AddBits(bitCount, 512);
    fill = 0;

    uint32_t words[16];
    for (int i = 0; i < 16; ++i) {
        // Words are read little-endian, as MD5 requires, whatever the host's byte order.
        words[i] = static_cast<uint32_t>(buffer[i * 4]) |
                   (static_cast<uint32_t>(buffer[i * 4 + 1]) << 8) |
                   (static_cast<uint32_t>(buffer[i * 4 + 2]) << 16) |
                   (static_cast<uint32_t>(buffer[i * 4 + 3]) << 24);
    }

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int step = 0; step < 64; ++step) {
        const int round = step / 16;
        uint32_t f;
        int index;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            index = step;
            break;
        case 1:
            f = (d & b) | (~d & c);
            // Each round reads the sixteen words in its own order. Round two starts at word 1 and
            // steps by 5 (step 16 gives 1, step 17 gives 6). Round three starts at word 5 and
            // steps by 3. Round four starts at word 0 and steps by 7. All of these are taken
            // modulo 16.
            index = (5 * step + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            index = (3 * step + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            index = (7 * step) % 16;
            break;
        }
        const uint32_t next = b + RotateLeft(a + f + kSines[step] + words[index], kShifts[round][step % 4]);
        // The registers rotate: the new value becomes b, and a, c and d each take the place of a
        // neighbour.
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void Md5::Finalize()
{
    if (finalized)
        return;

    // The length is taken before padding: the blocks the padding completes add to bitCount too.
    uint32_t total[2] = {bitCount[0], bitCount[1]};
    AddBits(total, fill * 8);
    uint8_t lengthBytes[8];
    for (int i = 0; i < 4; ++i) {
        lengthBytes[i] = static_cast<uint8_t>(total[0] >> (8 * i));
        lengthBytes[i + 4] = static_cast<uint8_t>(total[1] >> (8 * i));
    }

    static const uint8_t kPadding[64] = {0x80};
    // The padding leaves the buffer 8 bytes short of a block, so the length completes it. A fill
    // of 0 gives 56 padding bytes and a fill of 55 gives 1. A fill of 56 gives 64, a whole extra
    // block, because the 0x80 byte must always be written.
    const uint32_t padLength = 64 - ((fill + 8) % 64);
    Update(kPadding, padLength);
    Update(lengthBytes, sizeof(lengthBytes));

    // The digest is the four state words, each written low byte first.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            digest[i * 4 + j] = static_cast<uint8_t>(state[i] >> (8 * j));
    }

    // State and counts return to their start values, but finalized stays true, so a later
    // HexDigest returns the same stored digest.
    std::memcpy(state, kStartState, sizeof(state));
    bitCount[0] = bitCount[1] = 0;
    fill = 0;
    finalized = true;
}

std::string Md5::HexDigest()
{
    Finalize();
    char text[33];
    for (int i = 0; i < 16; ++i) {
        // Each write puts two hex characters and a terminator into three bytes. The last
        // terminator lands in text[32], which the 32-character string leaves out.
        if (std::snprintf(text + i * 2, 3, "%02x", digest[i]) != 2)
            return std::string();
    }
    return std::string(text, 32);
}
