/*
 * Edits and scans page content and resource dictionaries at the object level. AddContentStream and
 * AddContentString put one new content stream at the front or back of a page's /Contents, turning
 * a single stream into an array when needed. CountQBalance and InlineImageColourSpaces run the PDF
 * lexer over content and use SkipInlineImage so inline image bytes are not taken for operators.
 * The remaining functions turn dictionaries that a page may inherit or lack into ones the page
 * holds and can change.
 */
#include "pdf/layer/pdf_content.h"

#include <stdexcept>

#include "pdf/mu/content_budget.h"
#include "pdf/mu/lex_buffer.h"

namespace {

using mu::LexBuffer;

// These are the PDF white-space bytes: NUL, tab, line feed, form feed, carriage return and space.
bool IsWhite(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

// Skips the data of an inline image after its ID keyword: everything up to white space, "EI"
// and white space (or the end).
void SkipInlineImage(fz_stream* stream) {
    // The caller has just lexed ID, so exactly one white-space byte comes before the data.
    int previous = mu::Call(fz_read_byte, stream);  // the single white space after ID
    int c = mu::Call(fz_read_byte, stream);
    while (c != EOF) {
        // The end marker counts only with white space on both sides. The 'I' is consumed, and the
        // white space after it is left for the lexer.
        if (IsWhite(previous) && c == 'E') {
            const int next = mu::Call(fz_peek_byte, stream);
            if (next == 'I') {
                mu::Call(fz_read_byte, stream);
                const int after = mu::Call(fz_peek_byte, stream);
                // A stream that ends right after EI also ends the image. Without any marker the
                // loop reads to the end.
                if (after == EOF || IsWhite(after))
                    return;
            }
        }
        previous = c;
        c = mu::Call(fz_read_byte, stream);
    }
}

}  // namespace

pdf_obj* AddContentStream(pdf_document* document, pdf_obj* page, const mu::Buffer& buffer,
                          bool overlay) {
    // old may be null, a single stream reference or an array.
    pdf_obj* old = mu::Call(pdf_dict_get, page, PDF_NAME(Contents));
    // The new stream becomes an object of its own, referenced from /Contents.
    const mu::Object added =
        mu::Own(pdf_add_stream, document, buffer.get(), static_cast<pdf_obj*>(nullptr), 0);
    if (mu::Call(pdf_is_array, old)) {
        // An array object of its own may be drawn by other pages too: this page gets a copy
        // before it changes, so what is added here shows here only.
        if (mu::Call(pdf_is_indirect, old)) {
            const mu::Object own = mu::Own(pdf_copy_array, old);
            mu::Call(pdf_dict_put, page, PDF_NAME(Contents), own.get());
            old = own.get();  // held by the page from here on
        }
        // An overlay goes last, so it is drawn over the page; otherwise it goes first, beneath
        // everything.
        if (overlay)
            mu::Call(pdf_array_push, old, added.get());
        else
            mu::Call(pdf_array_insert, old, added.get(), 0);
    } else {
        // A single stream, or none, becomes an array: [old, new] for an overlay, [new, old]
        // otherwise, and just [new] when the page had no contents.
        const mu::Object array = mu::Own(pdf_new_array, document, 5);
        if (overlay && old != nullptr)
            mu::Call(pdf_array_push, array.get(), old);
        mu::Call(pdf_array_push, array.get(), added.get());
        if (!overlay && old != nullptr)
            mu::Call(pdf_array_push, array.get(), old);
        mu::Call(pdf_dict_put, page, PDF_NAME(Contents), array.get());
    }
    return added.get();  // still referenced by /Contents
}

pdf_obj* AddContentString(pdf_page* page, const std::string& text, bool overlay) {
    const mu::Buffer buffer = mu::Own(fz_new_buffer_from_copied_data,
                                      reinterpret_cast<const unsigned char*>(text.data()),
                                      text.size());
    // The text's bytes are copied, so the string need not outlive the call.
    return AddContentStream(page->doc, page->obj, buffer, overlay);
}

QBalance CountQBalance(pdf_document* document, pdf_obj* contents) {
    // A page without /Contents has nothing to balance, and all counts are zero.
    if (contents == nullptr)
        return {};
    const mu::PageContentWithin content(document, contents);
    const QBalance balance = CountQBalance(content.Get());
    // The budget is checked after counting; when the check throws, the count is not returned.
    content.ThrowIfOverBudget();
    return balance;
}

QBalance CountQBalance(const mu::Buffer& content) {
    const mu::Stream stream = mu::Own(fz_open_buffer, content.get());
    return CountQBalance(stream);
}

// prepend counts Q operators with no open q before them, and append counts q operators still open
// at the end. loose tells whether any other operator runs outside every q..Q pair. Example: "q Q Q
// 1 0 0 1 0 0 cm q" gives prepend 1, append 1 and loose true.
QBalance CountQBalance(const mu::Stream& stream) {
    QBalance balance;
    LexBuffer lex;
    int open = 0;
    for (;;) {
        const pdf_token token = mu::Call(pdf_lex, stream.get(), lex.get());
        if (token == PDF_TOK_EOF)
            break;
        if (token != PDF_TOK_KEYWORD)
            continue;  // strings, names, numbers, and bytes the lexer rejects
        if (lex.Is("q")) {
            ++open;
        } else if (lex.Is("Q")) {
            if (open > 0)
                --open;
            else
                ++balance.prepend;
        } else {
            // After ID the image data is skipped, so its bytes are not lexed as operators. BI and
            // ID themselves count as operators for loose.
            if (lex.Is("ID"))
                SkipInlineImage(stream.get());
            if (open == 0)
                balance.loose = true;
        }
    }
    balance.append = open;
    return balance;
}

std::set<std::string> InlineImageColourSpaces(pdf_document* document, pdf_obj* contents) {
    std::set<std::string> names;
    if (contents == nullptr)
        return names;
    const mu::Stream stream = mu::Own(pdf_open_contents_stream, document, contents);
    LexBuffer lex;
    bool inDictionary = false;  // between BI and ID
    int depth = 0;              // arrays and dictionaries open inside it
    bool keyNext = true;        // at depth 0, the next token is a key
    bool colourSpace = false;   // the value being read is the colour space's
    for (;;) {
        const pdf_token token = mu::Call(pdf_lex, stream.get(), lex.get());
        if (token == PDF_TOK_EOF)
            break;
        if (token == PDF_TOK_KEYWORD) {
            // Each BI starts a fresh dictionary, dropping the state left by an earlier image.
            if (lex.Is("BI")) {
                inDictionary = true;
                depth = 0;
                keyNext = true;
                colourSpace = false;
            } else if (lex.Is("ID")) {
                inDictionary = false;
                SkipInlineImage(stream.get());
            }
            continue;
        }
        if (!inDictionary)
            continue;
        // An array or dictionary value counts as one value: key and value do not switch until it
        // is closed back to depth 0.
        if (token == PDF_TOK_OPEN_ARRAY || token == PDF_TOK_OPEN_DICT) {
            ++depth;
            continue;
        }
        // Names are collected at any depth while the value belongs to /CS, so "/CS [/Indexed
        // /DeviceRGB 255 <...>]" yields Indexed and DeviceRGB.
        if (token == PDF_TOK_CLOSE_ARRAY || token == PDF_TOK_CLOSE_DICT)
            depth = depth > 0 ? depth - 1 : 0;
        else if (token == PDF_TOK_NAME && colourSpace)
            names.emplace(lex.Text());
        if (depth > 0)
            continue;
        // Example "BI /W 4 /CS /RGB ID": /W is a key, 4 a value, /CS a key that sets colourSpace,
        // and /RGB a value that is collected. The switch after /RGB clears colourSpace.
        colourSpace = keyNext && token == PDF_TOK_NAME && (lex.Is("CS") || lex.Is("ColorSpace"));
        keyNext = !keyNext;
    }
    return names;
}

void PutDictPath(pdf_document* document, pdf_obj* dict, pdf_obj* value,
                 std::initializer_list<pdf_obj*> keys) {
    // At least one key is needed; the last one names the entry that receives `value`.
    if (keys.size() == 0)
        throw std::invalid_argument("empty key path");
    pdf_obj* current = dict;
    const pdf_obj* const* last = keys.end() - 1;
    for (const pdf_obj* const* key = keys.begin(); key != last; ++key) {
        pdf_obj* next = mu::Call(pdf_dict_get, current, const_cast<pdf_obj*>(*key));
        // Missing intermediate dictionaries are created, so {Resources, Font, F1} builds
        // /Resources and /Font as needed and then puts /F1.
        if (next == nullptr) {
            const mu::Object made = mu::Own(pdf_new_dict, document, 1);
            mu::Call(pdf_dict_put, current, const_cast<pdf_obj*>(*key), made.get());
            next = made.get();  // held by `current` from here on
        }
        current = next;
    }
    mu::Call(pdf_dict_put, current, const_cast<pdf_obj*>(*last), value);
}

pdf_obj* WritablePageResources(pdf_obj* page) {
    pdf_obj* own = mu::Call(pdf_dict_get, page, PDF_NAME(Resources));
    // A page with its own /Resources dictionary is changed in place.
    if (mu::Call(pdf_is_dict, own))
        return own;
    pdf_obj* inherited = mu::Call(pdf_dict_get_inheritable, page, PDF_NAME(Resources));
    inherited = mu::Call(pdf_resolve_indirect, inherited);
    // When there is nothing usable to inherit, the page gets a new empty dictionary.
    if (!mu::Call(pdf_is_dict, inherited))
        return mu::Call(pdf_dict_put_dict, page, PDF_NAME(Resources), 1);
    // The inherited dictionary is deep-copied, so edits reach this page only and inherited entries
    // stay reachable.
    const mu::Object copy = mu::Own(pdf_deep_copy_obj, inherited);
    mu::Call(pdf_dict_put, page, PDF_NAME(Resources), copy.get());
    // The dictionary is read back from the page, so the pointer returned is the one the page
    // holds.
    return mu::Call(pdf_dict_get, page, PDF_NAME(Resources));
}

pdf_obj* WritableSubDict(pdf_obj* resources, pdf_obj* key) {
    pdf_obj* dict = mu::Call(pdf_dict_get, resources, key);
    if (mu::Call(pdf_is_dict, dict))
        return dict;
    // A missing entry, or one that is not a dictionary, is replaced by a new empty dictionary.
    return mu::Call(pdf_dict_put_dict, resources, key, 2);
}

std::map<std::string, int> GetResourceProperties(pdf_obj* page) {
    std::map<std::string, int> properties;
    // Only the page's own /Resources is read, not inherited ones; without /Properties the map is
    // empty.
    pdf_obj* resources = mu::Call(pdf_dict_get, page, PDF_NAME(Resources));
    pdf_obj* dict = mu::Call(pdf_dict_get, resources, PDF_NAME(Properties));
    const int count = mu::Call(pdf_dict_len, dict);
    for (int i = 0; i < count; ++i) {
        const char* name = mu::Call(pdf_to_name, mu::Call(pdf_dict_get_key, dict, i));
        // Entries that are not indirect references get 0 as their number.
        properties[name] = mu::Call(pdf_to_num, mu::Call(pdf_dict_get_val, dict, i));
    }
    return properties;
}

void SetResourceProperty(pdf_obj* page, const std::string& name, int num) {
    pdf_document* document = mu::Call(pdf_get_bound_document, page);
    const mu::Object ref = mu::Own(pdf_new_indirect, document, num, 0);
    if (!ref)
        throw std::invalid_argument("bad xref.");
    // The entry goes into the page's own resources, copied from inherited ones when needed. An
    // existing entry of the same name is replaced.
    pdf_obj* properties = WritableSubDict(WritablePageResources(page), PDF_NAME(Properties));
    const mu::Object key = mu::Own(pdf_new_name, name.c_str());
    mu::Call(pdf_dict_put, properties, key.get(), ref.get());
}
