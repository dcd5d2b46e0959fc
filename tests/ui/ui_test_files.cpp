/*
 * Builds the window tests' input files, byte by byte or through MuPDF, and reads documents back
 * through MuPDF. The numbered PDF is the base: WriteLockedPdf re-saves it encrypted, and
 * PageNumberBySize, PageNumberByColour and SourcePages recover a page's source number from the
 * width and red level it gives each page. The readers catch std::exception and return -1, an empty
 * list or 0xFFFFFFFF instead of throwing.
 */
#include "ui_test_files.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/text_util.h"
#include "pdf/mu/document.h"
#include "tests/fixtures/raw_pdf.h"

namespace uitest {

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    // The temporary stream truncates the file, writes the bytes and closes at the end of the
    // statement; the path goes through UTF-8.
    std::ofstream(WideToUtf8(path), std::ios::binary) << bytes;
}

void WriteNumberedPdf(const std::wstring& path, int pageCount) {
    // Objects: 1 catalog, 2 page tree, then a page and its content per page.
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::ostringstream kids;
    for (int p = 1; p <= pageCount; ++p)
        kids << (1 + 2 * p) << " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids.str() + "] /Count " + std::to_string(pageCount) + " >>");
    for (int p = 1; p <= pageCount; ++p) {
        const int width = 100 + p;
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) +
                          " 100] /Contents " + std::to_string(2 + 2 * p) + " 0 R >>");
        // Colour components as decimal fractions written without the locale.
        const int red = 20 * p * 10000 / 255;
        const int blue = (255 - 20 * p) * 10000 / 255;
        char stream[96];
        // For p = 1, red = 200000 / 255 = 784 prints as 0.0784 and blue = 2350000 / 255 = 9215 as
        // 0.9215.
        std::snprintf(stream, sizeof stream, "%d.%04d 0 %d.%04d rg 0 0 %d 100 re f", red / 10000, red % 10000,
                      blue / 10000, blue % 10000, width);
        // /Length is the byte count of the content text.
        objects.push_back("<< /Length " + std::to_string(std::strlen(stream)) + " >>\nstream\n" + stream +
                          "\nendstream");
    }
    WritePdfObjects(path, objects);
}

void WritePdfObjects(const std::wstring& path, const std::vector<std::string>& objects) {
    WriteBytes(path, rawpdf::FileFromObjects(objects));
}

void WriteLockedPdf(const std::wstring& path, int pageCount, const std::string& userPassword) {
    WriteNumberedPdf(path, pageCount);
    const std::string utf8 = WideToUtf8(path);
    const mu::PdfDocument document = mu::PdfView(mu::OpenDocument(utf8));
    pdf_write_options options = pdf_default_write_options;
    options.do_encrypt = PDF_ENCRYPT_AES_256;
    options.permissions = -4;
    // The same password for user and owner; snprintf cuts a longer one to the option buffer.
    std::snprintf(options.upwd_utf8, sizeof options.upwd_utf8, "%s", userPassword.c_str());
    std::snprintf(options.opwd_utf8, sizeof options.opwd_utf8, "%s", userPassword.c_str());
    const pdf_write_options* optionsPointer = &options;
    // Saved beside the plain file, then renamed over it once the save is done.
    const std::string locked = utf8 + ".locked";
    mu::Call(pdf_save_document, document.get(), locked.c_str(), optionsPointer);
    std::rename(locked.c_str(), utf8.c_str());
}

void WritePng(const std::wstring& path, int width, int height) {
    const mu::Pixmap pixmap =
        mu::Own(fz_new_pixmap, fz_device_rgb(mu::Ctx()), width, height, static_cast<fz_separations*>(nullptr), 0);
    // 255 in every channel: a white picture.
    mu::Call(fz_clear_pixmap_with_value, pixmap.get(), 255);
    const std::string utf8 = WideToUtf8(path);
    mu::Call(fz_save_pixmap_as_png, pixmap.get(), utf8.c_str());
}

int CountPages(const std::wstring& path) {
    try {
        return mu::CountPages(mu::OpenDocument(path));
    } catch (const std::exception&) {
        return -1;
    }
}

std::vector<PageSize> PageSizes(const std::wstring& path) {
    std::vector<PageSize> sizes;
    try {
        const mu::Document document = mu::OpenDocument(path);
        for (int i = 0; i < mu::CountPages(document); ++i) {
            const fz_rect box = mu::BoundPage(mu::LoadPage(document, i));
            sizes.push_back({box.x1 - box.x0, box.y1 - box.y0});
        }
    } catch (const std::exception&) {
        // A failure part way drops the sizes already read, so a caller gets all pages or none.
        sizes.clear();
    }
    return sizes;
}

