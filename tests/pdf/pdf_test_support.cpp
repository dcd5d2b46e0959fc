/*
 * Builds the fixture files the PDF tests read and turns their results into things a test can
 * compare. PDFs are made either through MuPDF's document calls (corner squares, a shared image, an
 * empty file, with optional encryption) or as hand-written text with its own cross-reference table
 * when the page tree must hold values MuPDF would not write. Images are written as PNG through
 * MuPDF, JPEG through libjpeg, and BMP and GIF byte by byte. Rendered or decoded pixmaps become a
 * Picture of packed 8-bit RGB rows that At, Cut, TurnedClockwise and DifferentPixels work on.
 * TempFolder gives each test its own folder, and ListFolder returns its names sorted so tests can
 * compare against a literal vector.
 */
#include "pdf_test_support.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <spdlog/spdlog.h>

#include "app/text_util.h"
#include "pdf/mu/document.h"

namespace fs = std::filesystem;

namespace pdftest {
namespace {

std::string Utf8(const std::wstring& path) { return WideToUtf8(path); }

// %g gives the shortest form, so 300 is written as "300" and 12.5 as "12.5", keeping content
// streams free of trailing zeros.
std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// Gives one filled rectangle in content-stream form: FillSquare("1 0 0", 0, 290, 10) is "1 0 0 rg
// 0 290 10 10 re f".
std::string FillSquare(const char* colour, float x, float y, float side) {
    return std::string(colour) + " rg " + Number(x) + " " + Number(y) + " " + Number(side) + " " +
           Number(side) + " re f\n";
}

// Puts red at top left, green at top right, blue at bottom left and black at bottom right of the
// media box, in PDF space where y grows upward. With a 300 x 300 box and a side of 10, red starts
// at (0, 290) and black at (290, 0), so a render shows which way a page was turned or cropped.
std::string CornerContent(const FixturePage& page) {
    const fz_rect& box = page.mediaBox;
    const float side = page.square;
    return FillSquare("1 0 0", box.x0, box.y1 - side, side) +
           FillSquare("0 1 0", box.x1 - side, box.y1 - side, side) +
           FillSquare("0 0 1", box.x0, box.y0, side) +
           FillSquare("0 0 0", box.x1 - side, box.y0, side);
}

mu::Buffer BufferOf(const std::string& bytes) {
    return mu::Own(fz_new_buffer_from_copied_data,
                   reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// pdf_add_page only makes the page object; inserting it at the current page count puts it after
// every page already in the tree.
void AppendPage(const mu::PdfDocument& document, fz_rect mediaBox, int rotate,
                const mu::Object& resources, const std::string& content) {
    const mu::Buffer contents = BufferOf(content);
    const mu::Object page = mu::Own(pdf_add_page, document.get(), mediaBox, rotate,
                                    resources.get(), contents.get());
    const int count = mu::Call(pdf_count_pages, document.get());
    mu::Call(pdf_insert_page, document.get(), count, page.get());
}

// With encryption set, the file gets AES-128 and both passwords; without it the default options
// write a plain file.
void Save(const mu::PdfDocument& document, const std::wstring& path,
          const std::optional<Encryption>& encryption = std::nullopt) {
    pdf_write_options options = pdf_default_write_options;
    if (encryption) {
        options.do_encrypt = PDF_ENCRYPT_AES_128;
        options.permissions = -4;
        std::snprintf(options.upwd_utf8, sizeof options.upwd_utf8, "%s",
                      encryption->userPassword.c_str());
        std::snprintf(options.opwd_utf8, sizeof options.opwd_utf8, "%s",
                      encryption->ownerPassword.c_str());
    }
    const std::string target = Utf8(path);
    const pdf_write_options* optionsPointer = &options;
    mu::Call(pdf_save_document, document.get(), target.c_str(), optionsPointer);
}

// The pixmap has no alpha, so each pixel is three bytes; rows are addressed by the stride, which
// may be larger than width times three.
mu::Pixmap FilledPixmap(int width, int height, unsigned rgb) {
    mu::Pixmap pixmap = mu::Own(fz_new_pixmap, mu::Call(fz_device_rgb), width, height,
                                static_cast<fz_separations*>(nullptr), 0);
    unsigned char* samples = fz_pixmap_samples(mu::Ctx(), pixmap.get());
    const int stride = static_cast<int>(fz_pixmap_stride(mu::Ctx(), pixmap.get()));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* pixel = samples + y * stride + x * 3;
            pixel[0] = static_cast<unsigned char>(rgb >> 16);
            pixel[1] = static_cast<unsigned char>(rgb >> 8);
            pixel[2] = static_cast<unsigned char>(rgb);
        }
    return pixmap;
}

// Pixmaps with other than three components or with alpha are first converted to plain RGB, so
// every Picture holds exactly width * height * 3 bytes. Rows are copied one by one to drop any
// stride padding.
Picture PictureOf(const mu::Pixmap& source) {
    mu::Pixmap converted;
    const mu::Pixmap* pixmap = &source;
    fz_context* ctx = mu::Ctx();
    if (fz_pixmap_components(ctx, source.get()) != 3 || fz_pixmap_alpha(ctx, source.get()) != 0) {
        converted = mu::Own(fz_convert_pixmap, static_cast<const fz_pixmap*>(source.get()),
                            mu::Call(fz_device_rgb), static_cast<fz_colorspace*>(nullptr),
                            static_cast<fz_default_colorspaces*>(nullptr),
                            fz_default_color_params, 0);
        pixmap = &converted;
    }
    Picture picture;
    picture.width = fz_pixmap_width(ctx, pixmap->get());
    picture.height = fz_pixmap_height(ctx, pixmap->get());
    const unsigned char* samples = fz_pixmap_samples(ctx, pixmap->get());
    const ptrdiff_t stride = fz_pixmap_stride(ctx, pixmap->get());
    for (int y = 0; y < picture.height; ++y)
        picture.rgb.insert(picture.rgb.end(), samples + y * stride,
                           samples + y * stride + picture.width * 3);
    return picture;
}

// Appends `size` bytes, lowest first: PutLe(bytes, 0x1234, 2) adds 0x34 then 0x12.
void PutLe(std::string& bytes, unsigned value, int size) {
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

// mkdtemp replaces the XXXXXX in place with a unique name and creates the folder; failure throws
// so no test runs without its own folder.
TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "pz-pdf-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path = Utf8ToWide(pattern);
}

TempFolder::~TempFolder() {
    // The error_code form keeps the destructor from throwing if removal fails.
    std::error_code error;
    fs::remove_all(Utf8(path), error);
}

// Only builds the path; nothing is created until a test writes to it.
std::wstring TempFolder::File(const std::wstring& name) const { return path + L"/" + name; }

std::vector<std::wstring> TempFolder::List() const { return ListFolder(path); }

// A folder that cannot be read or an error mid-way ends the listing, so a missing folder gives an
// empty list. Sorting makes the result independent of directory order.
std::vector<std::wstring> ListFolder(const std::wstring& path) {
    std::vector<std::wstring> names;
    std::error_code error;
    for (fs::directory_iterator it(Utf8(path), error), end; !error && it != end; it.increment(error))
        names.push_back(Utf8ToWide(it->path().filename().string()));
    std::sort(names.begin(), names.end());
    return names;
}

// Only the media box is set; every other field keeps its default.
FixturePage SizedPage(float width, float height) {
    FixturePage page;
    page.mediaBox = {0, 0, width, height};
    return page;
}

void WriteCornerPdf(const std::wstring& path, const std::vector<FixturePage>& pages,
                    const std::optional<Encryption>& encryption) {
    const mu::PdfDocument document = mu::Own(pdf_create_document);
    for (const FixturePage& page : pages) {
        // Each page gets its own empty resource dictionary.
        const mu::Object resources = mu::Own(pdf_new_dict, document.get(), 1);
        AppendPage(document, page.mediaBox, page.rotate, resources, CornerContent(page));
    }
    Save(document, path, encryption);
}

// One image object is added once and every page's /Im0 refers to it, so a writer that copies pages
// can be checked for keeping the image shared.
void WriteSharedImagePdf(const std::wstring& path, int pageCount) {
    const mu::PdfDocument document = mu::Own(pdf_create_document);
    const mu::Pixmap pixmap = FilledPixmap(64, 64, 0x336699);
    // Noise, so the image is worth sharing.
    std::mt19937 random(7);
    unsigned char* samples = fz_pixmap_samples(mu::Ctx(), pixmap.get());
    for (int i = 0; i < 64 * 64 * 3; ++i)
        samples[i] = static_cast<unsigned char>(random());
    const mu::Image image = mu::Own(fz_new_image_from_pixmap, pixmap.get(), static_cast<fz_image*>(nullptr));
    const mu::Object imageRef = mu::Own(pdf_add_image, document.get(), image.get());
    for (int i = 0; i < pageCount; ++i) {
        const mu::Object resources = mu::Own(pdf_new_dict, document.get(), 1);
        const mu::Object xobjects = mu::Own(pdf_new_dict, document.get(), 1);
        mu::Call(pdf_dict_puts, xobjects.get(), "Im0", imageRef.get());
        mu::Call(pdf_dict_puts, resources.get(), "XObject", xobjects.get());
        // The matrix scales the unit image square to the whole 200 x 200 page.
        AppendPage(document, fz_rect{0, 0, 200, 200}, 0, resources, "q 200 0 0 200 0 0 cm /Im0 Do Q\n");
    }
    Save(document, path);
}

void WriteEmptyPdf(const std::wstring& path) {
    const mu::PdfDocument document = mu::Own(pdf_create_document);
    Save(document, path);
}

// The page tree's /Count is written verbatim from claimedCount, so it can disagree with the kids
// or not be a number. Page i is 200 + 10 * i points wide so tests can tell which page they got.
// With pages = 2 and nested false, the root lists "3 0 R 4 0 R"; with nested true, the root lists
// only 3 and object 3 lists 4 and 5.
void WriteLyingPageTreePdf(const std::wstring& path, int pages, const std::string& claimedCount,
                           bool nested) {
    const int firstPage = nested ? 4 : 3;  // 1 catalog, 2 root, (3 inner node)
    const int leafParent = nested ? 3 : 2;
    std::string kids;
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(firstPage + i) + " 0 R ";
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    if (nested) {
        objects.push_back("<< /Type /Pages /Kids [3 0 R] /Count " + claimedCount + " >>");
        objects.push_back("<< /Type /Pages /Parent 2 0 R /Kids [" + kids + "] /Count " +
                          claimedCount + " >>");
    } else {
        objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + claimedCount + " >>");
    }
    for (int i = 0; i < pages; ++i)
        objects.push_back("<< /Type /Page /Parent " + std::to_string(leafParent) +
                          " 0 R /MediaBox [0 0 " + std::to_string(200 + 10 * i) + " 200] >>");
    std::string text = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    // Each object's byte offset is taken before it is appended, which is what its xref entry must
    // point at.
    for (size_t n = 0; n < objects.size(); ++n) {
        offsets.push_back(text.size());
        text += std::to_string(n + 1) + " 0 obj\n" + objects[n] + "\nendobj\n";
    }
    const size_t xref = text.size();
    // The table starts with the free entry for object 0, so it has one more entry than there are
    // objects, matching /Size.
    text += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char entry[32];
        // Ten digits, a space, five digits, " n " and a newline make each entry the fixed 20 bytes
        // the table needs.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        text += entry;
    }
    text += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
            " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    WriteText(path, text);
}

void WritePng(const std::wstring& path, int width, int height, unsigned rgb) {
    const mu::Pixmap pixmap = FilledPixmap(width, height, rgb);
    const std::string target = Utf8(path);
    mu::Call(fz_save_pixmap_as_png, pixmap.get(), target.c_str());
}

// An unopenable path throws before libjpeg is touched. The image is one row repeated for every
// scanline, at quality 95.
void WriteJpeg(const std::wstring& path, int width, int height, unsigned rgb) {
    FILE* file = std::fopen(Utf8(path).c_str(), "wb");
    if (file == nullptr)
        throw std::runtime_error("cannot write jpeg");
    jpeg_compress_struct compress{};
    jpeg_error_mgr errors{};
    compress.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compress);
    jpeg_stdio_dest(&compress, file);
    compress.image_width = static_cast<JDIMENSION>(width);
    compress.image_height = static_cast<JDIMENSION>(height);
    compress.input_components = 3;
    compress.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, 95, TRUE);
    jpeg_start_compress(&compress, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
    for (int x = 0; x < width; ++x) {
        row[x * 3] = static_cast<JSAMPLE>(rgb >> 16);
        row[x * 3 + 1] = static_cast<JSAMPLE>(rgb >> 8);
        row[x * 3 + 2] = static_cast<JSAMPLE>(rgb);
    }
    // jpeg_write_scanlines advances next_scanline, which ends the loop after image_height rows.
    while (compress.next_scanline < compress.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&compress, rows, 1);
    }
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
    std::fclose(file);
}

