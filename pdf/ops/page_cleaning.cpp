#include "pdf/ops/page_cleaning.h"

#include <map>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pdf/mu/object_depth.h"
#include "pdf/ops/inline_colour_spaces.h"

namespace {

// What a page's cleaned content depends on: the streams it draws, in order, and the resources
// they are read with. Objects are told apart by identity (a resolved reference is the object the
// document holds), taken for every page before anything is changed.
struct ContentKey {
    std::vector<pdf_obj*> streams;
    pdf_obj* resources = nullptr;
    bool operator<(const ContentKey& other) const {
        return std::tie(streams, resources) < std::tie(other.streams, other.resources);
    }
};

struct PageContent {
    pdf_obj* page = nullptr;
    ContentKey key;
    bool grouped = false;  // false: a page without content, cleaned on its own
};

PageContent ReadPageContent(pdf_document* document, int index) {
    PageContent content;
    content.page = mu::Call(pdf_lookup_page_obj, document, index);
    pdf_obj* contents = mu::Call(pdf_dict_get, content.page, PDF_NAME(Contents));
    if (mu::Call(pdf_is_array, contents)) {
        const int count = mu::Call(pdf_array_len, contents);
        for (int i = 0; i < count; ++i)
            content.key.streams.push_back(
                mu::Call(pdf_resolve_indirect_chain, mu::Call(pdf_array_get, contents, i)));
    } else if (contents != nullptr) {
        content.key.streams.push_back(mu::Call(pdf_resolve_indirect_chain, contents));
    }
    content.grouped = !content.key.streams.empty();
    content.key.resources = mu::Call(pdf_resolve_indirect_chain,
                                     mu::Call(pdf_dict_get_inheritable, content.page, PDF_NAME(Resources)));
    return content;
}

// MuPDF writes a /Contents that is one stream back into it, and one that is an array into a
// stream of its own: as a one-item array, the stream stays as it was for its other users.
void CleanIntoNewStream(pdf_document* document, pdf_obj* page) {
    pdf_obj* contents = mu::Call(pdf_dict_get, page, PDF_NAME(Contents));
    if (mu::Call(pdf_is_array, contents))
        return;
    const mu::Object array = mu::Own(pdf_new_array, document, 1);
    mu::Call(pdf_array_push, array.get(), contents);
    mu::Call(pdf_dict_put, page, PDF_NAME(Contents), array.get());
}

// The save's own cleaning, as its clean and sanitize options make it.
pdf_filter_options CleanOptions() {
    pdf_filter_options options{};
    options.recurse = 1;
    options.sanitize = 1;
    return options;
}

// MuPDF cleans, in place, each stream an annotation's /AP names (/N, /R, /D): a stream that
// several annotations name, or the appearance of an annotation that several pages list, would
// be cleaned again at each of them, longer by a saved state every time. Each is cleaned at its
// first listing only; an annotation whose appearances were partly cleaned already is shown to
// MuPDF with the others only.
void CleanAnnotations(pdf_document* document, pdf_page* page, pdf_filter_options& options,
                      std::unordered_set<pdf_obj*>& cleaned) {
    for (pdf_annot* annot = mu::Call(pdf_first_annot, page); annot != nullptr;
         annot = mu::Call(pdf_next_annot, annot)) {
        pdf_obj* object = mu::Call(pdf_annot_obj, annot);
        pdf_obj* appearances = mu::Call(pdf_dict_get, object, PDF_NAME(AP));
        if (!mu::Call(pdf_is_dict, appearances))
            continue;
        const int count = mu::Call(pdf_dict_len, appearances);
        std::vector<bool> fresh(static_cast<size_t>(count));
        int freshCount = 0;
        int streamCount = 0;
        for (int i = 0; i < count; ++i) {
            pdf_obj* stream = mu::Call(pdf_dict_get_val, appearances, i);
            if (!mu::Call(pdf_is_stream, stream))
                continue;
            ++streamCount;
            if (cleaned.insert(mu::Call(pdf_resolve_indirect_chain, stream)).second) {
                fresh[static_cast<size_t>(i)] = true;
                ++freshCount;
            }
        }
        if (freshCount == 0)
            continue;
        if (freshCount == streamCount) {
            mu::Call(pdf_filter_annot_contents, document, annot, &options);
            continue;
        }
        const mu::Object all = mu::Object::Keep(appearances);
        const mu::Object only = mu::Own(pdf_new_dict, document, freshCount);
        for (int i = 0; i < count; ++i)
            if (fresh[static_cast<size_t>(i)])
                mu::Call(pdf_dict_put, only.get(), mu::Call(pdf_dict_get_key, all.get(), i),
                         mu::Call(pdf_dict_get_val, all.get(), i));
        mu::Call(pdf_dict_put, object, PDF_NAME(AP), only.get());
        try {
            mu::Call(pdf_filter_annot_contents, document, annot, &options);
        } catch (...) {
            mu::Call(pdf_dict_put, object, PDF_NAME(AP), all.get());
            throw;
        }
        mu::Call(pdf_dict_put, object, PDF_NAME(AP), all.get());
    }
}

}  // namespace

