#include "pdf/mu/content_nesting.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pdf/mu/content_budget.h"
#include "pdf/mu/picture_budget.h"

namespace mu {
namespace {

using Bytes = uint64_t;

// Far past every budget; sums and products stop here instead of wrapping.
constexpr Bytes kSaturated = Bytes{1} << 62;

Bytes Plus(Bytes a, Bytes b) { return std::min(kSaturated, a + b); }
Bytes Times(Bytes a, Bytes b) {
    if (a == 0 || b == 0)
        return 0;
    return a > kSaturated / b ? kSaturated : std::min(kSaturated, a * b);
}

constexpr size_t kChunkBytes = 64 * 1024;
// Longer names match no resource a document names; an inline image's dictionary is short.
constexpr size_t kLongestName = 64 * 1024;
constexpr size_t kLongestInlineDictionary = 64 * 1024;

[[noreturn]] void TooDeep() { throw Error(FZ_ERROR_GENERIC, "content nested too deeply"); }

bool IsMemory(const Error& error) { return error.Code() == FZ_ERROR_MEMORY; }

// What each byte is to the lexer, looked up once a byte: content runs to hundreds of megabytes.
enum ByteKind : unsigned char { kRegular = 0, kWhite = 1, kDelimiter = 2 };

constexpr std::array<unsigned char, 256> MakeByteKinds() {
    std::array<unsigned char, 256> kinds{};
    for (const unsigned char c : {'\0', '\t', '\n', '\f', '\r', ' '})
        kinds[c] = kWhite;
    for (const unsigned char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'})
        kinds[c] = kDelimiter;
    return kinds;
}

constexpr std::array<unsigned char, 256> kByteKinds = MakeByteKinds();

bool IsWhite(unsigned char c) { return kByteKinds[c] == kWhite; }
bool IsDelimiter(unsigned char c) { return kByteKinds[c] == kDelimiter; }

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A name as written (without its slash) to the name it stands for: #xx is the byte xx.
std::string DecodedName(const std::string& written) {
    if (written.find('#') == std::string::npos)
        return written;
    std::string name;
    for (size_t i = 0; i < written.size(); ++i) {
        if (written[i] == '#' && i + 2 < written.size() && HexValue(written[i + 1]) >= 0 &&
            HexValue(written[i + 2]) >= 0) {
            name += static_cast<char>(HexValue(written[i + 1]) * 16 + HexValue(written[i + 2]));
            i += 2;
        } else {
            name += written[i];
        }
    }
    return name;
}

// A whole number at the start of `text` ("300", "+300", "300.5"); -1 when there is none.
int64_t WholeNumber(const std::string& text) {
    size_t i = text.empty() || text[0] != '+' ? 0 : 1;
    int64_t value = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{1} << 40);
    }
    return digits ? value : -1;
}

bool IsFilterKey(const std::string& key) { return key == "F" || key == "Filter"; }

// Throws PictureTooLarge when the inline image dictionary `text` (what stands between BI and ID)
// declares a size over the picture budget. A size it does not declare is MuPDF's to refuse.
// Returns whether the data that follows is a JPEG MuPDF hands to libjpeg as it stands (its one
// filter is DCTDecode), for the caller to judge by its header.
bool CheckInlineImage(const std::string& text) {
    int64_t width = -1;
    int64_t height = -1;
    std::string key;
    std::vector<std::string> filters;
    bool inFilters = false;  // within the array of filters
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsWhite(c) || (IsDelimiter(c) && c != '/')) {
            if (c == '[' && IsFilterKey(key)) {
                inFilters = true;
                filters.clear();
            } else if (c == ']' && inFilters) {
                inFilters = false;
                key.clear();
            }
            ++i;
            continue;
        }
        const bool name = c == '/';
        size_t end = name ? i + 1 : i;
        while (end < text.size() && !IsWhite(static_cast<unsigned char>(text[end])) &&
               !IsDelimiter(static_cast<unsigned char>(text[end])))
            ++end;
        const std::string token = text.substr(name ? i + 1 : i, end - (name ? i + 1 : i));
        if (name && inFilters) {
            filters.push_back(DecodedName(token));
        } else if (name && IsFilterKey(key)) {
            filters.assign(1, DecodedName(token));
            key.clear();
        } else if (name) {
            key = DecodedName(token);
        } else {
            if (key == "W" || key == "Width")
                width = WholeNumber(token);
            else if (key == "H" || key == "Height")
                height = WholeNumber(token);
            key.clear();
        }
        i = end;
    }
    if (width > 0 && height > 0 && !FitsPictureBudget(width, height))
        throw PictureTooLarge();
    return filters.size() == 1 && (filters[0] == "DCT" || filters[0] == "DCTDecode");
}