// BMP rows are padded to a multiple of four bytes: a width of 10 gives 30 bytes of pixels and a
// rowSize of 32. The positive height makes the rows bottom-up, which makes no difference here
// since every row is the same.
void WriteBmp(const std::wstring& path, int width, int height, unsigned rgb) {
    const int rowSize = (width * 3 + 3) / 4 * 4;
    const unsigned imageSize = static_cast<unsigned>(rowSize * height);
    std::string bytes = "BM";
    // The file size is the 14-byte file header and the 40-byte info header, which make up the 54,
    // plus the pixels.
    PutLe(bytes, 54 + imageSize, 4);
    PutLe(bytes, 0, 4);
    PutLe(bytes, 54, 4);           // offset of the pixels
    PutLe(bytes, 40, 4);           // BITMAPINFOHEADER
    PutLe(bytes, static_cast<unsigned>(width), 4);
    PutLe(bytes, static_cast<unsigned>(height), 4);
    PutLe(bytes, 1, 2);            // planes
    PutLe(bytes, 24, 2);           // bits per pixel
    PutLe(bytes, 0, 4);            // no compression
    PutLe(bytes, imageSize, 4);
    PutLe(bytes, 2835, 4);         // 72 dpi
    PutLe(bytes, 2835, 4);
    PutLe(bytes, 0, 4);
    PutLe(bytes, 0, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bytes.push_back(static_cast<char>(rgb & 0xFF));  // blue, green, red
            bytes.push_back(static_cast<char>((rgb >> 8) & 0xFF));
            bytes.push_back(static_cast<char>((rgb >> 16) & 0xFF));
        }
        bytes.append(static_cast<size_t>(rowSize - width * 3), '\0');
    }
    WriteText(path, bytes);
}

