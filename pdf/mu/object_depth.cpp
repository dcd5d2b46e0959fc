#include "pdf/mu/object_depth.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace mu {
namespace {

std::atomic<bool> checksOn{true};

[[noreturn]] void TooDeep(const char* what) {
    throw Error(FZ_ERROR_GENERIC, std::string(what) + " nested too deeply: damaged document");
}

// The entries of a dictionary or an array, as MuPDF's walks read them: by position.
int EntryCount(pdf_obj* container) {
    return Call(pdf_is_dict, container) ? Call(pdf_dict_len, container) : Call(pdf_array_len, container);
}

pdf_obj* Entry(pdf_obj* container, int i) {
    return Call(pdf_is_dict, container) ? Call(pdf_dict_get_val, container, i) : Call(pdf_array_get, container, i);
}

bool IsContainer(pdf_obj* object) { return Call(pdf_is_dict, object) || Call(pdf_is_array, object); }

// The resource walk's frames. MuPDF remembers a finished resources entry in the object that holds
// it (the reference, or the direct dictionary), and stops at an object number already on the way
// down; both are kept here the same way.
class ResourceWalk {
public:
    explicit ResourceWalk(int limit) : limit(limit) {}

    // Walks from one resources entry (pdf_resources_use_*); false once past the limit.
    bool From(pdf_obj* resources) {
        EnterResources(resources);
        while (!frames.empty() && deepest <= limit) {
            Frame& top = frames.back();
            if (top.kind == Kind::Resources)
                StepResources(top);
            else if (!top.done) {
                top.done = true;
                EnterResources(Call(pdf_dict_get, top.object, PDF_NAME(Resources)));
            } else
                Leave();
        }
        frames.clear();
        onTheWay.clear();
        return deepest <= limit;
    }

    int Deepest() const { return deepest; }

private:
    enum class Kind { Resources, Pattern, XObject };
    struct Frame {
        Kind kind;
        pdf_obj* object;
        int number;
        pdf_obj* category = nullptr;  // the /Pattern or /XObject dictionary being read
        int phase = 0;                // 0: patterns, 1: forms, 2: done
        int next = 0;
        int count = 0;
        bool done = false;
    };

    // A call of MuPDF's walk at this depth; it stacks a frame for its callees unless it returns
    // at once.
    int Depth() const { return static_cast<int>(frames.size()) + 1; }

    bool Reached(pdf_obj* object) {
        deepest = std::max(deepest, Depth());
        const int number = Call(pdf_to_num, object);
        if (number > 0 && onTheWay[number] > 0)
            return false;  // a cycle: MuPDF returns
        return true;
    }

    void Push(Kind kind, pdf_obj* object) {
        const int number = Call(pdf_to_num, object);
        if (number > 0)
            ++onTheWay[number];
        frames.push_back(Frame{kind, object, number});
    }

    void Leave() {
        const Frame& top = frames.back();
        if (top.number > 0)
            --onTheWay[top.number];
        if (top.kind == Kind::Resources)
            finished.insert(top.object);
        frames.pop_back();
    }

    void EnterResources(pdf_obj* resources) {
        deepest = std::max(deepest, Depth());
        if (resources == nullptr || finished.count(resources) > 0 || !Reached(resources))
            return;
        Push(Kind::Resources, resources);
    }

    void StepResources(Frame& top) {
        while (top.next >= top.count) {
            if (top.phase == 2) {
                Leave();
                return;
            }
            top.category = Call(pdf_dict_get, top.object, top.phase == 0 ? PDF_NAME(Pattern) : PDF_NAME(XObject));
            top.count = Call(pdf_dict_len, top.category);
            top.next = 0;
            top.phase += 1;
        }
        const Kind kind = top.phase == 1 ? Kind::Pattern : Kind::XObject;
        pdf_obj* value = Call(pdf_dict_get_val, top.category, top.next++);
        if (Reached(value))
            Push(kind, value);
    }

    int limit;
    int deepest = 0;
    std::vector<Frame> frames;
    std::unordered_map<int, int> onTheWay;
    std::unordered_set<pdf_obj*> finished;
};

// The resources an annotation's appearances draw with: every appearance of /N, whichever state
// MuPDF picks.
void AddAppearanceResources(pdf_obj* annotation, std::vector<pdf_obj*>& roots) {
    pdf_obj* normal = Call(pdf_dict_getp, annotation, "AP/N");
    if (Call(pdf_is_stream, normal)) {
        roots.push_back(Call(pdf_dict_get, normal, PDF_NAME(Resources)));
        return;
    }
    const int states = Call(pdf_dict_len, normal);
    for (int i = 0; i < states; ++i)
        roots.push_back(Call(pdf_dict_get, Call(pdf_dict_get_val, normal, i), PDF_NAME(Resources)));
}

// A walk over every entry of dictionaries and arrays, following references, each object number
// entered once (the save's marking, a copy's map). `frameForReference`: MuPDF calls itself once
// more for a reference (a copy), or resolves it in the same frame (the marking).
class ReferenceWalk {
public:
    // `entered`: the object numbers entered already, sized for the document (EnteredFor), kept
    // up to date by the walk.
    ReferenceWalk(std::vector<bool>& entered, int limit, bool frameForReference)
        : entered(entered), limit(limit), frameForReference(frameForReference) {}