// What a name in content can draw: content of its own (a form, a tiling pattern, a soft mask's
// group) or the glyphs of a Type3 font.
struct Target {
    pdf_obj* object;     // the stream (as its reference), or the font
    pdf_obj* resources;  // its own; null when it uses those of the content that draws it
    bool font;
    bool picture = false;  // an image XObject: drawn, never content of its own
};

using Table = std::unordered_map<std::string, std::vector<Target>>;

// Reads content a chunk at a time and counts the names it holds that a table knows, wherever
// they stand (operands, strings, comments, image data): more than the content draws, never
// less, however the content lexes. Inline image dictionaries are checked on the way.
class NameCounter {
public:
    explicit NameCounter(const Table& table) : table(table) {}

    void Feed(const unsigned char* bytes, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            // Most content is blanks, numbers and operators between the names.
            // An inline JPEG's headers are read as libjpeg reads them, blanks and all.
            if (inlineJpeg && !inlineJpeg->Feed(bytes + i, 1)) {
                CheckJpegDecoding(*inlineJpeg);
                inlineJpeg.reset();
            }
            if (state == State::Between && !inlineDictionary && !inlineJpeg) {
                while (i < length && IsWhite(bytes[i]))
                    ++i;
                if (i == length)
                    break;
            }
            const unsigned char c = bytes[i];
            if (inlineDictionary) {
                if (dictionary.size() < kLongestInlineDictionary)
                    dictionary += static_cast<char>(c);
                else
                    inlineDictionary = false;  // no ID in reach: not an image MuPDF reads whole
            }
            const bool ends = IsWhite(c) || IsDelimiter(c);
            if (state != State::Between && ends)
                EndToken();
            if (state == State::Between) {
                if (c == '/') {
                    state = State::Name;
                    token.clear();
                } else if (!ends) {
                    state = State::Word;
                    token.assign(1, static_cast<char>(c));
                }
            } else if (token.size() < (state == State::Name ? kLongestName : 3)) {
                token += static_cast<char>(c);
            } else {
                tooLong = true;
            }
        }
    }

    void Finish() {
        if (state != State::Between)
            EndToken();
        if (inlineJpeg)
            CheckJpegDecoding(*inlineJpeg);
    }

    // How often each target was named, by its place in the table.
    std::unordered_map<const Target*, Bytes> counts;

private:
    enum class State { Between, Name, Word };

    void EndToken() {
        if (!tooLong && state == State::Name) {
            const auto found = table.find(DecodedName(token));
            if (found != table.end())
                for (const Target& target : found->second)
                    ++counts[&target];
        } else if (!tooLong && token == "BI") {
            inlineDictionary = true;
            dictionary.clear();
        } else if (!tooLong && token == "ID" && inlineDictionary) {
            inlineDictionary = false;
            if (CheckInlineImage(dictionary))
                inlineJpeg.emplace();  // its data starts after the blank that ends ID
        }
        state = State::Between;
        token.clear();
        tooLong = false;
    }

    const Table& table;
    State state = State::Between;
    std::string token;
    bool tooLong = false;
    bool inlineDictionary = false;
    std::string dictionary;
    std::optional<JpegHeader> inlineJpeg;
};

// Calls each(key, value) for the entries of a dictionary.
template <typename Each>
void ForEachEntry(pdf_obj* dict, Each&& each) {
    const int count = Call(pdf_dict_len, dict);
    for (int i = 0; i < count; ++i)
        each(Call(pdf_dict_get_key, dict, i), Call(pdf_dict_get_val, dict, i));
}

bool IsType3(pdf_obj* font) {
    return Call(pdf_is_dict, font) && Call(pdf_name_eq, Call(pdf_dict_get, font, PDF_NAME(Subtype)), PDF_NAME(Type3));
}

// The graph of what draws what: a page draws its content streams and its annotations'
// appearances; content draws what it names; a Type3 font draws its glyphs. A node is an object
// with the resources it is drawn with, so content without resources of its own is followed
// once for each set it inherits.
class DrawnContent {
public:
    enum class Kind { Page, Content, Font };

    explicit DrawnContent(DrawnPictures pictures = DrawnPictures::LeftOut) : pictures(pictures) {}