void WriteGif(const std::wstring& path, int width, int height, unsigned rgb) {
    std::string bytes = "GIF89a";
    PutLe(bytes, static_cast<unsigned>(width), 2);
    PutLe(bytes, static_cast<unsigned>(height), 2);
    bytes += std::string("\x80\0\0", 3);  // a global table of two colours
    // The first table entry is the requested colour and the second is left black; every pixel uses
    // index 0.
    bytes.push_back(static_cast<char>((rgb >> 16) & 0xFF));
    bytes.push_back(static_cast<char>((rgb >> 8) & 0xFF));
    bytes.push_back(static_cast<char>(rgb & 0xFF));
    bytes += std::string(3, '\0');
    bytes += std::string("\x2C\0\0\0\0", 5);
    PutLe(bytes, static_cast<unsigned>(width), 2);
    PutLe(bytes, static_cast<unsigned>(height), 2);
    bytes.push_back('\0');
    // LZW with a minimum code size of 2: a clear code (4) before every pixel keeps the decoder's
    // table from growing, so every code stays 3 bits wide.
    std::string codes;
    unsigned long bitBuffer = 0;
    int bitCount = 0;
    // Packs 3-bit codes lowest bit first: after put(4) and put(0) six bits wait, and the next
    // put(4) makes nine, so one byte is emitted and one bit kept.
    const auto put = [&](unsigned code) {
        bitBuffer |= static_cast<unsigned long>(code) << bitCount;
        bitCount += 3;
        while (bitCount >= 8) {
            codes.push_back(static_cast<char>(bitBuffer & 0xFF));
            bitBuffer >>= 8;
            bitCount -= 8;
        }
    };
    for (int i = 0; i < width * height; ++i) {
        put(4);
        put(0);
    }
    // The end-of-information code; any bits still waiting are flushed as a last, zero-padded byte.
    put(5);
    if (bitCount > 0)
        codes.push_back(static_cast<char>(bitBuffer & 0xFF));
    // The minimum code size precedes the data sub-blocks.
    bytes.push_back('\2');
    // Image data is split into sub-blocks of at most 255 bytes, each led by its length; 600 bytes
    // become blocks of 255, 255 and 90.
    for (size_t at = 0; at < codes.size(); at += 255) {
        const size_t length = std::min<size_t>(255, codes.size() - at);
        bytes.push_back(static_cast<char>(length));
        bytes += codes.substr(at, length);
    }
    // A zero-length block ends the image data and 0x3B ends the file.
    bytes += std::string("\0\x3B", 2);
    WriteText(path, bytes);
}

