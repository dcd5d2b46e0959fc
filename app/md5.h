#pragma once
// Streaming MD5 (RFC 1321) with lower-case hexadecimal output. One object digests one message.

#include <cstddef>
#include <cstdint>
#include <string>

class Md5 {
public:
    Md5();
    void Update(const void* bytes, size_t length);
    void Update(const std::string& bytes) { Update(bytes.data(), bytes.size()); }
    void Finalize();
    // Finalizes (once) and returns 32 lower-case hexadecimal characters.
    std::string HexDigest();

private:
    void Transform();

    uint32_t state[4];
    uint32_t bitCount[2];
    uint8_t buffer[64];
    uint32_t fill;
    bool finalized;
    uint8_t digest[16];
};
