#include "pdf/ops/export_images.h"

#include <algorithm>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

#include "app/logger.h"
#include "app/text_util.h"
#include "pdf/mu/document.h"
#include "pdf/mu/picture_budget.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/pending_file.h"

namespace {

constexpr size_t kExportStoreBytes = 16u << 20;

bool IsGreyOrRgb(fz_colorspace* colorspace) {
    const enum fz_colorspace_type type = mu::Call(fz_colorspace_type, colorspace);
    return type == FZ_COLORSPACE_GRAY || type == FZ_COLORSPACE_RGB;
}

// The JPEG data of an image whose pixels are exactly what its JPEG file shows; null otherwise.
fz_buffer* PlainJpegData(fz_image* image) {
    fz_compressed_buffer* compressed = mu::Call(fz_compressed_image_buffer, image);
    if (compressed == nullptr || compressed->params.type != FZ_IMAGE_JPEG || compressed->buffer == nullptr)
        return nullptr;
    // MuPDF decodes damaged JPEG data with warnings; a file that does not even start like a
    // JPEG is not handed out as one.
    unsigned char* data = nullptr;
    const size_t length = mu::Call(fz_buffer_storage, compressed->buffer, &data);
    if (length < 2 || data[0] != 0xFF || data[1] != 0xD8)
        return nullptr;
    // An explicit colour transform is PDF's word, not the file's: a viewer of the bare file
    // would read the colours differently.
    if (compressed->params.u.jpeg.color_transform != -1)
        return nullptr;
    if (image->use_colorkey || image->use_decode || image->mask != nullptr)
        return nullptr;
    if (image->colorspace == nullptr || !IsGreyOrRgb(image->colorspace))
        return nullptr;
    return compressed->buffer;
}

// Whether JPEG data reads as a picture of `width` x `height` with `components` colour
// components: the markers from the start of the image to its scan, a frame header among them
// that says so. Nothing is decoded.
bool JpegHeaderMatches(const unsigned char* data, size_t length, int width, int height, int components) {
    if (length < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    bool frameMatches = false;
    size_t at = 2;
    while (at + 4 <= length) {
        if (data[at] != 0xFF)
            return false;
        const unsigned char marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        const size_t segment = (size_t{data[at + 2]} << 8) | data[at + 3];
        if (segment < 2 || at + 2 + segment > length)
            return false;
        const unsigned char* body = data + at + 4;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (segment < 8)
                return false;
            const int lines = (body[1] << 8) | body[2];
            const int samples = (body[3] << 8) | body[4];
            frameMatches = body[0] == 8 && lines == height && samples == width && body[5] == components;
        }
        if (marker == 0xDA)  // start of scan: the header is complete
            return frameMatches;
        at += 2 + segment;
    }
    return false;
}

// One image made ready to be written: its JPEG data as it stands, or its pixels in RGB.
struct Picture {
    mu::Buffer jpeg;
    mu::Pixmap pixmap;
    const char* extension = ".png";
};

// Decodes image object `object`; throws mu::Error for an image that cannot be decoded.
Picture DecodeImage(const mu::PdfDocument& pdf, pdf_obj* object) {
    Picture picture;
    const mu::Image image = mu::Own(pdf_load_image, pdf.get(), object);
    if (fz_buffer* jpeg = PlainJpegData(image.get())) {
        // Written as it stands without decoding it when its header shows the picture the PDF
        // says it is; otherwise decoded first, so damaged data is skipped, not handed out.
        unsigned char* data = nullptr;
        const size_t length = mu::Call(fz_buffer_storage, jpeg, &data);
        const int components = mu::Call(fz_colorspace_n, image.get()->colorspace);
        if (!JpegHeaderMatches(data, length, image.get()->w, image.get()->h, components))
            mu::Own(fz_get_unscaled_pixmap_from_image, image.get());
        picture.jpeg = mu::Buffer::Keep(jpeg);
        picture.extension = ".jpg";
        return picture;
    }
    picture.pixmap = mu::Own(fz_get_unscaled_pixmap_from_image, image.get());
    fz_colorspace* rgb = mu::Call(fz_device_rgb);
    fz_colorspace* shown = mu::Call(fz_pixmap_colorspace, static_cast<const fz_pixmap*>(picture.pixmap.get()));
    if (shown != nullptr && shown != rgb) {
        const fz_pixmap* source = picture.pixmap.get();
        picture.pixmap = mu::Own(fz_convert_pixmap, source, rgb, static_cast<fz_colorspace*>(nullptr),
                                 static_cast<fz_default_colorspaces*>(nullptr), fz_default_color_params, 1);
    }
    fz_colorspace* own = image.get()->colorspace;
    picture.extension = own == nullptr || IsGreyOrRgb(own) ? ".png" : ".pam";
    return picture;
}

// Whether image object `object` can be decoded within the picture budget, judged from the sizes
// it declares: its dictionary's, and those its decoders take on their own (export decodes the
// image whole).
bool ImageFitsPictureBudget(pdf_obj* object) {
    try {
        mu::CheckImageDecoding(object);
    } catch (const mu::PictureTooLarge&) {
        return false;
    }
    const int width = mu::Call(pdf_to_int, mu::Call(pdf_dict_geta, object, PDF_NAME(Width), PDF_NAME(W)));
    const int height = mu::Call(pdf_to_int, mu::Call(pdf_dict_geta, object, PDF_NAME(Height), PDF_NAME(H)));
    return mu::FitsPictureBudget(width, height);
}

void WritePicture(const Picture& picture, ExportFolder& folder, const std::string& name) {
    folder.WriteFile(name, [&picture](fz_output* target) {
        if (picture.jpeg)
            mu::Call(fz_write_buffer, target, picture.jpeg.get());
        else if (std::string_view(picture.extension) == ".png")
            mu::Call(fz_write_pixmap_as_png, target, picture.pixmap.get());
        else
            mu::Call(fz_write_pixmap_as_pam, target, picture.pixmap.get());
    });
}

bool IsImageObject(pdf_obj* object) {
    return mu::Call(pdf_name_eq, mu::Call(pdf_dict_get, object, PDF_NAME(Subtype)), PDF_NAME(Image));
}

}  // namespace