void WriteText(const std::wstring& path, const std::string& text) {
    // Binary mode keeps the bytes exactly; trunc replaces any earlier file. A failed open or write
    // throws rather than leaving a test with a partial fixture.
    std::ofstream file(Utf8(path), std::ios::binary | std::ios::trunc);
    file << text;
    if (!file)
        throw std::runtime_error("cannot write fixture");
}

// A file that cannot be opened gives an empty string rather than an error.
std::string ReadBytes(const std::wstring& path) {
    std::ifstream file(Utf8(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The length counts only the data, while the CRC-32 runs over the type and the data, both as PNG
// chunks require, with big-endian length and CRC.
std::string PngChunk(const std::string& type, const std::string& data) {
    const auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    const std::string body = type + data;
    uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : body) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return be32(static_cast<uint32_t>(data.size())) + body + be32(crc ^ 0xFFFFFFFFu);
}

const char* ShadeName(Shade shade) {
    switch (shade) {
    case Shade::White: return "white";
    case Shade::Red: return "red";
    case Shade::Green: return "green";
    case Shade::Blue: return "blue";
    case Shade::Black: return "black";
    case Shade::Other: break;
    }
    return "other";
}

// Coordinates outside the picture give Other. Each channel is ranked high above 200, low below 60
// and middle otherwise, and any middle channel makes the pixel Other: (255, 30, 30) is Red but
// (128, 0, 0) is Other, so antialiased edges never count as a colour.
Shade Picture::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return Shade::Other;
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    const auto level = [](unsigned char value) { return value > 200 ? 2 : value < 60 ? 0 : 1; };
    const int r = level(rgb[at]);
    const int g = level(rgb[at + 1]);
    const int b = level(rgb[at + 2]);
    if (r == 2 && g == 2 && b == 2) return Shade::White;
    if (r == 2 && g == 0 && b == 0) return Shade::Red;
    if (r == 0 && g == 2 && b == 0) return Shade::Green;
    if (r == 0 && g == 0 && b == 2) return Shade::Blue;
    if (r == 0 && g == 0 && b == 0) return Shade::Black;
    return Shade::Other;
}

int CountShade(const Picture& picture, Shade shade) {
    int count = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            count += picture.At(x, y) == shade ? 1 : 0;
    return count;
}

// The rectangle must lie inside the picture; rows are copied from `picture.rgb` without checks.
Picture Cut(const Picture& picture, int x, int y, int width, int height) {
    Picture part;
    part.width = width;
    part.height = height;
    for (int row = y; row < y + height; ++row)
        part.rgb.insert(part.rgb.end(), picture.rgb.begin() + (static_cast<ptrdiff_t>(row) * picture.width + x) * 3,
                        picture.rgb.begin() + (static_cast<ptrdiff_t>(row) * picture.width + x + width) * 3);
    return part;
}

// Pixel (x, y) moves to column turned.width - 1 - y, row x. For a 2 x 1 picture, the left pixel
// lands at the top and the right one below it.
Picture TurnedClockwise(const Picture& picture) {
    Picture turned;
    turned.width = picture.height;
    turned.height = picture.width;
    turned.rgb.resize(picture.rgb.size());
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            for (int c = 0; c < 3; ++c)
                turned.rgb[(static_cast<size_t>(x) * turned.width + (turned.width - 1 - y)) * 3 + c] =
                    picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3 + c];
    return turned;
}

