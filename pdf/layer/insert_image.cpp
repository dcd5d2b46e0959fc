/*
 * Puts a picture on a page as an image XObject, drawn by a small content stream of its own.
 * InsertImage checks the request, builds the mapping from page coordinates into PDF space and
 * picks a free resource name, then hands over to InsertImageCore. InsertImageCore finds or creates
 * the image object, lists it in the page's /XObject resources and adds "q <matrix> cm /name Do Q"
 * to /Contents. New images are recorded in the parent's insertedImages table under ImageDigestText
 * of an MD5, and their unfiltered streams are deflated through DeflateStream. ComputeImageMatrix
 * does the fitting inside the target rectangle.
 */
#include "pdf/layer/insert_image.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "app/file_util.h"
#include "app/text_util.h"
#include "pdf/layer/pdf_content.h"
#include "pdf/layer/pdf_strings.h"
#include "pdf/layer/resource_names.h"
#include "pdf/layer/resource_scan.h"
#include "pdf/mu/picture_budget.h"

namespace {

// /Width (or /W) or /Height (or /H) of an image dictionary; 0 when missing.
int ImageSide(pdf_obj* image, pdf_obj* key, pdf_obj* abbreviation) {
    // Either spelling of the key counts, and a value that is not a number also gives 0, which
    // InsertImageCore treats as an image without size.
    return mu::Call(pdf_to_int, mu::Call(pdf_dict_geta, image, key, abbreviation));
}

// MuPDF writes the samples of pictures it cannot pass through (PNG, BMP, GIF, pixmaps) unfiltered:
// a picture of 800 bytes as a file becomes tens of kilobytes. Such streams are deflated here.
void DeflateUnfilteredStream(pdf_document* document, pdf_obj* stream) {
    // Streams that already carry a /Filter are left as they are. So are objects that are no
    // stream, such as the null returned for a missing /SMask.
    if (!mu::Call(pdf_is_stream, stream) || mu::Call(pdf_dict_get, stream, PDF_NAME(Filter)) != nullptr)
        return;
    // The raw, still unfiltered bytes are what DeflateStream compresses. It keeps them unfiltered
    // when deflating does not make them shorter.
    const mu::Buffer raw = mu::Own(pdf_load_raw_stream, stream);
    DeflateStream(document, stream, raw);
}

void DeflateImage(pdf_document* document, pdf_obj* image) {
    DeflateUnfilteredStream(document, image);
    // The soft mask written for an alpha pixmap or a mask image is a separate stream and gets the
    // same treatment. When the image has no mask, the lookup gives null and the call returns at
    // once.
    DeflateUnfilteredStream(document, mu::Call(pdf_dict_get, image, PDF_NAME(SMask)));
}

// The picture's alpha channel as an image of its own, to serve as the soft mask.
mu::Image AlphaMask(fz_pixmap* pixmap) {
    // Converting to no colour space while keeping alpha leaves a pixmap that holds only the alpha
    // samples, one component per pixel.
    const mu::Pixmap alpha = mu::Own(fz_convert_pixmap, static_cast<const fz_pixmap*>(pixmap),
                                     static_cast<fz_colorspace*>(nullptr), static_cast<fz_colorspace*>(nullptr),
                                     static_cast<fz_default_colorspaces*>(nullptr), fz_default_color_params, 1);
    // One channel read as plain mask values: no colour space, not an alpha channel any more.
    alpha.get()->alpha = 0;
    return mu::Own(fz_new_image_from_pixmap, alpha.get(), static_cast<fz_image*>(nullptr));
}

// The image with `maskBytes` as its mask; null when the image has no compressed form to take over.
mu::Image MaskedImage(const mu::Image& image, const std::string& maskBytes) {
    // Only an image that still holds its source bytes in compressed form can be rebuilt with a
    // mask here. For any other image this returns an empty handle and the caller gives up.
    fz_compressed_buffer* compressed = mu::Call(fz_compressed_image_buffer, image.get());
    if (compressed == nullptr)
        return {};
    const mu::Buffer maskBuffer = mu::Own(fz_new_buffer_from_copied_data,
                                          reinterpret_cast<const unsigned char*>(maskBytes.data()), maskBytes.size());
    // The mask bytes go through the same picture-budget check as the main picture before they are
    // decoded.
    mu::CheckPictureData(maskBuffer);
    const mu::Image mask = mu::Own(fz_new_image_from_buffer, maskBuffer.get());
    fz_image* source = image.get();
    int xres = 0;
    int yres = 0;
    // The rebuilt image keeps the source's resolution, width, height, bits per component and
    // colour space; only the mask is new.
    fz_image_resolution(source, &xres, &yres);
    // MuPDF 1.21 takes ownership of the compressed buffer it is given: it gets a copy of its own.
    auto* copy = static_cast<fz_compressed_buffer*>(mu::Call(fz_calloc, size_t{1}, sizeof(fz_compressed_buffer)));
    copy->params = compressed->params;
    // The copy shares the data buffer by reference count, so the source image keeps its own.
    copy->buffer = mu::Call(fz_keep_buffer, compressed->buffer);
    // The arguments after the resolution mean: interpolation on, not an image mask, no decode
    // array and no colour key.
    return mu::Own(fz_new_image_from_compressed_buffer, source->w, source->h, static_cast<int>(source->bpc),
                   source->colorspace, xres, yres, 1, 0, static_cast<float*>(nullptr), static_cast<int*>(nullptr),
                   copy, mask.get());
}

}  // namespace

