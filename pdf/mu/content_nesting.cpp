#include "pdf/mu/content_nesting.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pdf/mu/content_budget.h"
#include "pdf/mu/lex_buffer.h"
#include "pdf/mu/page_tree.h"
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
// An inline image's dictionary is short.
constexpr size_t kLongestInlineDictionary = 64 * 1024;
// MuPDF's lexer keeps the first 127 bytes of a name, each written in three bytes at most (#xx),
// and reads on to the name's end without keeping it: the bytes after a slash that decide a name.
constexpr size_t kNameReach = 3 * 127 + 2;
// A keyword is a few letters, each written in three bytes at most.
constexpr size_t kLongestKeyword = 3 * 2;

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

// Lexes one token from `bytes` with MuPDF's lexer, into `lex`.
pdf_token LexOne(fz_context* ctx, const unsigned char* bytes, size_t length, pdf_lexbuf* lex) {
    fz_stream* in = fz_open_memory(ctx, bytes, length);
    pdf_token token = PDF_TOK_EOF;
    fz_var(token);
    fz_try(ctx) { token = pdf_lex(ctx, in, lex); }
    fz_always(ctx) { fz_drop_stream(ctx, in); }
    fz_catch(ctx) { fz_rethrow(ctx); }
    return token;
}


// Throws PictureTooLarge when the inline image dictionary `text` (what stands between BI and ID)
// declares a size over the picture budget. It is read with MuPDF's lexer and buffer, as MuPDF's
// parser reads it: /Width before /W, the last of a key written twice. A size it does not declare,
// or declares by a reference, is MuPDF's to refuse. Returns whether the data that follows is a
// JPEG MuPDF hands to libjpeg as it stands (its one filter is DCTDecode), for the caller to judge
// by its header.
bool CheckInlineImage(const std::string& text) {
    enum { kW, kWidth, kH, kHeight, kKeys };
    static constexpr std::string_view kNames[kKeys] = {"W", "Width", "H", "Height"};
    int64_t values[kKeys] = {-1, -1, -1, -1};
    std::vector<std::string> filters;
    LargeLexBuffer lex;
    const Stream in = Own(fz_open_memory, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    int key = kKeys;
    bool filterKey = false;  // the name before was /F or /Filter
    bool inFilters = false;  // within the array of filters
    try {
        for (;;) {
            const pdf_token token = Call(pdf_lex, in.get(), lex.get());
            if (token == PDF_TOK_EOF || (token == PDF_TOK_KEYWORD && lex.Text() == "ID"))
                break;
            if (inFilters) {
                if (token == PDF_TOK_NAME)
                    filters.emplace_back(lex.Text());
                else if (token == PDF_TOK_CLOSE_ARRAY)
                    inFilters = false;
                continue;
            }
            if (std::exchange(filterKey, false)) {
                if (token == PDF_TOK_NAME) {
                    filters.assign(1, std::string(lex.Text()));
                    continue;
                }
                if (token == PDF_TOK_OPEN_ARRAY) {
                    filters.clear();
                    inFilters = true;
                    continue;
                }
            }
            if (token == PDF_TOK_NAME) {
                key = static_cast<int>(std::find(kNames, kNames + kKeys, lex.Text()) - kNames);
                filterKey = lex.Text() == "F" || lex.Text() == "Filter";
                continue;
            }
            if (key < kKeys && token == PDF_TOK_INT)
                values[key] = lex.get()->i;
            else if (key < kKeys && token == PDF_TOK_REAL)
                values[key] = static_cast<int64_t>(std::min(1e12f, std::max(-1.0f, lex.get()->f)));
            key = kKeys;
        }
    } catch (const Error& error) {
        if (IsMemory(error))
            throw;
    }
    const int64_t width = values[kWidth] >= 0 ? values[kWidth] : values[kW];
    const int64_t height = values[kHeight] >= 0 ? values[kHeight] : values[kH];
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

// Reads content a chunk at a time and counts the names it holds that a table knows, as MuPDF's
// lexer reads them (a name's first 127 bytes, #00 left as it is written), from every slash in the
// content: operands, arrays, dictionaries, strings, comments, image data. Whatever MuPDF's
// interpreter makes of the content around them (which tokens open a string, where an inline
// image's data ends, what it skips after an error), each name it lexes begins at one of these
// slashes and reads the same from there: more than the content draws, never less. Inline image
// dictionaries are checked on the way.
class NameCounter {
public:
    explicit NameCounter(const Table& table) : table(table) {}

    void Feed(const unsigned char* bytes, size_t length) {
        CountNames(bytes, length);
        FindInlineImages(bytes, length);
        if (length > 0)
            lastByte = bytes[length - 1];
    }

    void Finish() {
        if (!table.empty() && !carried.empty())
            SearchNames(carried.data(), carried.size(), carried.size(), true);
        carried.clear();
        if (state != State::Between)
            EndToken();
        if (inlineJpeg)
            CheckJpegDecoding(*inlineJpeg);
    }

    // How often each target was named, by its place in the table.
    std::unordered_map<const Target*, Bytes> counts;

private:
    enum class State { Between, Name, Word };

    // Counts the names in the next `length` bytes of content; a name that may go on past them
    // waits for the next chunk (or Finish).
    void CountNames(const unsigned char* bytes, size_t length) {
        if (table.empty())
            return;
        if (!carried.empty()) {
            if (length < kNameReach) {
                carried.insert(carried.end(), bytes, bytes + length);
                return;
            }
            // The names begun in what came before, read on into this chunk.
            const size_t begun = carried.size();
            carried.insert(carried.end(), bytes, bytes + kNameReach);
            SearchNames(carried.data(), carried.size(), begun, true);
            carried.clear();
        }
        const size_t stop = SearchNames(bytes, length, length, false);
        carried.assign(bytes + stop, bytes + length);
    }

    // Counts the names from the slashes among the first `end` of `size` bytes; stops at one whose
    // name may go on past them, unless they are all there is. Returns where it stopped.
    size_t SearchNames(const unsigned char* bytes, size_t size, size_t end, bool all) {
        size_t at = 0;
        while (at < end) {
            const void* slash = std::memchr(bytes + at, '/', end - at);
            if (slash == nullptr)
                return end;
            at = static_cast<size_t>(static_cast<const unsigned char*>(slash) - bytes);
            const size_t reach = std::min(size - at, kNameReach);
            if (reach < kNameReach && !all)
                return at;
            Count(NameAt(bytes + at, reach));
            ++at;
        }
        return end;
    }

    // The name MuPDF's lexer reads from the slash at `bytes` (`reach` bytes at most). A name of
    // plain bytes, shorter than MuPDF keeps, is those bytes: the lexer copies every byte up to a
    // blank or a delimiter as it is. Any other goes through the lexer itself.
    std::string NameAt(const unsigned char* bytes, size_t reach) {
        size_t end = 1;
        while (end < reach && end <= 127 && !IsWhite(bytes[end]) && !IsDelimiter(bytes[end]) && bytes[end] != '#')
            ++end;
        const bool plain = end <= 127 && (end == reach || IsWhite(bytes[end]) || IsDelimiter(bytes[end]));
        if (plain)
            return std::string(reinterpret_cast<const char*>(bytes + 1), end - 1);
        Call(LexOne, bytes, reach, lex.get());
        return std::string(lex.Text());
    }

    void Count(const std::string& name) {
        const auto found = table.find(name);
        if (found != table.end())
            for (const Target& target : found->second)
                ++counts[&target];
    }

    // Where, from `i` on, a word may begin that reads as BI: a B, or a # that may spell one, after a
    // blank or a delimiter other than a name's slash (the words between are not BI, and end where
    // such a byte stands). `length` when there is none.
    size_t NextPossibleBegin(const unsigned char* bytes, size_t length, size_t i) const {
        for (; i < length; ++i) {
            const unsigned char c = bytes[i];
            if (c != 'B' && c != '#')
                continue;
            const unsigned char before = i > 0 ? bytes[i - 1] : lastByte;
            if (IsWhite(before) || (IsDelimiter(before) && before != '/'))
                return i;
        }
        return length;
    }

    // Finds the words BI and ID, however MuPDF's lexer spells them, wherever they stand.
    void FindInlineImages(const unsigned char* bytes, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            // Between words and outside inline images only the start of a BI matters: the bytes up
            // to the next place one may start are passed over at once.
            if (state == State::Between && !inlineDictionary && !inlineJpeg) {
                i = NextPossibleBegin(bytes, length, i);
                if (i == length)
                    break;
            }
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
                } else if (!ends) {
                    state = State::Word;
                    word[0] = static_cast<char>(c);
                    wordLength = 1;
                }
            } else if (state == State::Word) {
                if (wordLength < kLongestKeyword)
                    word[wordLength++] = static_cast<char>(c);
                else
                    tooLong = true;
            }
        }
    }

    // Whether the word read is `keyword` as MuPDF's lexer reads it (#xx is the byte xx).
    bool WordIs(std::string_view keyword) {
        const std::string_view written(word.data(), wordLength);
        if (written.find('#') == std::string_view::npos)
            return written == keyword;
        Call(LexOne, reinterpret_cast<const unsigned char*>(word.data()), wordLength, lex.get());
        return lex.Text() == keyword;
    }

    void EndToken() {
        if (!tooLong && state == State::Word) {
            if (WordIs("BI")) {
                inlineDictionary = true;
                dictionary.clear();
            } else if (inlineDictionary && WordIs("ID")) {
                inlineDictionary = false;
                if (CheckInlineImage(dictionary))
                    inlineJpeg.emplace();  // its data starts after the blank that ends ID
            }
        }
        state = State::Between;
        wordLength = 0;
        tooLong = false;
    }

    const Table& table;
    LexBuffer lex;
    std::vector<unsigned char> carried;  // the end of a chunk where a name may go on
    unsigned char lastByte = ' ';        // the last byte fed, before the next chunk
    State state = State::Between;
    std::array<char, kLongestKeyword> word{};
    size_t wordLength = 0;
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

