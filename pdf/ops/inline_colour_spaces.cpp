/*
 * Records, before content cleaning, the /ColorSpace dictionary of every page and every stream that
 * has resources of its own. After cleaning, it puts back those named colour spaces that inline
 * images still use but that the cleaned resources no longer hold. The constructor keeps a
 * reference to each owner and its old dictionary in `noted`. Restore must run after cleaning; it
 * walks that list and asks InlineImageColourSpaces which names the drawn content uses.
 */
#include "pdf/ops/inline_colour_spaces.h"

#include <set>
#include <string>

#include "pdf/layer/pdf_content.h"

namespace {

// The /ColorSpace dictionary of `resources` when it names any.
pdf_obj* NamedSpaces(pdf_obj* resources) {
    // Returns null for a missing, non-dictionary or empty /ColorSpace, so such owners are never
    // noted.
    pdf_obj* spaces = mu::Call(pdf_dict_get, resources, PDF_NAME(ColorSpace));
    return mu::Call(pdf_is_dict, spaces) && mu::Call(pdf_dict_len, spaces) > 0 ? spaces : nullptr;
}

}  // namespace

InlineColourSpaces::InlineColourSpaces(pdf_document* document) : document(document) {
    const int pages = mu::Call(pdf_count_pages, document);
    for (int index = 0; index < pages; ++index) {
        pdf_obj* page = mu::Call(pdf_lookup_page_obj, document, index);
        // The inheritable lookup means a page without its own /Resources is noted with those of
        // its nearest ancestor in the page tree.
        if (pdf_obj* spaces = NamedSpaces(mu::Call(pdf_dict_get_inheritable, page, PDF_NAME(Resources))))
            noted.push_back({mu::Object::Keep(page), true, mu::Object::Keep(spaces)});
    }
    // A form without resources of its own draws with those of its page, as the pages note them.
    const int objects = mu::Call(pdf_xref_len, document);
    // Starts at 1 because object 0 of a PDF cross-reference table is never a real object.
    for (int number = 1; number < objects; ++number) {
        if (!mu::Call(pdf_obj_num_is_stream, document, number))
            continue;
        mu::Object stream;
        try {
            stream = mu::Own(pdf_load_object, document, number);
        } catch (const mu::Error& error) {
            // A memory failure is rethrown so the whole operation fails; any other load error only
            // skips this stream.
            if (error.Code() == FZ_ERROR_MEMORY)
                throw;
            continue;  // unreadable: not cleaned either
        }
        // Held by reference: its content is read as the stream it is.
        if (pdf_obj* spaces = NamedSpaces(mu::Call(pdf_dict_get, stream.get(), PDF_NAME(Resources))))
            noted.push_back({mu::Own(pdf_new_indirect, document, number, 0), false, mu::Object::Keep(spaces)});
    }
}

void InlineColourSpaces::Restore() {
    for (const Noted& content : noted) {
        pdf_obj* owner = content.owner.get();
        // For a page, the drawn content is its /Contents value; for a stream owner, it is the
        // stream itself.
        pdf_obj* drawn = content.page ? mu::Call(pdf_dict_get, owner, PDF_NAME(Contents)) : owner;
        const std::set<std::string> names = InlineImageColourSpaces(document, drawn);
        if (names.empty())
            continue;
        // Page resources go through WritablePageResources, while a stream's are read directly; a
        // missing or non-dictionary value is replaced by a fresh dictionary.
        pdf_obj* resources = content.page ? WritablePageResources(owner)
                                          : mu::Call(pdf_dict_get, owner, PDF_NAME(Resources));
        if (!mu::Call(pdf_is_dict, resources))
            resources = mu::Call(pdf_dict_put_dict, owner, PDF_NAME(Resources), 1);
        pdf_obj* spaces = WritableSubDict(resources, PDF_NAME(ColorSpace));
        for (const std::string& name : names) {
            pdf_obj* before = mu::Call(pdf_dict_gets, content.spaces.get(), name.c_str());
            // Copies only the names the old dictionary had and the new one lacks. For example,
            // with old {CS0, CS1}, new {CS0} and inline images naming CS1 and CS2, only CS1 is
            // added.
            if (before != nullptr && mu::Call(pdf_dict_gets, spaces, name.c_str()) == nullptr)
                mu::Call(pdf_dict_puts, spaces, name.c_str(), before);
        }
    }
}