    struct Node {
        Kind kind = Kind::Content;
        pdf_obj* object = nullptr;
        pdf_obj* resources = nullptr;
        bool scanned = false;
        Bytes own = 0;                                // decoded bytes of its own
        std::vector<std::pair<size_t, Bytes>> uses;   // what it draws, and how often
        // Filled by Complete:
        int index = -1;
        int low = 0;
        int component = -1;
        bool onStack = false;
        bool done = false;
        int levels = 0;  // levels of content from it down, at most
        Bytes bytes = 0;  // what it decodes to with everything it draws, at most
    };

    size_t PageNode(pdf_obj* page) { return NodeFor(Kind::Page, page, nullptr); }
    // Content read from here on is drawn by another page.
    void StartPage() { readForRoot = 0; }
    const Node& At(size_t node) const { return nodes[node]; }

    // What `node` draws; reads it the first time.
    const std::vector<std::pair<size_t, Bytes>>& Uses(size_t node) {
        Scan(node);
        return nodes[node].uses;
    }

    // Fills levels and bytes of `node` and of everything it draws, by Tarjan's walk of the
    // strongly connected parts with its own stack. MuPDF stops where content draws itself
    // again, so a path visits each object of a cycle once at most: a part counts as deep as it
    // has objects, and as many bytes as its objects can be drawn along such paths.
    void Complete(size_t root) {
        if (nodes[root].done)
            return;
        StartPage();
        struct Frame {
            size_t node;
            size_t next = 0;
        };
        std::vector<Frame> path;
        std::vector<size_t> stack;
        int pathLevels = 0;
        const auto enter = [&](size_t node) {
            Scan(node);
            Node& entered = nodes[node];
            entered.index = entered.low = counter++;
            entered.onStack = true;
            stack.push_back(node);
            pathLevels += Weight(entered);
            if (pathLevels > kMaxContentNesting + 1)
                TooDeep();
            path.push_back({node});
        };
        enter(root);
        while (!path.empty()) {
            Frame& frame = path.back();
            const size_t node = frame.node;
            if (frame.next < nodes[node].uses.size()) {
                const size_t child = nodes[node].uses[frame.next++].first;
                if (nodes[child].done)
                    continue;
                if (nodes[child].index < 0)
                    enter(child);
                else if (nodes[child].onStack)
                    nodes[node].low = std::min(nodes[node].low, nodes[child].index);
                continue;
            }
            path.pop_back();
            pathLevels -= Weight(nodes[node]);
            if (nodes[node].low == nodes[node].index)
                CloseComponent(node, stack);
            if (!path.empty())
                nodes[path.back().node].low = std::min(nodes[path.back().node].low, nodes[node].low);
        }
    }

private:
    static int Weight(const Node& node) { return node.kind == Kind::Content ? 1 : 0; }

    struct KeyHash {
        size_t operator()(const std::tuple<Kind, uintptr_t, pdf_obj*>& key) const {
            const auto [kind, id, resources] = key;
            return std::hash<uintptr_t>()(id) * 31 + std::hash<pdf_obj*>()(resources) * 7 + static_cast<size_t>(kind);
        }
    };

    // Streams by their object number, anything else by where MuPDF holds it; resources by where
    // MuPDF holds them. Every object keyed on is kept until the walk ends.
    size_t NodeFor(Kind kind, pdf_obj* object, pdf_obj* resources) {
        resources = resources != nullptr ? Call(pdf_resolve_indirect, resources) : nullptr;
        const uintptr_t id = kind == Kind::Content ? static_cast<uintptr_t>(Call(pdf_to_num, object))
                                                   : reinterpret_cast<uintptr_t>(Call(pdf_resolve_indirect, object));
        const auto key = std::make_tuple(kind, id, resources);
        if (const auto known = index.find(key); known != index.end())
            return known->second;
        kept.push_back(Object::Keep(object));
        kept.push_back(Object::Keep(resources));
        Node added;
        added.kind = kind;
        added.object = object;
        added.resources = resources;
        nodes.push_back(std::move(added));
        index.emplace(key, nodes.size() - 1);
        return nodes.size() - 1;
    }

    // The node of what `target` draws, drawn by content with `resources`.
    size_t TargetNode(const Target& target, pdf_obj* resources) {
        pdf_obj* uses = target.resources != nullptr ? target.resources : resources;
        return NodeFor(target.font ? Kind::Font : Kind::Content, target.object, uses);
    }

