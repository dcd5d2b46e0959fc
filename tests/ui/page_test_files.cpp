/*
 * Builds the fixture files for the page-view tests and reads rendered pages back. PDFs are written
 * from MarkedPage descriptions as raw object strings. PNGs are filled pixel by pixel in a MuPDF
 * pixmap through SavePng, whose callback sets each pixel. The two signature writers share
 * IsSignatureInk, so the opaque and transparent versions draw the same stroke. RenderedPixel opens
 * and renders the file again on every call, so each pixel it reads comes from the file as it is on
 * disk at that moment.
 */
#include "tests/ui/page_test_files.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "app/text_util.h"
#include "pdf/mu/document.h"
#include "tests/ui/ui_test_files.h"

namespace uitest {

namespace {

// Maps 0..255 to 0..1 with four decimals, for example 255 gives "1.0000" and 128 gives "0.5020".
std::string Fraction(unsigned component) {
    char text[16];
    std::snprintf(text, sizeof text, "%.4f", component / 255.0);
    return text;
}

// Example: 0xFF0000 gives "1.0000 0.0000 0.0000 rg", which sets the fill colour for the rectangle
// drawn after it.
std::string ColourOperator(unsigned rgb) {
    return Fraction((rgb >> 16) & 0xFF) + " " + Fraction((rgb >> 8) & 0xFF) + " " + Fraction(rgb & 0xFF) + " rg";
}

// A pixmap of `width` x `height` filled by `pixel(x, y, rgba)`.
template <typename Pixel>
void SavePng(const std::wstring& path, int width, int height, bool alpha, Pixel pixel) {
    // Without alpha the pixmap has 3 components per pixel and with alpha it has 4; n below follows
    // that, so an opaque callback only needs to fill the first three bytes.
    const mu::Pixmap pixmap = mu::Own(fz_new_pixmap, fz_device_rgb(mu::Ctx()), width, height,
                                      static_cast<fz_separations*>(nullptr), alpha ? 1 : 0);
    fz_pixmap* pix = pixmap.get();
    const int n = fz_pixmap_components(mu::Ctx(), pix);
    unsigned char* samples = fz_pixmap_samples(mu::Ctx(), pix);
    // A row can be longer than width * n bytes, so rows are found through the stride.
    const ptrdiff_t stride = fz_pixmap_stride(mu::Ctx(), pix);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char rgba[4];
            pixel(x, y, rgba);
            unsigned char* at = samples + y * stride + x * n;
            std::memcpy(at, rgba, static_cast<size_t>(n));
        }
    }
    const std::string utf8 = WideToUtf8(path);
    mu::Call(fz_save_pixmap_as_png, pix, utf8.c_str());
}

// True for the middle third, rounded down at both ends: size 9 gives 3..5 and size 10 gives 3..6.
bool InMiddleThird(int v, int size) {
    return v >= size / 3 && v < size - size / 3;
}

}  // namespace

// Objects are pushed in numbering order: 1 is the catalog, 2 is the page tree, and page p is
// object 3+2p with its contents in 4+2p. With two pages the kids are "3 0 R 5 0 R" and the
// contents are objects 4 and 6.
void WriteMarkedPdf(const std::wstring& path, const std::vector<MarkedPage>& pages) {
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::ostringstream kids;
    for (size_t p = 0; p < pages.size(); ++p)
        kids << (3 + 2 * p) << " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids.str() + "] /Count " + std::to_string(pages.size()) + " >>");
    for (size_t p = 0; p < pages.size(); ++p) {
        const MarkedPage& page = pages[p];
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(page.width) + " " +
                          std::to_string(page.height) + "] /Rotate " + std::to_string(page.rotate) +
                          " /Contents " + std::to_string(4 + 2 * p) + " 0 R >>");
        // The whole MediaBox is filled white first, so every part of the page is painted before
        // any block.
        std::string content = "1 1 1 rg 0 0 " + std::to_string(page.width) + " " + std::to_string(page.height) + " re f";
        if (page.x1 > page.x0 && page.y1 > page.y0) {
            content += "\n";
            // PDF y runs up from the bottom while the block is measured down from the top. On a
            // page of height 842, y0 = 100 and y1 = 200 give a rectangle starting at y 642 with
            // height 100.
            content += ColourOperator(page.rgb) + " " + std::to_string(page.x0) + " " +
                       std::to_string(page.height - page.y1) + " " + std::to_string(page.x1 - page.x0) + " " +
                       std::to_string(page.y1 - page.y0) + " re f";
        }
        // The extra content comes last, so it draws over the block.
        if (!page.content.empty())
            content += "\n" + page.content;
        // /Length counts only the content bytes, not the newlines around the stream keywords.
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    WritePdfObjects(path, objects);
}

