#pragma once
// Small PNG pictures the stand-in serves: a QR-like code and a head image. Never throw.

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// A grey-scale (one byte per pixel, 0 black) or RGB (three bytes per pixel) picture as a PNG
// file's bytes; empty when the pixels do not match the size.
std::string EncodePng(int width, int height, bool rgb, const std::vector<uint8_t>& pixels);

// A picture that looks like a QR code, its modules drawn from `seed`.
std::string MakeQrPicture(const std::string& seed);

// A round head image in a colour drawn from `seed`.
std::string MakeHeadPicture(const std::string& seed);

}  // namespace standin