    const Table& TableFor(pdf_obj* resources) {
        if (const auto known = tables.find(resources); known != tables.end())
            return known->second;
        Table& table = tables[resources];
        const auto add = [&](pdf_obj* key, pdf_obj* object, pdf_obj* own, bool font) {
            table[Call(pdf_to_name, key)].push_back({object, own, font});
        };
        const auto addForm = [&](pdf_obj* key, pdf_obj* stream) {
            if (Call(pdf_is_stream, stream))
                add(key, stream, Call(pdf_dict_get, stream, PDF_NAME(Resources)), false);
        };
        const auto addFont = [&](pdf_obj* key, pdf_obj* font) {
            if (IsType3(font))
                add(key, font, Call(pdf_dict_get, font, PDF_NAME(Resources)), true);
        };
        const auto each = [&](pdf_obj* kind, auto&& visit) {
            try {
                ForEachEntry(Call(pdf_dict_get, resources, kind), [&](pdf_obj* key, pdf_obj* value) {
                    try {
                        visit(key, value);
                    } catch (const Error& error) {
                        if (IsMemory(error))
                            throw;
                    }
                });
            } catch (const Error& error) {
                if (IsMemory(error))
                    throw;
            }
        };
        each(PDF_NAME(XObject), [&](pdf_obj* key, pdf_obj* value) {
            pdf_obj* subtype = Call(pdf_dict_get, value, PDF_NAME(Subtype));
            if (Call(pdf_name_eq, subtype, PDF_NAME(Form)))
                addForm(key, value);
            else if (Call(pdf_name_eq, subtype, PDF_NAME(Image)) && Call(pdf_is_stream, value))
                table[Call(pdf_to_name, key)].push_back({value, nullptr, false, true});
        });
        each(PDF_NAME(Pattern), [&](pdf_obj* key, pdf_obj* value) {
            if (Call(pdf_to_int, Call(pdf_dict_get, value, PDF_NAME(PatternType))) == 1)
                addForm(key, value);
        });
        each(PDF_NAME(Font), addFont);
        each(PDF_NAME(ExtGState), [&](pdf_obj* key, pdf_obj* value) {
            addForm(key, Call(pdf_dict_getp, value, "SMask/G"));
            addFont(key, Call(pdf_array_get, Call(pdf_dict_get, value, PDF_NAME(Font)), 0));
        });
        return table;
    }

    // Reads what `node` draws: a page's streams and appearances, a font's glyphs, the names in
    // content (decoded as far as the budgets allow).
    void Scan(size_t node) {
        if (nodes[node].scanned)
            return;
        nodes[node].scanned = true;
        std::unordered_map<size_t, Bytes> uses;
        const auto use = [&](size_t child, Bytes times) { uses[child] = Plus(uses[child], times); };
        const auto guarded = [](auto&& read) {
            try {
                read();
            } catch (const Error& error) {
                if (IsMemory(error))
                    throw;
            }
        };
        const Kind kind = nodes[node].kind;
        pdf_obj* object = nodes[node].object;
        pdf_obj* resources = nodes[node].resources;
        if (kind == Kind::Page) {
            guarded([&] {
                pdf_obj* inherited = Call(pdf_dict_get_inheritable, object, PDF_NAME(Resources));
                pdf_obj* contents = Call(pdf_dict_get, object, PDF_NAME(Contents));
                if (Call(pdf_is_array, contents)) {
                    const int count = Call(pdf_array_len, contents);
                    for (int i = 0; i < count; ++i) {
                        pdf_obj* stream = Call(pdf_array_get, contents, i);
                        if (Call(pdf_is_stream, stream))
                            use(NodeFor(Kind::Content, stream, inherited), 1);
                    }
                } else if (Call(pdf_is_stream, contents)) {
                    use(NodeFor(Kind::Content, contents, inherited), 1);
                }
                const auto appearance = [&](pdf_obj* stream) {
                    if (Call(pdf_is_stream, stream)) {
                        pdf_obj* own = Call(pdf_dict_get, stream, PDF_NAME(Resources));
                        use(NodeFor(Kind::Content, stream, own != nullptr ? own : inherited), 1);
                    }
                };
                pdf_obj* annotations = Call(pdf_dict_get, object, PDF_NAME(Annots));
                const int count = Call(pdf_array_len, annotations);
                for (int i = 0; i < count; ++i) {
                    // /N, /R and /D: a stream each, or a dictionary of streams by state.
                    pdf_obj* states = Call(pdf_dict_get, Call(pdf_array_get, annotations, i), PDF_NAME(AP));
                    ForEachEntry(states, [&](pdf_obj*, pdf_obj* entry) {
                        if (Call(pdf_is_stream, entry))
                            appearance(entry);
                        else
                            ForEachEntry(entry, [&](pdf_obj*, pdf_obj* state) { appearance(state); });
                    });
                }
            });
        } else if (kind == Kind::Font) {
            guarded([&] {
                ForEachEntry(Call(pdf_dict_get, object, PDF_NAME(CharProcs)), [&](pdf_obj*, pdf_obj* glyph) {
                    if (Call(pdf_is_stream, glyph))
                        use(NodeFor(Kind::Content, glyph, resources), 1);
                });
            });
        } else {
            const Table& table = TableFor(resources);
            NameCounter counter(table);
            Stream in;
            guarded([&] { in = Own(pdf_open_stream, object); });
            std::array<unsigned char, kChunkBytes> chunk;
            while (in) {
                size_t length = 0;
                guarded([&] { length = Call(fz_read, in.get(), chunk.data(), chunk.size()); });
                if (length == 0)
                    break;
                nodes[node].own += length;
                readForRoot += length;
                readInAll += length;
                // What is read is drawn, at least once, by the page walked and by the document.
                if (readForRoot > kPageContentBudget)
                    ThrowPageContentOverBudget();
                if (readInAll > kDocumentContentBudget)
                    ThrowDocumentContentOverBudget();
                counter.Feed(chunk.data(), length);
            }
            counter.Finish();
            // MuPDF reads a Type3 font's glyphs once, when the font is loaded, and draws them from
            // then on from what it made of them; a form, pattern or soft mask is read at each use.
            for (const auto& [target, times] : counter.counts) {
                if (target->picture)
                    CheckPicture(target->object);
                else
                    use(TargetNode(*target, resources), target->font ? 1 : times);
            }
        }
        nodes[node].uses.assign(uses.begin(), uses.end());
        std::sort(nodes[node].uses.begin(), nodes[node].uses.end());
    }

