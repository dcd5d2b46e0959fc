#include "pdf/ops/png_output.h"

#include <csetjmp>
#include <stdexcept>
#include <vector>

#include <png.h>
#include <zlib.h>

namespace {

struct PixmapRows {
    int width = 0;
    int height = 0;
    int colorType = 0;
    int xres = 0;
    int yres = 0;
    std::vector<png_bytep> rows;
};

void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// Where libpng's bytes go: a MuPDF output. A MuPDF error becomes a libpng error, so each jump
// lands in the block that set it.
struct PngSink {
    fz_context* ctx;
    fz_output* output;
};

void WriteToOutput(png_structp png, png_bytep data, png_size_t size) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    bool failed = false;
    fz_try(sink->ctx) { fz_write_data(sink->ctx, sink->output, data, size); }
    fz_catch(sink->ctx) { failed = true; }
    if (failed)
        png_error(png, "cannot write the picture");
}

void FlushOutput(png_structp) {}

// Only plain data crosses the setjmp: a longjmp out of libpng skips no destructor.
bool EncodePng(PngSink* sink, const PixmapRows* picture) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(png != nullptr ? &png : nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, WriteToOutput, FlushOutput);
    png_set_compression_level(png, Z_BEST_SPEED);
    // Sub alone is nearly as small as the adaptive choice on rendered pages, at a fraction of
    // the work of trying every filter on every row.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture->width),
                 static_cast<png_uint_32>(picture->height), 8, picture->colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (picture->xres > 0 && picture->yres > 0) {
        // Dots per inch to dots per metre, rounded as MuPDF's writer does.
        png_set_pHYs(png, info, static_cast<png_uint_32>(picture->xres * 100 / 2.54 + 0.5),
                     static_cast<png_uint_32>(picture->yres * 100 / 2.54 + 0.5), PNG_RESOLUTION_METER);
    }
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(picture->rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

int ColorType(int components, bool alpha) {
    switch (components - (alpha ? 1 : 0)) {
        case 1:
            return alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY;
        case 3:
            return alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
        default:
            throw std::runtime_error("pixmap layout has no PNG form");
    }
}

}  // namespace

void SavePixmapAsPng(const mu::Pixmap& pixmap, fz_output* output) {
    fz_pixmap* pix = pixmap.get();
    fz_context* ctx = mu::Ctx();
    PixmapRows picture;
    picture.width = fz_pixmap_width(ctx, pix);
    picture.height = fz_pixmap_height(ctx, pix);
    picture.colorType = ColorType(fz_pixmap_components(ctx, pix), fz_pixmap_alpha(ctx, pix) != 0);
    picture.xres = pix->xres;
    picture.yres = pix->yres;
    if (picture.width <= 0 || picture.height <= 0)
        throw std::runtime_error("empty pixmap");
    unsigned char* samples = fz_pixmap_samples(ctx, pix);
    const ptrdiff_t stride = fz_pixmap_stride(ctx, pix);
    picture.rows.resize(static_cast<size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
        picture.rows[static_cast<size_t>(y)] = samples + stride * y;

    PngSink sink{ctx, output};
    if (!EncodePng(&sink, &picture))
        throw std::runtime_error("cannot write the picture");
}
