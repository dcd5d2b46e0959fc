// What a picture may cost once decoded. A few KB of GIF can declare a 5600 x 5600 canvas and 240
// one-pixel frames, each decoded to the full canvas (about 119 MB a frame); such a picture comes
// from the network as a head picture and is read at every start.

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <string>

#include "kit/host/host_images.h"
#include "tests/ui/host_fixture.h"

namespace {

constexpr qint64 kBudget = 64 * 1024 * 1024;  // all frames together, beyond the first
constexpr qint64 kFrameLimit = 256 * 1024 * 1024;  // the first frame alone

void PutLe16(QByteArray& bytes, int value) {
    bytes.append(static_cast<char>(value & 0xff));
    bytes.append(static_cast<char>((value >> 8) & 0xff));
}

// An animated GIF of `frames` black one-pixel frames on a `width` x `height` canvas.
QByteArray OnePixelFramesGif(int width, int height, int frames) {
    QByteArray gif("GIF89a");
    PutLe16(gif, width);
    PutLe16(gif, height);
    gif.append("\x80\x00\x00", 3);                  // two-colour global table
    gif.append("\x00\x00\x00\xff\xff\xff", 6);      // black, white
    gif.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loop for ever
    for (int i = 0; i < frames; ++i) {
        gif.append("\x21\xf9\x04\x04\x0a\x00\x00\x00", 8);  // keep the canvas, 100 ms
        gif.append("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);  // 1 x 1 at the origin
        gif.append("\x02\x02\x44\x01\x00", 5);  // LZW: clear, colour 0, end
    }
    gif.append('\x3b');
    return gif;
}

struct BudgetCase {
    const char* name;
    int width;
    int height;
    int frames;
    size_t kept;  // frames within the budget
};

class PictureBudget : public HostTest, public ::testing::WithParamInterface<BudgetCase> {};

const BudgetCase kBudgetCases[] = {
    // The attack: about 119 MB a frame. The first frame is shown, no other.
    {"HugeCanvasShowsItsFirstFrameOnly", 5600, 5600, 240, 1},
    // Over what even one frame may take: nothing is decoded, nothing is shown.
    {"CanvasOverTheFrameLimitGivesNoFrame", 9000, 8000, 240, 0},
    // 36 MB a frame: the first frame only.
    {"LargeCanvasKeepsItsFirstFrame", 3000, 3000, 240, 1},
    // 16 MB a frame: four fill the budget exactly.
    {"FramesUpToTheBudget", 2000, 2000, 240, 4},
    {"SmallAnimationWhole", 100, 100, 240, 240},
};

TEST_P(PictureBudget, DecodedFramesStayWithinTheBudget) {
    const BudgetCase& row = GetParam();
    const QByteArray gif = OnePixelFramesGif(row.width, row.height, row.frames);
    ASSERT_LT(gif.size(), 6 * 1024);
    const std::vector<QImage> frames = ui::DecodeFrames(gif);
    qint64 total = 0;
    for (const QImage& frame : frames) {
        EXPECT_EQ(frame.size(), QSize(row.width, row.height));
        total += frame.sizeInBytes();
    }
    EXPECT_EQ(frames.size(), row.kept);
    if (frames.size() > 1) {
        EXPECT_LE(total, kBudget);
    }
    EXPECT_LE(total, kFrameLimit);
}

INSTANTIATE_TEST_SUITE_P(Gifs, PictureBudget, ::testing::ValuesIn(kBudgetCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
