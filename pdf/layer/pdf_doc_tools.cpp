#include "pdf/layer/pdf_doc_tools.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <stdexcept>

#include "pdf/mu/object_depth.h"

namespace {

std::atomic<int> graftCounter{0};

void CopyPassword(char (&target)[128], const std::string& password) {
    std::strncpy(target, password.c_str(), sizeof(target) - 1);
    target[sizeof(target) - 1] = '\0';
}

// The catalogue as a viewer should find it after a rewrite: no empty /Collection, and a
// document with attached files opens with its attachment pane.
void CleanCatalogue(pdf_document* document) {
    pdf_obj* trailer = mu::Call(pdf_trailer, document);
    pdf_obj* root = mu::Call(pdf_dict_get, trailer, PDF_NAME(Root));
    if (root == nullptr)
        return;
    pdf_obj* collection = mu::Call(pdf_dict_get, root, PDF_NAME(Collection));
    if (collection != nullptr && mu::Call(pdf_dict_len, collection) == 0)
        mu::Call(pdf_dict_del, root, PDF_NAME(Collection));
    pdf_obj* names = mu::Call(pdf_dict_get, root, PDF_NAME(Names));
    pdf_obj* embedded = mu::Call(pdf_dict_get, names, PDF_NAME(EmbeddedFiles));
    if (mu::Call(pdf_dict_get, embedded, PDF_NAME(Names)) != nullptr)
        mu::Call(pdf_dict_put_name, root, PDF_NAME(PageMode), "UseAttachments");
}

// Kids a page-tree node takes before pages appended at the end go one level down.
constexpr int kNodeKids = 32;

bool IsPagesNode(pdf_obj* node) {
    return mu::Call(pdf_name_eq, mu::Call(pdf_dict_get, node, PDF_NAME(Type)), PDF_NAME(Pages)) &&
           mu::Call(pdf_is_array, mu::Call(pdf_dict_get, node, PDF_NAME(Kids)));
}

void CountOneMore(pdf_obj* node) {
    mu::Call(pdf_dict_put_int, node, PDF_NAME(Count), mu::Call(pdf_dict_get_int, node, PDF_NAME(Count)) + 1);
}

// A new node under `parent` holding `page` at `height` levels above it.
mu::Object NewBranch(pdf_document* document, pdf_obj* parent, pdf_obj* page, int height) {
    if (height == 0) {
        mu::Call(pdf_dict_put, page, PDF_NAME(Parent), parent);
        return mu::Object::Keep(page);
    }
    const mu::Object made = mu::Own(pdf_new_dict, document, 4);
    mu::Object node = mu::Own(pdf_add_object, document, made.get());
    const mu::Object kids = mu::Own(pdf_new_array, document, kNodeKids);
    const mu::Object below = NewBranch(document, node.get(), page, height - 1);
    mu::Call(pdf_array_push, kids.get(), below.get());
    mu::Call(pdf_dict_put, node.get(), PDF_NAME(Type), PDF_NAME(Pages));
    mu::Call(pdf_dict_put, node.get(), PDF_NAME(Parent), parent);
    mu::Call(pdf_dict_put, node.get(), PDF_NAME(Kids), kids.get());
    mu::Call(pdf_dict_put_int, node.get(), PDF_NAME(Count), 1);
    return node;
}

// Appends `page` after the last page under `node`, along the tree's last branch: a node with room
// takes it (in a new branch of the height of its last one when that is full). 1 when appended,
// 0 when `node` is full, -1 when the branch is not a plain tree (a new page goes MuPDF's way).
// `height` is the levels of nodes below `node` on its last branch, found on the way down.
int AppendAlongLastBranch(pdf_document* document, pdf_obj* node, pdf_obj* page, int depth, int& height) {
    if (depth > kNodeKids || !IsPagesNode(node))
        return -1;
    pdf_obj* kids = mu::Call(pdf_dict_get, node, PDF_NAME(Kids));
    const int length = mu::Call(pdf_array_len, kids);
    pdf_obj* last = length > 0 ? mu::Call(pdf_array_get, kids, length - 1) : nullptr;
    height = 0;
    if (last != nullptr && mu::Call(pdf_name_eq, mu::Call(pdf_dict_get, last, PDF_NAME(Type)), PDF_NAME(Pages))) {
        int below = 0;
        const int appended = AppendAlongLastBranch(document, last, page, depth + 1, below);
        if (appended < 0)
            return -1;
        height = below + 1;
        if (appended > 0) {
            CountOneMore(node);
            return 1;
        }
    } else if (last != nullptr && !mu::Call(pdf_name_eq, mu::Call(pdf_dict_get, last, PDF_NAME(Type)), PDF_NAME(Page))) {
        return -1;
    }
    if (length >= kNodeKids)
        return 0;
    const mu::Object branch = NewBranch(document, node, page, height);
    mu::Call(pdf_array_push, kids, branch.get());
    CountOneMore(node);
    return 1;
}

}  // namespace