ExportResult PdfExportImages(const std::wstring& pdfPath, const std::wstring& parent,
                             const ProgressCallback& progress) {
    return RunOperation("PdfExportImages", ExportResult{}, [&] {
        // A store of its own, small: the shared one would keep every decoded picture (up to its
        // 256 MB) though each is written once and never needed again.
        const mu::IsolatedContext context(kExportStoreBytes);
        // No page's content is run: pictures are found among the objects.
        const mu::Document document = mu::OpenDocumentWithoutContentWalk(pdfPath);
        const mu::PdfDocument pdf = mu::PdfView(document);
        ExportFolder folder(parent, pdfPath);
        int files = 0;
        int skipped = 0;
        const int count = mu::Call(pdf_xref_len, pdf.get());
        const int total = std::max(count - 1, 0);
        for (int number = 1; number < count; ++number) {
            // Reported as each object is begun, since the ones that are no picture are skipped.
            ReportProgress(progress, total, number - 1);
            const mu::Object object = mu::Own(pdf_new_indirect, pdf.get(), number, 0);
            try {
                if (!IsImageObject(object.get()))
                    continue;
            } catch (const mu::Error& error) {
                spdlog::warn("PdfExportImages: object {} cannot be read: {}", number, EscapeForLog(error.what()));
                continue;
            }
            Picture picture;
            try {
                if (!ImageFitsPictureBudget(object.get())) {
                    spdlog::warn("PdfExportImages: image {} is over the picture budget", number);
                    ++skipped;
                    continue;
                }
                picture = DecodeImage(pdf, object.get());
            } catch (const mu::Error& error) {
                // One damaged image does not cost the user the others.
                if (error.Code() == FZ_ERROR_MEMORY)
                    throw;
                spdlog::warn("PdfExportImages: image {} skipped: {}", number, EscapeForLog(error.what()));
                continue;
            }
            WritePicture(picture, folder, std::to_string(number) + picture.extension);
            ++files;
        }
        ReportProgress(progress, total, total);
        ExportResult done = folder.Finish(files);
        done.skipped = skipped;
        return done;
    });
}