void CleanPageContents(pdf_document* document) {
    InlineColourSpaces inlineSpaces(document);
    const int count = mu::Call(pdf_count_pages, document);
    std::vector<PageContent> pages;
    pages.reserve(static_cast<size_t>(count));
    for (int index = 0; index < count; ++index)
        pages.push_back(ReadPageContent(document, index));

    // The first page of each content, and how many contents list each stream.
    std::vector<int> firstOf(pages.size());
    std::map<ContentKey, int> first;
    std::map<pdf_obj*, int> listings;
    for (int index = 0; index < count; ++index) {
        const PageContent& page = pages[static_cast<size_t>(index)];
        if (!page.grouped) {
            firstOf[static_cast<size_t>(index)] = index;
            continue;
        }
        const auto [found, added] = first.try_emplace(page.key, index);
        firstOf[static_cast<size_t>(index)] = found->second;
        if (added)
            for (pdf_obj* stream : page.key.streams)
                ++listings[stream];
    }

    pdf_filter_options options = CleanOptions();
    std::unordered_set<pdf_obj*> cleanedAppearances;
    for (int index = 0; index < count; ++index) {
        const size_t at = static_cast<size_t>(index);
        mu::CheckPageLoadDepth(document, index);
        const mu::PdfPage loaded = mu::Own(pdf_load_page, document, index);
        pdf_obj* page = pages[at].page;
        if (firstOf[at] == index) {
            const std::vector<pdf_obj*>& streams = pages[at].key.streams;
            if (streams.size() == 1 && listings[streams.front()] > 1)
                CleanIntoNewStream(document, page);
            mu::Call(pdf_filter_page_contents, document, loaded.get(), &options);
        } else {
            // Drawn as the first page of its content: that page's cleaned content and resources,
            // one object each that both list.
            pdf_obj* cleaned = pages[static_cast<size_t>(firstOf[at])].page;
            pdf_obj* resources = mu::Call(pdf_dict_get, cleaned, PDF_NAME(Resources));
            if (resources != nullptr && !mu::Call(pdf_is_indirect, resources)) {
                const mu::Object shared = mu::Own(pdf_add_object, document, resources);
                mu::Call(pdf_dict_put, cleaned, PDF_NAME(Resources), shared.get());
                resources = shared.get();  // held by the first page from here on
            }
            mu::Call(pdf_dict_put, page, PDF_NAME(Contents),
                     mu::Call(pdf_dict_get, cleaned, PDF_NAME(Contents)));
            if (resources != nullptr)
                mu::Call(pdf_dict_put, page, PDF_NAME(Resources), resources);
        }
        CleanAnnotations(document, loaded.get(), options, cleanedAppearances);
    }
    inlineSpaces.Restore();
}
