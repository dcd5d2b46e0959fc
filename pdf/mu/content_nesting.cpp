#include "pdf/mu/content_nesting.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace mu {
namespace {

constexpr int kOnPath = -1;

[[noreturn]] void TooDeep() { throw Error(FZ_ERROR_GENERIC, "content nested too deeply"); }

// Calls each(value) for the values of a dictionary.
template <typename Each>
void ForEachValue(pdf_obj* dict, Each&& each) {
    const int count = Call(pdf_dict_len, dict);
    for (int i = 0; i < count; ++i)
        each(Call(pdf_dict_get_val, dict, i));
}

class NestingScan {
public:
    explicit NestingScan(pdf_document* document) : document(document) {}

    // Levels of content from `holder` down (1 for content that uses no other), by a depth-first
    // walk with its own stack. A holder met again on the current path is a cycle, which MuPDF
    // stops at: it adds nothing.
    int Levels(int holder) {
        if (const auto known = levels.find(holder); known != levels.end())
            return known->second == kOnPath ? 0 : known->second;
        struct Frame {
            int number;
            std::vector<int> children;
            size_t next = 0;
            int deepest = 0;  // levels of the deepest child so far
        };
        std::vector<Frame> path;
        const auto enter = [&](int number) {
            if (static_cast<int>(path.size()) > kMaxContentNesting)
                TooDeep();
            levels[number] = kOnPath;
            path.push_back({number, ChildrenOf(number)});
        };
        enter(holder);
        int result = 0;
        while (!path.empty()) {
            Frame& frame = path.back();
            if (frame.next < frame.children.size()) {
                const int child = frame.children[frame.next++];
                const auto known = levels.find(child);
                if (known == levels.end())
                    enter(child);
                else if (known->second != kOnPath && known->second > frame.deepest)
                    frame.deepest = known->second;
                continue;
            }
            const int done = frame.deepest + 1;
            if (done > kMaxContentNesting + 1)
                TooDeep();
            levels[frame.number] = done;
            path.pop_back();
            if (path.empty())
                result = done;
            else if (done > path.back().deepest)
                path.back().deepest = done;
        }
        return result;
    }

    // The holders of content that the content of object `number` may draw: those its resources
    // name, each an object with resources of its own.
    std::vector<int> ChildrenOf(int number) {
        std::vector<int> children;
        try {
            const Object holder = Own(pdf_load_object, document, number);
            pdf_obj* resources = Call(pdf_dict_get, holder.get(), PDF_NAME(Resources));
            const auto add = [&](pdf_obj* value) {
                if (Call(pdf_is_indirect, value) && Call(pdf_is_dict, value) &&
                    Call(pdf_dict_get, value, PDF_NAME(Resources)) != nullptr)
                    children.push_back(Call(pdf_to_num, value));
            };
            for (pdf_obj* kind : {PDF_NAME(XObject), PDF_NAME(Pattern), PDF_NAME(Font)})
                ForEachValue(Call(pdf_dict_get, resources, kind), add);
            ForEachValue(Call(pdf_dict_get, resources, PDF_NAME(ExtGState)), [&](pdf_obj* state) {
                add(Call(pdf_dict_getp, state, "SMask/G"));
            });
        } catch (const Error& error) {
            if (error.Code() == FZ_ERROR_MEMORY)
                throw;
        }
        return children;
    }

private:
    pdf_document* document;
    std::unordered_map<int, int> levels;  // by object number; kOnPath while being walked
};

// Calls each(number) for every node and page of the page tree and every appearance stream of
// the pages' annotations, each object once. Walks with its own stack; the tree's /Count is not
// read.
template <typename Each>
void ForEachContentRoot(pdf_document* document, Each&& each) {
    std::unordered_set<int> seen;
    std::vector<pdf_obj*> pending;
    const auto visit = [&](pdf_obj* object) {
        if (Call(pdf_is_indirect, object) && seen.insert(Call(pdf_to_num, object)).second)
            pending.push_back(object);
    };
    visit(Call(pdf_dict_getp, Call(pdf_trailer, document), "Root/Pages"));
    std::vector<pdf_obj*> appearances;
    while (!pending.empty()) {
        pdf_obj* node = pending.back();
        pending.pop_back();
        each(Call(pdf_to_num, node));
        try {
            pdf_obj* kids = Call(pdf_dict_get, node, PDF_NAME(Kids));
            const int count = Call(pdf_array_len, kids);
            for (int i = 0; i < count; ++i)
                visit(Call(pdf_array_get, kids, i));
            pdf_obj* annotations = Call(pdf_dict_get, node, PDF_NAME(Annots));
            const int annotationCount = Call(pdf_array_len, annotations);
            for (int i = 0; i < annotationCount; ++i) {
                pdf_obj* appearance = Call(pdf_dict_get, Call(pdf_array_get, annotations, i), PDF_NAME(AP));
                // /N, /R and /D: a stream each, or a dictionary of streams by state.
                ForEachValue(appearance, [&](pdf_obj* entry) {
                    if (Call(pdf_is_stream, entry))
                        appearances.push_back(entry);
                    else
                        ForEachValue(entry, [&](pdf_obj* state) { appearances.push_back(state); });
                });
            }
        } catch (const Error& error) {
            if (error.Code() == FZ_ERROR_MEMORY)
                throw;
        }
    }
    for (pdf_obj* appearance : appearances)
        if (Call(pdf_is_indirect, appearance) && seen.insert(Call(pdf_to_num, appearance)).second)
            each(Call(pdf_to_num, appearance));
}

}  // namespace

void RefuseDeepContentNesting(pdf_document* document) {
    NestingScan scan(document);
    ForEachContentRoot(document, [&](int root) { scan.Levels(root); });
}

}  // namespace mu