int PageNumberBySize(const std::wstring& path, int index) {
    try {
        const mu::Document document = mu::OpenDocument(path);
        const fz_rect box = mu::BoundPage(mu::LoadPage(document, index));
        // Page p is 100 + p wide; lround absorbs float error, e.g. 102.9999 gives 103 and so page
        // 3.
        return static_cast<int>(std::lround(box.x1 - box.x0)) - 100;
    } catch (const std::exception&) {
        return -1;
    }
}

std::vector<std::string> FileNamesIn(const std::wstring& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(WideToUtf8(folder)))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void WriteHalvesBmp(const std::wstring& path, int width, int height) {
    // Each row is padded to a multiple of four bytes: width 5 needs 15 bytes and gets 16.
    const int stride = (width * 3 + 3) / 4 * 4;
    const int imageSize = stride * height;
    std::string bmp(54 + static_cast<size_t>(imageSize), '\0');
    auto put32 = [&bmp](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bmp[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<uint32_t>(bmp.size()));
    // Pixel data starts at 54, after the 14-byte file header and the 40-byte info header that
    // begins at 14.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    // A positive height stores rows bottom up; the halves are left and right, so row order does
    // not change the picture.
    put32(22, static_cast<uint32_t>(height));
    bmp[26] = 1;   // planes
    bmp[28] = 24;  // bits per pixel
    put32(34, static_cast<uint32_t>(imageSize));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            char* pixel = &bmp[54 + static_cast<size_t>(y * stride + x * 3)];  // blue, green, red
            // Green stays zero from the fill; for width 5, x 0 and 1 are red and x 2 to 4 blue.
            const bool left = x < width / 2;
            pixel[0] = static_cast<char>(left ? 0 : 255);
            pixel[2] = static_cast<char>(left ? 255 : 0);
        }
    }
    WriteBytes(path, bmp);
}

unsigned ColourAt(const std::wstring& path, int index, float fx, float fy) {
    try {
        const mu::Document document = mu::OpenDocument(path);
        const mu::Pixmap pixmap = mu::Own(fz_new_pixmap_from_page_number, document.get(), index, fz_identity,
                                          fz_device_rgb(mu::Ctx()), 0);
        fz_pixmap* pix = pixmap.get();
        const int width = fz_pixmap_width(mu::Ctx(), pix);
        const int height = fz_pixmap_height(mu::Ctx(), pix);
        // Fractions become pixels and are clamped, so fx = 1 takes the last column instead of one
        // past it.
        const int x = std::clamp(static_cast<int>(fx * width), 0, width - 1);
        const int y = std::clamp(static_cast<int>(fy * height), 0, height - 1);
        const unsigned char* pixel = fz_pixmap_samples(mu::Ctx(), pix) +
                                     static_cast<size_t>(y) * fz_pixmap_stride(mu::Ctx(), pix) +
                                     static_cast<size_t>(x) * fz_pixmap_components(mu::Ctx(), pix);
        return (unsigned(pixel[0]) << 16) | (unsigned(pixel[1]) << 8) | pixel[2];
    } catch (const std::exception&) {
        // A value no 0xRRGGBB colour can take.
        return 0xFFFFFFFFu;
    }
}

int PageNumberByColour(const std::wstring& path, int index) {
    try {
        const mu::Document document = mu::OpenDocument(path);
        const mu::Pixmap pixmap = mu::Own(fz_new_pixmap_from_page_number, document.get(), index, fz_identity,
                                          fz_device_rgb(mu::Ctx()), 0);
        fz_pixmap* pix = pixmap.get();
        const int x = fz_pixmap_width(mu::Ctx(), pix) / 2;
        const int y = fz_pixmap_height(mu::Ctx(), pix) / 2;
        const unsigned char* pixel = fz_pixmap_samples(mu::Ctx(), pix) +
                                     static_cast<size_t>(y) * fz_pixmap_stride(mu::Ctx(), pix) +
                                     static_cast<size_t>(x) * fz_pixmap_components(mu::Ctx(), pix);
        // The red channel renders at about 20 p, so dividing by 20 and rounding gives p: page 1
        // shows red 20 (0.0784 × 255), giving 1.
        return static_cast<int>(std::lround(pixel[0] / 20.0));
    } catch (const std::exception&) {
        return -1;
    }
}

std::vector<int> SourcePages(const std::wstring& path) {
    std::vector<int> pages;
    // CountPages gives -1 for a document that cannot be opened, and the loop then leaves the list
    // empty.
    const int count = CountPages(path);
    for (int i = 0; i < count; ++i) {
        const int bySize = PageNumberBySize(path, i);
        // Size and colour must agree; a page that keeps its size but shows another colour gives
        // -1, and so does a page where both reads fail.
        pages.push_back(PageNumberByColour(path, i) == bySize ? bySize : -1);
    }
    return pages;
}

}  // namespace uitest