// Each byte is printed on its own, so 0x0a gives "a" and 0xff gives "ff". The text is therefore
// between 16 and 32 characters long.
std::string ImageDigestText(const unsigned char (&digest)[16]) {
    std::string text;
    for (unsigned char byte : digest) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%x", byte);
        text += hex;
    }
    return text;
}

fz_matrix ComputeImageMatrix(int width, int height, fz_rect rect, int rotate, bool keepProportion) {
    // An empty rectangle is widened to the infinite one before the sizes are taken.
    if (fz_is_empty_rect(rect))
        rect = fz_infinite_rect;
    const float rw = rect.x1 - rect.x0;
    const float rh = rect.y1 - rect.y0;
    float fw = 1;
    float fh = 1;
    // fw and fh are the image's proportions, scaled so the longer side is 1: 200 x 100 gives fw 1
    // and fh 0.5. Without keepProportion, or with a zero side, both stay 1 and the picture fills
    // the rectangle.
    if (keepProportion && width > 0 && height > 0) {
        const float largest = static_cast<float>(std::max(width, height));
        fw = static_cast<float>(width) / largest;
        fh = static_cast<float>(height) / largest;
    }
    const float smallest = std::min(fw, fh);
    // At 90 and 270 degrees the turned image is as wide as it was tall, so the proportions trade
    // places. smallest was taken before the swap and is the same either way.
    if (rotate != 0 && rotate != 180)
        std::swap(fw, fh);
    float sx = rw;
    float sy = rh;
    // Example: 100 x 200 pixels into a 100 x 100 rectangle at rotate 0 gives fw 0.5, fh 1,
    // smallest 0.5. rw / fw = 200 exceeds rh / fh = 100, so the height governs and sx = 50, sy =
    // 100.
    if (fw < 1) {
        if (rw / fw > rh / fh) {
            sx = smallest * rh;
            sy = rh;
        } else {
            sx = rw;
            sy = rw / smallest;
        }
    } else if (fw != fh) {
        if (rw / fw > rh / fh) {
            sx = rh / smallest;
            sy = rh;
        } else {
            sx = rw;
            sy = smallest * rw;
        }
    }
    // The unit square is first centred on the origin, so that turning and scaling happen about its
    // middle. The last step moves that middle to the rectangle's centre. In the 200 x 100 example
    // the picture spans x 0..100 and y 25..75.
    fz_matrix matrix = fz_make_matrix(1, 0, 0, 1, -0.5f, -0.5f);
    // Turning comes before scaling, so sx and sy measure the picture as it ends up on the page.
    matrix = fz_concat(matrix, fz_rotate(static_cast<float>(rotate)));
    matrix = fz_concat(matrix, fz_scale(sx, sy));
    return fz_concat(matrix, fz_translate((rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2));
}

void AttachOptionalContent(pdf_document* document, pdf_obj* object, int oc) {
    // A number that names no dictionary, a missing object included, leaves the object as it was.
    const mu::Object group = mu::Own(pdf_new_indirect, document, oc, 0);
    if (!mu::Call(pdf_is_dict, group.get()))
        return;
    pdf_obj* type = mu::Call(pdf_dict_get, group.get(), PDF_NAME(Type));
    // The indirect reference to the group is stored in /OC, so the image follows later changes to
    // that group.
    if (mu::Call(pdf_objcmp, type, PDF_NAME(OCG)) == 0 || mu::Call(pdf_objcmp, type, PDF_NAME(OCMD)) == 0)
        mu::Call(pdf_dict_put, object, PDF_NAME(OC), group.get());
}

void DeflateStream(pdf_document* document, pdf_obj* stream, const mu::Buffer& buffer) {
    unsigned char* data = nullptr;
    const size_t length = mu::Call(fz_buffer_storage, buffer.get(), &data);
    // Buffers of 30 bytes or fewer are never deflated.
    if (length > 30) {
        size_t compressedLength = 0;
        unsigned char* deflated =
            mu::Call(fz_new_deflated_data_from_buffer, &compressedLength, buffer.get(), FZ_DEFLATE_BEST);
        // The new buffer takes over the deflated bytes. They are freed with it on every path,
        // including when they are discarded for not being shorter.
        const mu::Buffer compressed = mu::Own(fz_new_buffer_from_data, deflated, compressedLength);
        if (compressedLength > 0 && compressedLength < length) {
            mu::Call(pdf_dict_put, stream, PDF_NAME(Filter), PDF_NAME(FlateDecode));
            // The final 1 marks the data as already compressed, matching the /Filter just set.
            mu::Call(pdf_update_stream, document, stream, compressed.get(), 1);
            return;
        }
    }
    mu::Call(pdf_update_stream, document, stream, buffer.get(), 0);
}

int PdfPageTools::InsertImage(const fz_rect& rect, const InsertImageOptions& options) {
    InsertImageOptions image = options;
    // A file counts as the source only when neither an xref nor stream bytes are given. A missing
    // or empty file is then refused before anything changes.
    const bool fromFile = image.xref <= 0 && image.stream.empty() && !image.fileName.empty();
    if (fromFile && !IsFileNonEmpty(image.fileName))
        return -1;
    if (image.xref <= 0 && image.stream.empty() && image.fileName.empty() && image.pixmap == nullptr)
        return -1;  // nothing to insert
    // Rotation is brought into 0..359: -90 gives 270 (C++ % keeps the sign, hence the correction)
    // and 450 gives 90. Any value that is no multiple of 90 is refused.
    image.rotate %= 360;
    if (image.rotate < 0)
        image.rotate += 360;
    if (image.rotate % 90 != 0)
        return -1;
    if (fz_is_empty_rect(rect) || fz_is_infinite_rect(rect))
        return -1;

    Document();
    const fz_matrix toPage = GetTransformationMatrix();
    // The clip-to-PDF mapping below needs the inverse of the page matrix. A zero determinant
    // therefore throws here instead of returning -1.
    if (toPage.a * toPage.d - toPage.b * toPage.c == 0)
        throw std::invalid_argument("Matrix is singular, cannot invert.");
    // The picture is fitted in the page as shown, y upwards, and only then taken into the page's
    // own space: on a page with /Rotate it stays upright for the reader. On an ordinary page the
    // flip equals the page matrix, so the rectangle is the one in PDF space.
    const fz_rect bounds = GetRect();
    // flip mirrors y about the middle of the page. On a page spanning y 0..842, a rectangle whose
    // top is at 100 has it at 742 in the y-upwards space.
    const fz_matrix flip = fz_make_matrix(1, 0, 0, -1, 0, bounds.y0 + bounds.y1);
    const fz_rect clip = fz_transform_rect(rect, flip);
    // InsertImageCore applies this after the fitting matrix, taking the fitted picture from the
    // flipped page space into the page's PDF space.
    const fz_matrix clipToPdf = fz_concat(flip, fz_invert_matrix(toPage));

    // The name is chosen from the page's resources before any change. It is passed down so that
    // the /XObject entry and the Do operator use the same name.
    const std::string name = FirstFreeResourceName("fzImg", PageResourceEntries(*this), false);
    // Only an overlay is wrapped, and this happens before the new content stream exists, so that
    // stream stays outside what is wrapped.
    if (image.overlay)
        WrapContents();
    return InsertImageCore(clip, clipToPdf, name, image);
}

int PdfPageTools::InsertImageCore(const fz_rect& clip, const fz_matrix& clipToPdf, const std::string& name,
                                  const InsertImageOptions& options) {
    pdf_document* document = Document();
    // ref ends as the image object to list on the page. image is set only when a new XObject must
    // be created. digest stays empty for the xref source, so such images never enter the
    // insertedImages table.
    mu::Object ref;
    mu::Image image;
    std::string digest;
    int width = 0;
    int height = 0;
    int xref = options.xref;

    if (options.xref > 0) {
        ref = mu::Own(pdf_new_indirect, document, options.xref, 0);
        width = ImageSide(ref.get(), PDF_NAME(Width), PDF_NAME(W));
        height = ImageSide(ref.get(), PDF_NAME(Height), PDF_NAME(H));
        // An existing object without /Width and /Height (both 0) is not drawn: the return is 0 and
        // the page is untouched.
        if (width + height == 0)
            return 0;
    } else if (options.stream.empty() && options.fileName.empty()) {
        fz_pixmap* pixmap = options.pixmap;
        if (pixmap == nullptr)
            throw std::invalid_argument("no image given");
        width = pixmap->w;
        height = pixmap->h;
        unsigned char md5[16];
        // The digest covers the pixmap's samples. An equal pixmap inserted earlier into this
        // document reuses that object.
        mu::Call(fz_md5_pixmap, pixmap, md5);
        digest = ImageDigestText(md5);
        if (auto known = parent->insertedImages.find(digest); known != parent->insertedImages.end()) {
            ref = mu::Own(pdf_new_indirect, document, known->second, 0);
        } else {
            // A pixmap with alpha gets its alpha channel as the image's soft mask.
            const mu::Image mask = pixmap->alpha ? AlphaMask(pixmap) : mu::Image();
            image = mu::Own(fz_new_image_from_pixmap, pixmap, mask.get());
        }
    } else {
        mu::Buffer bytes;
        if (!options.stream.empty()) {
            // Stream bytes take priority over the file name. Either way the whole source sits in
            // one buffer before hashing.
            bytes = mu::Own(fz_new_buffer_from_copied_data,
                            reinterpret_cast<const unsigned char*>(options.stream.data()), options.stream.size());
        } else {
            const std::string path = WideToUtf8(options.fileName);
            bytes = mu::Own(fz_read_file, path.c_str());
        }
        // The digest comes first: a picture already stored is neither decoded nor added again.
        unsigned char* data = nullptr;
        const size_t length = mu::Call(fz_buffer_storage, bytes.get(), &data);
        fz_md5 state;
        fz_md5_init(&state);
        fz_md5_update(&state, data, length);
        // The mask bytes are part of the hash, so one picture with two different masks gives two
        // table entries and two objects.
        if (!options.mask.empty())
            fz_md5_update(&state, reinterpret_cast<const unsigned char*>(options.mask.data()), options.mask.size());
        unsigned char md5[16];
        fz_md5_final(&state, md5);
        digest = ImageDigestText(md5);
        if (auto known = parent->insertedImages.find(digest); known != parent->insertedImages.end()) {
            ref = mu::Own(pdf_new_indirect, document, known->second, 0);
            // A reused object's size is read from its dictionary, since nothing is decoded on this
            // path.
            width = ImageSide(ref.get(), PDF_NAME(Width), PDF_NAME(W));
            height = ImageSide(ref.get(), PDF_NAME(Height), PDF_NAME(H));
        } else {
            // The picture-budget check comes before decoding, so an oversized file throws here and
            // nothing is added.
            mu::CheckPictureData(bytes);
            image = mu::Own(fz_new_image_from_buffer, bytes.get());
            width = image.get()->w;
            height = image.get()->h;
            if (!options.mask.empty()) {
                image = MaskedImage(image, options.mask);
                // options.xref is 0 or less on this path, so this returns 0: nothing was drawn and
                // the page is unchanged.
                if (!image)
                    return std::max(options.xref, 0);
            }
        }
    }

    if (image) {
        // pdf_add_image writes the image and any mask as new objects. They are deflated when
        // stored unfiltered, get /OC when asked for, and are recorded under the digest for the
        // next insertion.
        ref = mu::Own(pdf_add_image, document, image.get());
        DeflateImage(document, ref.get());
        if (options.oc != 0)
            AttachOptionalContent(document, ref.get(), options.oc);
        xref = mu::Call(pdf_to_num, ref.get());
        parent->insertedImages[digest] = xref;
    } else if (!digest.empty()) {
        xref = mu::Call(pdf_to_num, ref.get());
    }

    pdf_obj* page = Object();
    // The entry goes under the name InsertImage found free, so no image the page already lists is
    // replaced.
    pdf_obj* xobjects = WritablePageXObjects(page);
    mu::Call(pdf_dict_puts, xobjects, name.c_str(), ref.get());

    // The fitting matrix is followed by clipToPdf. Fitting thus happens in the y-upwards space of
    // the page as shown, and the result lands in PDF space.
    const fz_matrix m = fz_concat(ComputeImageMatrix(width, height, clip, options.rotate, options.keepProportion),
                                  clipToPdf);
    // q and Q keep the cm from affecting any content drawn after this stream. %g writes each
    // number in its shortest form.
    const std::string content = "\nq\n" + FormatNumberList({m.a, m.b, m.c, m.d, m.e, m.f}, "%g") + " cm\n/" + name +
                                " Do\nQ\n";
    // 50 is only the starting capacity; the buffer grows to the content's length.
    const mu::Buffer buffer = mu::Own(fz_new_buffer, size_t{50});
    mu::Call(fz_append_data, buffer.get(), static_cast<const void*>(content.data()), content.size());
    // For an overlay the stream goes at the end of /Contents, otherwise at the start.
    AddContentStream(document, page, buffer, options.overlay);
    return xref;
}