int NextGraftId() { return ++graftCounter; }

bool AppendLastPage(pdf_document* document, pdf_obj* page) {
    pdf_obj* root = mu::Call(pdf_dict_getp, mu::Call(pdf_trailer, document), "Root/Pages");
    if (!mu::Call(pdf_is_indirect, root))
        return false;
    int height = 0;
    const int appended = AppendAlongLastBranch(document, root, page, 0, height);
    if (appended != 0)
        return appended > 0;
    // The root is full: what it holds moves one level down, under a node of its own.
    const mu::Object made = mu::Own(pdf_new_dict, document, 4);
    const mu::Object node = mu::Own(pdf_add_object, document, made.get());
    const mu::Object kids = mu::Object::Keep(mu::Call(pdf_dict_get, root, PDF_NAME(Kids)));
    const int length = mu::Call(pdf_array_len, kids.get());
    for (int i = 0; i < length; ++i)
        mu::Call(pdf_dict_put, mu::Call(pdf_array_get, kids.get(), i), PDF_NAME(Parent), node.get());
    mu::Call(pdf_dict_put, node.get(), PDF_NAME(Type), PDF_NAME(Pages));
    mu::Call(pdf_dict_put, node.get(), PDF_NAME(Parent), root);
    mu::Call(pdf_dict_put, node.get(), PDF_NAME(Kids), kids.get());
    mu::Call(pdf_dict_put, node.get(), PDF_NAME(Count), mu::Call(pdf_dict_get, root, PDF_NAME(Count)));
    const mu::Object top = mu::Own(pdf_new_array, document, kNodeKids);
    mu::Call(pdf_array_push, top.get(), node.get());
    mu::Call(pdf_dict_put, root, PDF_NAME(Kids), top.get());
    return AppendAlongLastBranch(document, root, page, 0, height) > 0;
}

void RequireOpenDocument(const mu::PdfDocument& document) {
    if (!document)
        throw std::invalid_argument("document closed or encrypted");
    pdf_document* doc = document.get();
    if (doc->crypt == nullptr)
        return;
    // MuPDF 1.21's pdf_needs_password tries the empty password again and leaves the key of that
    // try behind: a document opened with its password would then decrypt to garbage. The key is
    // kept and put back; a key that differs from the empty password's means a password was
    // given, so the document is open.
    unsigned char* key = mu::Call(pdf_crypt_key, doc->crypt);
    const size_t bytes =
        static_cast<size_t>(std::clamp(mu::Call(pdf_crypt_length, doc->crypt) / 8, 1, 32));
    std::array<unsigned char, 32> kept{};
    std::memcpy(kept.data(), key, bytes);
    if (!mu::Call(pdf_needs_password, doc))
        return;
    const bool opened = std::memcmp(kept.data(), key, bytes) != 0;
    std::memcpy(key, kept.data(), bytes);
    if (!opened)
        throw std::invalid_argument("document closed or encrypted");
}