    // Holds a drawn image to the picture budget, once an image, before MuPDF's decoders see it.
    // Data that cannot be read is MuPDF's to pass over when it draws.
    void CheckPicture(pdf_obj* image) {
        if (pictures != DrawnPictures::Checked || !checkedPictures.insert(Call(pdf_to_num, image)).second)
            return;
        try {
            CheckImageDecoding(image);
        } catch (const PictureTooLarge&) {
            throw;
        } catch (const Error& error) {
            if (IsMemory(error))
                throw;
        }
    }

    // Pops the strongly connected part whose first node is `head` and sums it up.
    void CloseComponent(size_t head, std::vector<size_t>& stack) {
        const int component = components++;
        std::vector<size_t> members;
        for (;;) {
            const size_t member = stack.back();
            stack.pop_back();
            nodes[member].onStack = false;
            nodes[member].component = component;
            members.push_back(member);
            if (member == head)
                break;
        }
        int levels = 0;
        int levelsBelow = 0;
        Bytes own = 0;
        Bytes below = 0;
        Bytes withinMost = 0;  // the most draws one member makes of the part's members
        for (const size_t member : members) {
            levels += Weight(nodes[member]);
            own = Plus(own, nodes[member].own);
            Bytes within = 0;
            for (const auto& [child, times] : nodes[member].uses) {
                if (nodes[child].component == component) {
                    within = Plus(within, times);
                } else {
                    levelsBelow = std::max(levelsBelow, nodes[child].levels);
                    below = Plus(below, Times(times, nodes[child].bytes));
                }
            }
            withinMost = std::max(withinMost, within);
        }
        levels += levelsBelow;
        if (levels > kMaxContentNesting + 1)
            TooDeep();
        Bytes bytes = Plus(own, below);
        if (withinMost > 0) {
            // A path through the part draws each member once at most, and there are no more
            // paths from one member than members times the draws of each, to the members' power.
            Bytes paths = members.size();
            for (size_t k = 1; k < members.size() && paths < kSaturated; ++k)
                paths = Times(paths, withinMost);
            bytes = Times(bytes, paths);
        }
        for (const size_t member : members) {
            nodes[member].levels = levels;
            nodes[member].bytes = bytes;
            nodes[member].done = true;
        }
    }

    DrawnPictures pictures;
    std::unordered_set<int> checkedPictures;
    std::vector<Node> nodes;
    std::unordered_map<std::tuple<Kind, uintptr_t, pdf_obj*>, size_t, KeyHash> index;
    std::unordered_map<pdf_obj*, Table> tables;
    std::vector<Object> kept;
    int counter = 0;
    int components = 0;
    Bytes readForRoot = 0;
    Bytes readInAll = 0;
};