    static std::vector<bool> EnteredFor(pdf_document* document) {
        return std::vector<bool>(static_cast<size_t>(std::max(0, Call(pdf_xref_len, document))));
    }

    // False once past the limit.
    bool From(pdf_obj* root) {
        Visit(root);
        while (!frames.empty() && deepest <= limit) {
            Frame& top = frames.back();
            if (top.next >= top.count) {
                frames.pop_back();
                continue;
            }
            Visit(Entry(top.container, top.next++));
        }
        frames.clear();
        return deepest <= limit;
    }

    int Deepest() const { return deepest; }

private:
    struct Frame {
        pdf_obj* container;
        int next;
        int count;
        int depth;
    };

    void Visit(pdf_obj* value) {
        int depth = frames.empty() ? 1 : frames.back().depth + 1;
        deepest = std::max(deepest, depth);
        if (Call(pdf_is_indirect, value)) {
            const int number = Call(pdf_to_num, value);
            if (number <= 0 || static_cast<size_t>(number) >= entered.size() || entered[static_cast<size_t>(number)])
                return;
            entered[static_cast<size_t>(number)] = true;
            value = Call(pdf_resolve_indirect_chain, value);
            if (frameForReference) {
                depth += 1;
                deepest = std::max(deepest, depth);
            }
        }
        if (value != nullptr && IsContainer(value))
            frames.push_back(Frame{value, 0, EntryCount(value), depth});
    }

    std::vector<bool>& entered;
    std::vector<Frame> frames;
    int limit;
    bool frameForReference;
    int deepest = 0;
};

}  // namespace

int PageResourceWalkDepth(pdf_obj* page, int limit) {
    std::vector<pdf_obj*> roots = {Call(pdf_dict_get_inheritable, page, PDF_NAME(Resources))};
    pdf_obj* annotations = Call(pdf_dict_get, page, PDF_NAME(Annots));
    const int count = Call(pdf_array_len, annotations);
    for (int i = 0; i < count; ++i)
        AddAppearanceResources(Call(pdf_array_get, annotations, i), roots);
    // What one walk finished the next one finds remembered, as MuPDF does along a page's load.
    ResourceWalk walk(limit);
    for (pdf_obj* root : roots)
        if (!walk.From(root))
            break;
    return walk.Deepest();
}

int SaveMarkDepth(pdf_document* document, int limit) {
    std::vector<bool> entered = ReferenceWalk::EnteredFor(document);
    ReferenceWalk walk(entered, limit, false);
    walk.From(Call(pdf_trailer, document));
    return walk.Deepest();
}

int GraftDepth(pdf_obj* object, int limit) {
    pdf_document* document = Call(pdf_get_bound_document, object);
    if (document == nullptr)
        return 1;  // a primitive: copied as it is
    std::vector<bool> entered = ReferenceWalk::EnteredFor(document);
    ReferenceWalk walk(entered, limit, true);
    walk.From(object);
    return walk.Deepest();
}

void CheckPageLoadDepth(pdf_document* document, int index) {
    if (checksOn)
        CheckPageLoadDepth(Call(pdf_lookup_page_obj, document, index));
}

void CheckPageLoadDepth(pdf_obj* page) {
    if (checksOn && PageResourceWalkDepth(page) > kMaxResourceWalkDepth)
        TooDeep("page resources");
}

void CheckSaveDepth(pdf_document* document, const pdf_write_options& options) {
    if (!checksOn)
        return;
    // Cleaning loads every page the tree claims.
    if (options.do_clean || options.do_sanitize) {
        const int count = Call(pdf_count_pages, document);
        for (int index = 0; index < count; ++index)
            CheckPageLoadDepth(document, index);
    }
    if (options.do_garbage && SaveMarkDepth(document) > kMaxMarkDepth)
        TooDeep("objects");
}

void CheckGraftDepth(pdf_obj* object) {
    if (checksOn && GraftDepth(object) > kMaxGraftDepth)
        TooDeep("copied objects");
}

void GraftDepthCheck::Check(pdf_obj* object) {
    if (!checksOn)
        return;
    pdf_document* document = Call(pdf_get_bound_document, object);
    if (document == nullptr)
        return;
    if (source == nullptr)
        source = document;
    else if (document != source)
        throw Error(FZ_ERROR_GENERIC, "objects of two documents checked as one copy");
    // A repair met while reading may have added objects since the last check.
    const size_t objects = static_cast<size_t>(std::max(0, Call(pdf_xref_len, document)));
    if (copied.size() < objects)
        copied.resize(objects);
    ReferenceWalk walk(copied, kMaxGraftDepth, true);
    if (!walk.From(object))
        TooDeep("copied objects");
}

ObjectDepthChecksOffForTest::ObjectDepthChecksOffForTest() : previous(checksOn.exchange(false)) {}

ObjectDepthChecksOffForTest::~ObjectDepthChecksOffForTest() { checksOn = previous; }

}  // namespace mu
