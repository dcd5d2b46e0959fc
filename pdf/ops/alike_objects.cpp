#include "pdf/ops/alike_objects.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace {

// An object as text (references by number), and for a stream its stored bytes' length and digest.
std::string Reading(pdf_document* document, int number, pdf_obj* object, std::vector<char>& scratch) {
    size_t length = 0;
    char* printed = mu::Call(pdf_sprint_obj, scratch.data(), scratch.size(), &length, object, 1, 0);
    std::string text(printed, length);
    if (printed != scratch.data()) {
        fz_free(mu::Ctx(), printed);
        scratch.resize(length * 2);
    }
    if (mu::Call(pdf_obj_num_is_stream, document, number)) {
        const mu::Buffer raw = mu::Own(pdf_load_raw_stream_number, document, number);
        unsigned char* bytes = nullptr;
        const size_t size = mu::Call(fz_buffer_storage, raw.get(), &bytes);
        fz_md5 md5;
        fz_md5_init(&md5);
        fz_md5_update(&md5, bytes, size);
        unsigned char digest[16];
        fz_md5_final(&md5, digest);
        text += " stream " + std::to_string(size) + " ";
        text.append(reinterpret_cast<const char*>(digest), sizeof digest);
    }
    return text;
}

// Replaces, in `root` and the arrays and dictionaries written inside it, every reference to an
// object merged into another by a reference to that one. Walked with a list of its own: content
// nested deeper than any call stack holds is still walked.
void Redirect(pdf_document* document, pdf_obj* root, const std::unordered_map<int, int>& merged) {
    std::vector<pdf_obj*> pending{root};
    const auto redirected = [&](pdf_obj* value) -> int {
        if (!mu::Call(pdf_is_indirect, value))
            return 0;
        const auto found = merged.find(mu::Call(pdf_to_num, value));
        return found == merged.end() ? 0 : found->second;
    };
    while (!pending.empty()) {
        pdf_obj* container = pending.back();
        pending.pop_back();
        if (mu::Call(pdf_is_array, container)) {
            const int length = mu::Call(pdf_array_len, container);
            for (int i = 0; i < length; ++i) {
                pdf_obj* value = mu::Call(pdf_array_get, container, i);
                if (const int target = redirected(value)) {
                    const mu::Object reference = mu::Own(pdf_new_indirect, document, target, 0);
                    mu::Call(pdf_array_put, container, i, reference.get());
                } else if (!mu::Call(pdf_is_indirect, value)) {
                    pending.push_back(value);
                }
            }
        } else if (mu::Call(pdf_is_dict, container) && !mu::Call(pdf_is_indirect, container)) {
            const int length = mu::Call(pdf_dict_len, container);
            for (int i = 0; i < length; ++i) {
                pdf_obj* value = mu::Call(pdf_dict_get_val, container, i);
                if (const int target = redirected(value)) {
                    const mu::Object reference = mu::Own(pdf_new_indirect, document, target, 0);
                    mu::Call(pdf_dict_put, container, mu::Call(pdf_dict_get_key, container, i), reference.get());
                } else if (!mu::Call(pdf_is_indirect, value)) {
                    pending.push_back(value);
                }
            }
        }
    }
}

}  // namespace

int MergeAlikeObjects(pdf_document* document) {
    const int objects = mu::Call(pdf_xref_len, document);
    std::unordered_map<std::string, int> first;  // reading -> the first object that reads so
    std::unordered_map<int, int> merged;         // object -> the earlier object it reads as
    std::vector<mu::Object> kept;                // the objects that stay, held while redirected
    std::vector<char> scratch(4096);
    for (int number = 1; number < objects; ++number) {
        mu::Object object;
        try {
            object = mu::Own(pdf_load_object, document, number);
        } catch (const mu::Error& error) {
            if (error.Code() == FZ_ERROR_MEMORY)
                throw;
            continue;  // unreadable: left to the writer, as it is
        }
        if (mu::Call(pdf_is_null, object.get()))
            continue;
        const bool page = mu::Call(pdf_is_dict, object.get()) &&
                          mu::Call(pdf_name_eq, mu::Call(pdf_dict_get, object.get(), PDF_NAME(Type)), PDF_NAME(Page));
        if (!page) {
            const auto [at, added] = first.emplace(Reading(document, number, object.get(), scratch), number);
            if (!added) {
                merged.emplace(number, at->second);
                continue;
            }
        }
        kept.push_back(std::move(object));
    }
    if (merged.empty())
        return 0;
    first.clear();
    for (const mu::Object& object : kept)
        Redirect(document, object.get(), merged);
    Redirect(document, mu::Call(pdf_trailer, document), merged);
    for (const auto& [number, into] : merged)
        mu::Call(pdf_delete_object, document, number);
    return static_cast<int>(merged.size());
}