// Pictures of different sizes return the sum of both pixel counts, more than any same-size
// comparison can give. A pixel counts once when any of its channels differs by more than
// `tolerance`.
int DifferentPixels(const Picture& a, const Picture& b, int tolerance) {
    if (a.width != b.width || a.height != b.height)
        return a.width * a.height + b.width * b.height;
    int different = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(a.rgb[i + c] - b.rgb[i + c]) > tolerance) {
                ++different;
                break;
            }
    return different;
}

Picture RenderPage(const std::wstring& path, int index, float zoom) {
    // Opens the document again for every call.
    return RenderPage(mu::OpenDocument(path), index, zoom);
}

Picture RenderPage(const mu::Document& document, int index, float zoom) {
    const mu::Page page = mu::LoadPage(document, index);
    const mu::Pixmap pixmap = mu::Own(fz_new_pixmap_from_page, page.get(), fz_scale(zoom, zoom),
                                      mu::Call(fz_device_rgb), 0);
    return PictureOf(pixmap);
}

// The matrix is passed straight to MuPDF, so a test can render with a rotation or offset rather
// than only a zoom.
Picture RenderPageThrough(const mu::Document& document, int index, fz_matrix matrix) {
    const mu::Page page = mu::LoadPage(document, index);
    return PictureOf(mu::Own(fz_new_pixmap_from_page, page.get(), matrix, mu::Call(fz_device_rgb), 0));
}

