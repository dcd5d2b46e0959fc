#include "pdf/ops/alike_objects.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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

// The types of objects that a reference identifies: two of them that read alike are still two
// (a layer and its state, an annotation and the page that lists it, a field, a structure element,
// an article's thread and its beads, a signature's value).
bool TypeIdentifies(pdf_obj* type) {
    if (!mu::Call(pdf_is_name, type))
        return false;
    static const std::string_view kTypes[] = {"Page",     "Pages",  "OCG",  "OCMD", "Annot", "StructElem", "StructTreeRoot",
                                              "Outlines", "Thread", "Bead", "Sig"};
    const std::string_view name = mu::Call(pdf_to_name, type);
    return std::find(std::begin(kTypes), std::end(kTypes), name) != std::end(kTypes);
}

// Adds to `distinct` every object reached from `start`: the indirect objects met, and from each
// dictionary the values of `links` (references, arrays of them, or direct dictionaries to follow
// further). Walked with a list of its own, each object once: links that loop end.
void MarkReached(pdf_obj* start, std::initializer_list<pdf_obj*> links, std::unordered_set<int>& distinct,
                 const std::function<void(pdf_obj* dict)>& each = {}) {
    std::vector<pdf_obj*> pending{start};
    std::unordered_set<int> visited;
    while (!pending.empty()) {
        pdf_obj* value = pending.back();
        pending.pop_back();
        if (mu::Call(pdf_is_indirect, value)) {
            const int number = mu::Call(pdf_to_num, value);
            if (!visited.insert(number).second)
                continue;
            value = mu::Call(pdf_resolve_indirect_chain, value);
            if (value == nullptr)
                continue;
            distinct.insert(number);
        }
        if (mu::Call(pdf_is_array, value)) {
            for (int i = mu::Call(pdf_array_len, value) - 1; i >= 0; --i)
                pending.push_back(mu::Call(pdf_array_get, value, i));
        } else if (mu::Call(pdf_is_dict, value)) {
            if (each)
                each(value);
            for (pdf_obj* link : links)
                if (pdf_obj* next = mu::Call(pdf_dict_get, value, link))
                    pending.push_back(next);
        }
    }
}

// The objects a reference identifies, found by where the document refers to them: the page
// tree, the annotations each page lists and its article beads, the form's field tree, the
// outline, the structure tree, the optional-content groups and the article threads.
std::unordered_set<int> ReachedIdentities(pdf_document* document) {
    std::unordered_set<int> distinct;
    pdf_obj* root = mu::Call(pdf_dict_get, mu::Call(pdf_trailer, document), PDF_NAME(Root));
    if (!mu::Call(pdf_is_dict, root))
        return distinct;
    MarkReached(mu::Call(pdf_dict_get, root, PDF_NAME(Pages)), {PDF_NAME(Kids)}, distinct, [&](pdf_obj* node) {
        for (pdf_obj* listed : {PDF_NAME(Annots), PDF_NAME(B)})
            MarkReached(mu::Call(pdf_dict_get, node, listed), {}, distinct);
    });
    MarkReached(mu::Call(pdf_dict_getp, root, "AcroForm/Fields"), {PDF_NAME(Kids)}, distinct);
    MarkReached(mu::Call(pdf_dict_get, root, PDF_NAME(Outlines)), {PDF_NAME(First), PDF_NAME(Next)}, distinct);
    MarkReached(mu::Call(pdf_dict_gets, root, "StructTreeRoot"), {PDF_NAME(K)}, distinct);
    MarkReached(mu::Call(pdf_dict_getp, root, "OCProperties/OCGs"), {}, distinct);
    MarkReached(mu::Call(pdf_dict_gets, root, "Threads"), {PDF_NAME(F), PDF_NAME(N)}, distinct);
    return distinct;
}

}  // namespace

int MergeAlikeObjects(pdf_document* document) {
    const int objects = mu::Call(pdf_xref_len, document);
    std::vector<mu::Object> loaded(static_cast<size_t>(objects));
    std::unordered_set<int> distinct = ReachedIdentities(document);
    for (int number = 1; number < objects; ++number) {
        try {
            loaded[static_cast<size_t>(number)] = mu::Own(pdf_load_object, document, number);
        } catch (const mu::Error& error) {
            if (error.Code() == FZ_ERROR_MEMORY)
                throw;
            continue;  // unreadable: left to the writer, as it is
        }
        pdf_obj* object = loaded[static_cast<size_t>(number)].get();
        if (!mu::Call(pdf_is_dict, object))
            continue;
        if (TypeIdentifies(mu::Call(pdf_dict_get, object, PDF_NAME(Type))))
            distinct.insert(number);
        // What an /OC names (a group or a membership dictionary) decides what shows: kept apart
        // even when neither its type nor the document's list of groups says what it is.
        pdf_obj* group = mu::Call(pdf_dict_get, object, PDF_NAME(OC));
        if (mu::Call(pdf_is_indirect, group))
            distinct.insert(mu::Call(pdf_to_num, group));
    }

    std::unordered_map<std::string, int> first;  // reading -> the first object that reads so
    std::unordered_map<int, int> merged;         // object -> the earlier object it reads as
    std::vector<char> scratch(4096);
    for (int number = 1; number < objects; ++number) {
        pdf_obj* object = loaded[static_cast<size_t>(number)].get();
        if (object == nullptr || mu::Call(pdf_is_null, object) || distinct.count(number) != 0)
            continue;
        const auto [at, added] = first.emplace(Reading(document, number, object, scratch), number);
        if (!added)
            merged.emplace(number, at->second);
    }
    if (merged.empty())
        return 0;
    first.clear();
    for (int number = 1; number < objects; ++number)
        if (loaded[static_cast<size_t>(number)] && merged.count(number) == 0)
            Redirect(document, loaded[static_cast<size_t>(number)].get(), merged);
    Redirect(document, mu::Call(pdf_trailer, document), merged);
    for (const auto& [number, into] : merged)
        mu::Call(pdf_delete_object, document, number);
    return static_cast<int>(merged.size());
}
