#include "pdf/ops/export_images.h"

#include <algorithm>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

#include "app/logger.h"
#include "app/text_util.h"
#include "pdf/mu/document.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/pending_file.h"

namespace {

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
    // Decoded even when its JPEG data is written as it stands: damaged data is skipped, not
    // handed to the user as a picture.
    picture.pixmap = mu::Own(fz_get_unscaled_pixmap_from_image, image.get());
    if (fz_buffer* jpeg = PlainJpegData(image.get())) {
        picture.jpeg = mu::Buffer::Keep(jpeg);
        picture.extension = ".jpg";
        return picture;
    }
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
        const mu::Document document = mu::OpenDocument(pdfPath);
        const mu::PdfDocument pdf = mu::PdfView(document);
        ExportFolder folder(parent, pdfPath);
        int files = 0;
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
        return folder.Finish(files);
    });
}