// Decodes any image format MuPDF reads and goes through PictureOf, so the result is always plain
// RGB.
Picture LoadPicture(const std::wstring& path) {
    const std::string source = Utf8(path);
    const mu::Image image = mu::Own(fz_new_image_from_file, source.c_str());
    const mu::Pixmap pixmap =
        mu::Own(fz_get_pixmap_from_image, image.get(), static_cast<const fz_irect*>(nullptr),
                static_cast<fz_matrix*>(nullptr), static_cast<int*>(nullptr),
                static_cast<int*>(nullptr));
    return PictureOf(pixmap);
}

fz_rect PageBounds(const std::wstring& path, int index) {
    const mu::Document document = mu::OpenDocument(path);
    return mu::BoundPage(mu::LoadPage(document, index));
}

int PageCount(const std::wstring& path) { return mu::CountPages(mu::OpenDocument(path)); }

// A document that needs no password is returned as is. A rejected password records a test failure
// but the document is still returned, so the caller goes on and reports its own checks too.
mu::Document OpenWith(const std::wstring& path, const std::string& password) {
    mu::Document document = mu::OpenLockedDocument(path);
    if (mu::Call(fz_needs_password, document.get())) {
        EXPECT_NE(mu::Call(fz_authenticate_password, document.get(), password.c_str()), 0);
    }
    return document;
}

Lock ReadLock(const std::wstring& path) {
    const mu::Document document = mu::OpenLockedDocument(path);
    const mu::PdfDocument pdf = mu::PdfView(document);
    Lock lock;
    // Without a crypt object, method stays empty and revision keeps its default.
    if (pdf.get()->crypt != nullptr) {
        const char* method = mu::Call(pdf_crypt_method, pdf.get()->crypt);
        lock.method = method != nullptr ? method : "";
        lock.revision = mu::Call(pdf_crypt_revision, pdf.get()->crypt);
    }
    lock.needsPassword = mu::Call(pdf_needs_password, pdf.get()) != 0;
    return lock;
}

// Returns pdf_authenticate_password's result unchanged; 0 means the password was refused.
int OpensWith(const std::wstring& path, const std::string& password) {
    const mu::Document document = mu::OpenLockedDocument(path);
    return mu::Call(pdf_authenticate_password, mu::PdfView(document).get(), password.c_str());
}

}  // namespace pdftest

namespace {

// Operation failures are logged as warnings; the tests provoke hundreds of them.
const bool quietLog = [] {
    // Run by a namespace-scope initializer, so the level is set without any test calling it; only
    // errors are printed.
    spdlog::set_level(spdlog::level::err);
    return true;
}();

}  // namespace