void WriteColourPng(const std::wstring& path, int width, int height, unsigned rgb) {
    // The callback fills three bytes because the pixmap has no alpha.
    SavePng(path, width, height, false, [rgb](int, int, unsigned char* px) {
        px[0] = (rgb >> 16) & 0xFF;
        px[1] = (rgb >> 8) & 0xFF;
        px[2] = rgb & 0xFF;
    });
}

void WriteTransparentPng(const std::wstring& path, int width, int height, unsigned rgb) {
    SavePng(path, width, height, true, [=](int x, int y, unsigned char* px) {
        const bool inside = InMiddleThird(x, width) && InMiddleThird(y, height);
        // Premultiplied samples: a transparent pixel is all zeros.
        px[0] = inside ? (rgb >> 16) & 0xFF : 0;
        px[1] = inside ? (rgb >> 8) & 0xFF : 0;
        px[2] = inside ? rgb & 0xFF : 0;
        // Only the inner block is opaque.
        px[3] = inside ? 255 : 0;
    });
}

// A wave through the middle: it crosses the centre line at the middle of the picture.
bool IsSignatureInk(int x, int y, int width, int height) {
    // The sine runs two full periods across the width, so at x = width/2 it is sin(2π) = 0, on the
    // centre line. A pixel is ink when it lies within 2.5 pixels of the wave and outside a tenth
    // of the width at each side; for width 200, ink lies in x 20..179.
    const double wave = height / 2.0 + height / 5.0 * std::sin(x * 4 * M_PI / width);
    return x >= width / 10 && x < width - width / 10 && std::abs(y - wave) < 2.5;
}

void WriteSignaturePng(const std::wstring& path, int width, int height) {
    SavePng(path, width, height, false, [=](int x, int y, unsigned char* px) {
        // Black ink on an opaque white sheet.
        px[0] = px[1] = px[2] = IsSignatureInk(x, y, width, height) ? 0 : 255;
    });
}

void WriteSignatureOnTransparentPng(const std::wstring& path, int width, int height) {
    SavePng(path, width, height, true, [=](int x, int y, unsigned char* px) {
        // Every pixel is black and only its alpha tells ink from sheet.
        px[0] = px[1] = px[2] = 0;
        px[3] = IsSignatureInk(x, y, width, height) ? 255 : 0;
    });
}

unsigned RenderedPixel(const std::wstring& path, int index, int x, int y) {
    try {
        const mu::Document document = mu::OpenDocument(path);
        // The identity matrix renders at one pixel per point, without an alpha channel.
        const mu::Pixmap pixmap = mu::Own(fz_new_pixmap_from_page_number, document.get(), index, fz_identity,
                                          fz_device_rgb(mu::Ctx()), 0);
        fz_pixmap* pix = pixmap.get();
        // 0xFFFFFFFF has its top byte set, so no 0xRRGGBB colour can be mistaken for it.
        if (x < 0 || y < 0 || x >= fz_pixmap_width(mu::Ctx(), pix) || y >= fz_pixmap_height(mu::Ctx(), pix))
            return 0xFFFFFFFFu;
        const unsigned char* pixel = fz_pixmap_samples(mu::Ctx(), pix) +
                                     static_cast<size_t>(y) * fz_pixmap_stride(mu::Ctx(), pix) +
                                     static_cast<size_t>(x) * fz_pixmap_components(mu::Ctx(), pix);
        // Packs the first three samples as 0xRRGGBB.
        return (static_cast<unsigned>(pixel[0]) << 16) | (static_cast<unsigned>(pixel[1]) << 8) | pixel[2];
    } catch (const std::exception&) {
        return 0xFFFFFFFFu;
    }
}

}  // namespace uitest
