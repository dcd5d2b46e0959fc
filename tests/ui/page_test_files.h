#pragma once
// Fixtures of the page-view windows (crop, add image): PDFs of given page sizes with one
// coloured block each, pictures with and without transparency, and reading rendered pages back.

#include <string>
#include <vector>

namespace uitest {

// One page: white, `width` x `height` points, turned by `rotate` degrees (/Rotate), with a block
// of colour `rgb` (0xRRGGBB) over [x0, x1) x [y0, y1) in the page's own space measured from the
// MediaBox's top-left corner (y down). A block of no area draws nothing.
struct MarkedPage {
    int width = 595;
    int height = 842;
    int rotate = 0;
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    unsigned rgb = 0xFF0000;
    std::string content;  // more content-stream operators, drawn last in the page's own space
};
void WriteMarkedPdf(const std::wstring& path, const std::vector<MarkedPage>& pages);

// A PNG of one colour, opaque.
void WriteColourPng(const std::wstring& path, int width, int height, unsigned rgb);
// A PNG with an alpha channel: fully transparent but for an opaque block of `rgb` over its middle
// third in each direction.
void WriteTransparentPng(const std::wstring& path, int width, int height, unsigned rgb);
// A signature as scanned: a white opaque PNG with a black wavy stroke through its centre.
void WriteSignaturePng(const std::wstring& path, int width, int height);
// The same stroke on a transparent sheet, as drawing programs save it: the sheet's pixels are
// transparent black.
void WriteSignatureOnTransparentPng(const std::wstring& path, int width, int height);

// Page `index` rendered at one pixel per point as the page is displayed: the colour (0xRRGGBB)
// at (x, y); 0xFFFFFFFF when it cannot be rendered or the point is outside.
unsigned RenderedPixel(const std::wstring& path, int index, int x, int y);

}  // namespace uitest