// Whether MuPDF loads `font` as a Type3 font, by its font loader's rule: /Subtype /Type3, or any
// other /Subtype than the four it knows (or none) with a /CharProcs ("guessing type3").
bool IsType3(pdf_obj* font) {
    if (!Call(pdf_is_dict, font))
        return false;
    pdf_obj* subtype = Call(pdf_dict_get, font, PDF_NAME(Subtype));
    if (Call(pdf_name_eq, subtype, PDF_NAME(Type3)))
        return true;
    for (pdf_obj* known : {PDF_NAME(Type0), PDF_NAME(Type1), PDF_NAME(MMType1), PDF_NAME(TrueType)})
        if (Call(pdf_name_eq, subtype, known))
            return false;
    return Call(pdf_dict_get, font, PDF_NAME(CharProcs)) != nullptr;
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

// Calls each(page) for every listing of a page MuPDF can look up, and maybe more (page_tree.h): a
// page listed twice is drawn twice. A page that is no dictionary draws nothing.
template <typename Each>
void ForEachPageListing(pdf_document* document, Each&& each) {
    VisitPageTree(document, [](pdf_obj*, bool) {}, [&](pdf_obj* page) {
        bool dict = false;
        try {
            dict = Call(pdf_is_dict, page);
        } catch (const Error& error) {
            if (IsMemory(error))
                throw;
        }
        if (dict)
            each(page);
    });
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