// Calls each(page) for every listing of a page in the page tree: a page listed twice is drawn
// twice. Every branch is walked once, with its own stack; the tree's /Count is not read.
template <typename Each>
void ForEachPageListing(pdf_document* document, Each&& each) {
    std::unordered_set<pdf_obj*> seen;
    std::vector<pdf_obj*> pending{Call(pdf_dict_getp, Call(pdf_trailer, document), "Root/Pages")};
    while (!pending.empty()) {
        pdf_obj* node = pending.back();
        pending.pop_back();
        bool page = false;
        try {
            if (!Call(pdf_is_dict, node))
                continue;
            pdf_obj* kids = Call(pdf_dict_get, node, PDF_NAME(Kids));
            page = Call(pdf_name_eq, Call(pdf_dict_get, node, PDF_NAME(Type)), PDF_NAME(Page)) ||
                   !Call(pdf_is_array, kids);
            if (!page && seen.insert(Call(pdf_resolve_indirect, node)).second)
                for (int i = Call(pdf_array_len, kids) - 1; i >= 0; --i)
                    pending.push_back(Call(pdf_array_get, kids, i));
        } catch (const Error& error) {
            if (IsMemory(error))
                throw;
        }
        if (page)
            each(node);
    }
}

}  // namespace

namespace {

// What `page` decodes to with everything it draws; throws past the page budget.
Bytes CheckedPageBytes(DrawnContent& drawn, pdf_obj* page) {
    const size_t node = drawn.PageNode(page);
    drawn.Complete(node);
    const Bytes pageBytes = drawn.At(node).bytes;
    if (pageBytes > kPageContentBudget)
        ThrowPageContentOverBudget();
    return pageBytes;
}

}  // namespace

void CheckDrawnContent(pdf_document* document, DrawnPictures pictures) {
    DrawnContent drawn(pictures);
    Bytes documentBytes = 0;
    ForEachPageListing(document, [&](pdf_obj* page) {
        documentBytes = Plus(documentBytes, CheckedPageBytes(drawn, page));
        if (documentBytes > kDocumentContentBudget)
            ThrowDocumentContentOverBudget();
    });
}

void CheckPageDrawnContent(pdf_obj* page) {
    DrawnContent drawn(DrawnPictures::Checked);
    CheckedPageBytes(drawn, page);
}

void ForEachContentDrawnByPages(
    pdf_document* document, const std::function<void(pdf_obj* stream, pdf_obj* resources, bool glyph)>& each) {
    DrawnContent drawn;
    std::unordered_set<size_t> seen;
    std::unordered_set<int> called;
    struct Found {
        pdf_obj* stream;  // kept by the walk
        pdf_obj* resources;
        bool glyph;
    };
    std::vector<Found> found;
    ForEachPageListing(document, [&](pdf_obj* page) {
        const size_t node = drawn.PageNode(page);
        if (!seen.insert(node).second)
            return;
        drawn.StartPage();
        // The page's own streams are its content; its annotations' appearances are left out.
        pdf_obj* contents = Call(pdf_dict_get, page, PDF_NAME(Contents));
        const bool array = Call(pdf_is_array, contents);
        const int count = array ? Call(pdf_array_len, contents) : 1;
        for (int i = 0; i < count; ++i)
            called.insert(Call(pdf_to_num, array ? Call(pdf_array_get, contents, i) : contents));
        std::vector<size_t> pending;
        for (const auto& [child, times] : drawn.Uses(node))
            if (called.count(Call(pdf_to_num, drawn.At(child).object)) != 0 && seen.insert(child).second)
                pending.push_back(child);
        while (!pending.empty()) {
            const size_t drawer = pending.back();
            pending.pop_back();
            for (const auto& [child, times] : drawn.Uses(drawer)) {
                if (!seen.insert(child).second)
                    continue;
                pending.push_back(child);
                const DrawnContent::Node& drawnChild = drawn.At(child);
                if (drawnChild.kind == DrawnContent::Kind::Content &&
                    called.insert(Call(pdf_to_num, drawnChild.object)).second)
                    found.push_back({drawnChild.object, drawnChild.resources,
                                     drawn.At(drawer).kind == DrawnContent::Kind::Font});
            }
        }
    });
    // Called once the walk is over: `each` may rewrite what the walk reads.
    for (const Found& content : found)
        each(content.stream, content.resources, content.glyph);
}

}  // namespace mu