PdfDocTools::PdfDocTools(const mu::PdfDocument& document)
    : document(document.Share()), graftId(NextGraftId()) {}

FontInfo PdfDocTools::FindFontInfo(int xref) const {
    for (const FontInfo& info : fontInfos)
        if (info.xref == xref)
            return info;
    return FontInfo();
}

void PdfDocTools::Save(const std::string& path, const std::string& ownerPassword,
                       const std::string& userPassword) {
    const pdf_write_options options = PrepareSave(ownerPassword, userPassword);
    mu::CheckSaveDepth(document.get(), options);
    mu::Call(pdf_save_document, document.get(), path.c_str(), &options);
}

void PdfDocTools::Save(fz_output* output, const std::string& ownerPassword,
                       const std::string& userPassword) {
    const pdf_write_options options = PrepareSave(ownerPassword, userPassword);
    mu::CheckSaveDepth(document.get(), options);
    mu::Call(pdf_write_document, document.get(), output, &options);
}

pdf_write_options PdfDocTools::PrepareSave(const std::string& ownerPassword,
                                           const std::string& userPassword) {
    RequireOpenDocument(document);
    pdf_document* doc = document.get();
    pdf_write_options options = pdf_default_write_options;
    options.do_incremental = 0;
    options.do_pretty = 0;
    options.do_ascii = 0;
    options.do_compress = 1;
    options.do_compress_images = 1;
    options.do_compress_fonts = 0;
    options.do_decompress = 0;
    // Unused objects go and the rest are renumbered; objects that read alike are not merged here
    // (MuPDF 1.21 compares every object with every other one for that): see
    // pdf/ops/alike_objects.h.
    options.do_garbage = 2;
    options.do_linear = 0;
    options.do_clean = 1;
    options.do_sanitize = 1;
    options.do_appearance = 0;
    // Writing an encrypted input without encryption would strip an owner's protection.
    options.do_encrypt = doc->crypt != nullptr ? PDF_ENCRYPT_KEEP : PDF_ENCRYPT_NONE;
    // MuPDF 1.21 keeps an encryption by the number its dictionary had before the save: once
    // garbage collection renumbers objects (level 2 and up), the trailer names another object or
    // none, and every string and stream of the copy is unreadable. Unused objects still go.
    if (options.do_encrypt == PDF_ENCRYPT_KEEP)
        options.do_garbage = 1;
    options.dont_regenerate_id = 0;
    options.permissions = 0xFFF;
    options.do_preserve_metadata = 1;
    if (!ownerPassword.empty())
        CopyPassword(options.opwd_utf8, ownerPassword);
    else if (!userPassword.empty())
        CopyPassword(options.opwd_utf8, userPassword);
    if (!userPassword.empty())
        CopyPassword(options.upwd_utf8, userPassword);
    doc->resynth_required = 0;
    CleanCatalogue(doc);
    return options;
}

mu::PdfPage PdfDocTools::NewPage(int pno, int width, int height) {
    RequireOpenDocument(document);
    pdf_document* doc = document.get();
    fz_rect mediaBox = fz_unit_rect;
    mediaBox.x1 = static_cast<float>(width);
    mediaBox.y1 = static_cast<float>(height);
    const mu::Object resources = mu::Own(pdf_add_new_dict, doc, 1);
    const mu::Object pageObject =
        mu::Own(pdf_add_page, doc, mediaBox, 0, resources.get(), static_cast<fz_buffer*>(nullptr));
    if (pno != mu::Call(pdf_count_pages, doc) || !AppendLastPage(doc, pageObject.get()))
        mu::Call(pdf_insert_page, doc, pno, pageObject.get());
    const mu::Page page = mu::Own(fz_load_page, &doc->super, pno);
    return mu::PdfPage::Keep(mu::Call(pdf_page_from_fz_page, page.get()));
}
