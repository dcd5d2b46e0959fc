#include "pdf/ops/remove_watermark.h"

#include <cstdio>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "pdf/mu/content_budget.h"
#include "pdf/mu/content_nesting.h"
#include "pdf/mu/document.h"
#include "pdf/mu/lex_buffer.h"
#include "pdf/mu/object_depth.h"
#include "pdf/ops/honest_page_tree.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/pending_file.h"

namespace {

bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0';
}

// Where the next token begins at or after `pos`: past white space and comments.
size_t SkipToToken(const std::string& content, size_t pos) {
    while (pos < content.size()) {
        if (IsWhite(content[pos])) {
            ++pos;
        } else if (content[pos] == '%') {
            while (pos < content.size() && content[pos] != '\n' && content[pos] != '\r')
                ++pos;
        } else {
            break;
        }
    }
    return pos;
}

// The end of an inline image's data that starts at `pos`: the "EI" standing alone after
// white space. npos when there is none.
size_t FindInlineImageEnd(const std::string& content, size_t pos) {
    for (size_t at = content.find("EI", pos); at != std::string::npos; at = content.find("EI", at + 1)) {
        const bool aloneBefore = at > pos && IsWhite(content[at - 1]);
        const bool aloneAfter = at + 2 == content.size() || IsWhite(content[at + 2]);
        if (aloneBefore && aloneAfter)
            return at + 2;
    }
    return std::string::npos;
}

using mu::LexBuffer;

constexpr size_t kNone = std::string::npos;

// One operator of the content with its operands, as byte ranges of the content.
struct Operation {
    size_t begin = 0;       // its first operand, or the operator when it has none
    size_t end = 0;         // just past the operator; for an inline image, past its EI
    std::string_view op;    // "BI" stands for a whole inline image
    std::pair<size_t, size_t> operands[2] = {};  // the first two operand tokens
    int operandCount = 0;
    bool taggedArtifact = false;     // its first operand is the name /Artifact
    size_t textObject = kNone;       // where the BT of the text object it is in stands
    std::string_view renderMode;     // the text render mode in effect before it
};

// Calls `visit` with each operation of the content in order; false when the content does not
// lex or an inline image has no end.
template <typename Visit>
bool ForEachOperation(const std::string& content, Visit visit) {
    const mu::Stream stream = mu::Own(fz_open_memory,
                                      reinterpret_cast<const unsigned char*>(content.data()),
                                      content.size());
    LexBuffer lex;
    Operation next;
    bool operandSeen = false;
    bool inlineImageOpen = false;  // a BI waits for its ID
    Operation inlineImage;
    size_t textObject = kNone;
    std::vector<std::string_view> renderModes = {"0"};  // one per saved state
    for (;;) {
        const size_t start = SkipToToken(content, static_cast<size_t>(mu::Call(fz_tell, stream.get())));
        const pdf_token token = mu::Call(pdf_lex, stream.get(), lex.get());
        if (token == PDF_TOK_EOF)
            break;
        if (token == PDF_TOK_ERROR)
            return false;
        const auto end = static_cast<size_t>(mu::Call(fz_tell, stream.get()));
        if (token != PDF_TOK_KEYWORD) {
            if (!operandSeen) {
                operandSeen = true;
                next.begin = start;
                next.taggedArtifact = token == PDF_TOK_NAME && lex.Text() == "Artifact";
            }
            if (next.operandCount < 2)
                next.operands[next.operandCount] = {start, end};
            ++next.operandCount;
            continue;
        }
        if (!operandSeen)
            next.begin = start;
        next.end = end;
        next.op = std::string_view(content).substr(start, lex.Text().size());
        if (next.op == "BI") {
            // BI, the image's dictionary (read as operands of ID), its data and EI are one
            // operation.
            inlineImage = next;
            inlineImageOpen = true;
            next = Operation();
            operandSeen = false;
            continue;
        }
        if (next.op == "ID") {
            const size_t imageEnd = FindInlineImageEnd(content, end + 1);
            if (imageEnd == kNone)
                return false;
            mu::Call(fz_seek, stream.get(), static_cast<int64_t>(imageEnd), SEEK_SET);
            if (inlineImageOpen)
                next = inlineImage;
            next.op = "BI";
            next.end = imageEnd;
            inlineImageOpen = false;
        }
        if (next.op == "BT")
            textObject = next.begin;
        next.textObject = textObject;
        if (next.op == "ET")
            textObject = kNone;
        next.renderMode = renderModes.back();
        if (next.op == "q") {
            renderModes.push_back(renderModes.back());
        } else if (next.op == "Q") {
            if (renderModes.size() > 1)
                renderModes.pop_back();
        } else if (next.op == "Tr" && next.operandCount > 0) {
            const auto& [from, to] = next.operands[0];
            renderModes.back() = std::string_view(content).substr(from, to - from);
        }
        visit(next);
        next = Operation();
        operandSeen = false;
    }
    return true;
}

bool IsOneOf(std::string_view op, std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names)
        if (op == name)
            return true;
    return false;
}

// Operators that only set state: the graphics state, colours, text state and compatibility
// sections. What they set outlives the artifact unless a Q inside it ends it.
bool SetsStateOnly(std::string_view op) {
    return IsOneOf(op, {"w", "J", "j", "M", "d", "ri", "i", "gs", "cm", "CS", "cs", "SC", "SCN", "sc", "scn", "G",
                        "g", "RG", "rg", "K", "k", "Tc", "Tw", "Tz", "TL", "Tf", "Tr", "Ts", "BX", "EX"});
}

// What a cut artifact leaves in its place: everything it set that outlives it, nothing it
// painted. Its text that a text object still open after it goes on from is kept invisible
// (render mode 3), so that text lands where it did. `inside` holds the operations between its
// BMC or BDC and its EMC; `goesOn` is where the text object open at its EMC began.
std::string KeptState(const std::string& content, const std::vector<Operation>& inside, size_t cutBegin,
                      size_t goesOn) {
    const auto text = [&](const Operation& o) { return content.substr(o.begin, o.end - o.begin); };
    const auto operand = [&](const Operation& o, int k) {
        return content.substr(o.operands[k].first, o.operands[k].second - o.operands[k].first);
    };
    struct Saved {
        size_t at;
        bool drawsText = false;
    };
    std::vector<std::string> kept;
    std::vector<Saved> saved;  // the q kept in `kept` and not yet closed
    const auto keep = [&](std::string entry, bool stateOnly) {
        if (!stateOnly && !saved.empty())
            saved.back().drawsText = true;
        kept.push_back(std::move(entry));
    };
    std::string path;
    std::string_view clip;
    for (const Operation& o : inside) {
        const bool inGoingOn = goesOn != kNone && o.textObject == goesOn;
        if (o.op == "q") {
            saved.push_back({kept.size()});
            kept.push_back(text(o));
        } else if (o.op == "Q") {
            if (saved.empty()) {
                keep(text(o), true);  // it ends a state saved before the artifact
            } else if (!saved.back().drawsText) {
                // A saved state that only set state: all it set ends here.
                kept.resize(saved.back().at);
                saved.pop_back();
            } else {
                saved.pop_back();
                keep(text(o), false);
            }
        } else if (SetsStateOnly(o.op)) {
            keep(text(o), true);
        } else if (o.op == "BT") {
            if (inGoingOn)
                keep(text(o), false);
        } else if (o.op == "ET") {
            if (o.textObject != kNone && o.textObject < cutBegin)
                keep(text(o), false);  // its BT stays before the cut
        } else if (IsOneOf(o.op, {"Td", "TD", "Tm", "T*"})) {
            if (inGoingOn)
                keep(text(o), false);
        } else if (IsOneOf(o.op, {"Tj", "TJ", "'", "\""})) {
            if (inGoingOn) {
                keep("3 Tr " + text(o) + " " + std::string(o.renderMode) + " Tr", false);
            } else if (o.op == "\"" && o.operandCount >= 2) {
                // Word and character spacing are set as well as the text shown.
                keep(operand(o, 0) + " Tw " + operand(o, 1) + " Tc", true);
            }
        } else if (IsOneOf(o.op, {"m", "l", "c", "v", "y", "h", "re"})) {
            path += text(o) + " ";
        } else if (o.op == "W" || o.op == "W*") {
            clip = o.op;
        } else if (IsOneOf(o.op, {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"})) {
            // The path is not painted; a clip it sets is kept.
            if (!clip.empty())
                keep(path + std::string(clip) + " n", true);
            path.clear();
            clip = {};
        }
        // Anything else paints (Do, sh, inline images) or marks content: it goes.
    }
    std::string joined;
    for (const std::string& entry : kept)
        joined += entry + " ";
    return joined;
}

// The page's content: its streams joined by a blank, as they are drawn. Throws for a page whose
// content decodes past its budget.
std::string ReadPageContent(pdf_obj* page) {
    pdf_obj* contents = mu::Call(pdf_dict_get, page, PDF_NAME(Contents));
    std::vector<pdf_obj*> streams;
    if (mu::Call(pdf_is_array, contents)) {
        const int count = mu::Call(pdf_array_len, contents);
        for (int i = 0; i < count; ++i)
            streams.push_back(mu::Call(pdf_array_get, contents, i));
    } else {
        streams.push_back(contents);
    }
    std::string text;
    bool first = true;
    size_t budget = mu::kPageContentBudget;
    for (pdf_obj* stream : streams) {
        if (!mu::Call(pdf_is_stream, stream))
            continue;
        if (!first)
            text += ' ';
        first = false;
        const mu::Buffer data = mu::LoadContentWithin(stream, budget);
        unsigned char* bytes = nullptr;
        const size_t length = mu::Call(fz_buffer_storage, data.get(), &bytes);
        text.append(reinterpret_cast<const char*>(bytes), length);
    }
    return text;
}

// Lets MuPDF's content filter rewrite the page's content in its own regular operator syntax. A
// page it cannot rewrite (content it cannot read) keeps its content as it is: the cutting reads
// either.
void NormalisePageContent(const mu::PdfDocument& pdf, const mu::PdfPage& page, int index) {
    pdf_filter_options options{};
    try {
        mu::Call(pdf_filter_page_contents, pdf.get(), page.get(), &options);
    } catch (const mu::Error& error) {
        if (error.Code() == FZ_ERROR_MEMORY)
            throw;
        spdlog::warn("PdfRemoveWatermark: page {} not normalised: {}", index + 1, error.what());
    }
}

// The content stream `stream` (a form, a pattern, a soft mask's group or, when `glyph`, a Type3
// glyph) drawn with `resources`, rewritten by MuPDF's content filter in its regular syntax.
std::string NormalisedContent(pdf_document* pdf, pdf_obj* stream, pdf_obj* resources, bool glyph) {
    pdf_filter_options options{};
    const mu::Buffer buffer = mu::Own(fz_new_buffer, size_t{1024});
    const mu::Processor writer = mu::Own(pdf_new_buffer_processor, buffer.get(), 0);
    const mu::Object kept = mu::Own(pdf_new_dict, pdf, 1);
    const mu::Processor filter = mu::Own(pdf_new_filter_processor, pdf, writer.get(), resources, kept.get(), -1,
                                         fz_identity, &options);
    if (glyph) {
        const mu::Buffer data = mu::Own(pdf_load_stream, stream);
        mu::Call(pdf_process_glyph, filter.get(), pdf, resources, data.get());
    } else {
        mu::Call(pdf_process_contents, filter.get(), pdf, resources, stream, static_cast<fz_cookie*>(nullptr));
    }
    mu::Call(pdf_close_processor, filter.get());
    mu::Call(pdf_close_processor, writer.get());
    unsigned char* bytes = nullptr;
    const size_t length = mu::Call(fz_buffer_storage, buffer.get(), &bytes);
    std::string text(reinterpret_cast<const char*>(bytes), length);
    // The filter keeps the graphics state by enclosing the content in q and Q; a glyph's d0 or
    // d1 must stay its first operator.
    if (glyph && text.compare(0, 2, "q\n") == 0) {
        const size_t lineEnd = text.find('\n', 2);
        if (lineEnd != std::string::npos) {
            const std::string line = text.substr(2, lineEnd - 1);
            const auto ends = [&](const char* op) { return line.size() > 4 && line.compare(line.size() - 4, 4, op) == 0; };
            if (ends(" d0\n") || ends(" d1\n"))
                text = line + "q\n" + text.substr(lineEnd + 1);
        }
    }
    return text;
}

// Every form, pattern, soft mask and Type3 glyph the pages draw, rewritten like the pages, each
// once however many pages or forms draw it. What cannot be rewritten stays as it is.
void NormaliseDrawnContent(const mu::PdfDocument& pdf) {
    mu::ForEachContentDrawnByPages(pdf.get(), [&](pdf_obj* stream, pdf_obj* resources, bool glyph) {
        try {
            const std::string text = NormalisedContent(pdf.get(), stream, resources, glyph);
            const mu::Buffer data = mu::Own(fz_new_buffer_from_copied_data,
                                            reinterpret_cast<const unsigned char*>(text.data()), text.size());
            mu::Call(pdf_update_stream, pdf.get(), stream, data.get(), 0);
        } catch (const mu::Error& error) {
            if (error.Code() == FZ_ERROR_MEMORY)
                throw;
            spdlog::warn("PdfRemoveWatermark: object {} not normalised: {}", mu::Call(pdf_to_num, stream),
                         error.what());
        }
    });
}

}  // namespace

bool CutArtifactSequences(const std::string& content, std::string& result) {
    std::string kept;
    size_t from = 0;
    bool cut = false;
    std::vector<bool> open;  // the marked-content sequences open, true for an artifact
    int artifactsOpen = 0;
    std::vector<Operation> inside;  // the operations of the outermost artifact open
    size_t cutBegin = 0;
    const bool read = ForEachOperation(content, [&](const Operation& o) {
        if (o.op == "BMC" || o.op == "BDC") {
            open.push_back(o.taggedArtifact);
            if (o.taggedArtifact && artifactsOpen++ == 0) {
                cutBegin = o.begin;
                return;
            }
        } else if (o.op == "EMC" && !open.empty()) {
            const bool artifact = open.back();
            open.pop_back();
            if (artifact && --artifactsOpen == 0) {
                kept.append(content, from, cutBegin - from);
                kept += ' ';
                kept += KeptState(content, inside, cutBegin, o.textObject);
                inside.clear();
                from = o.end;
                cut = true;
                return;
            }
        }
        if (artifactsOpen > 0)
            inside.push_back(o);
    });
    if (!read || artifactsOpen != 0 || !cut)
        return false;
    kept.append(content, from, kNone);
    result = std::move(kept);
    return true;
}

bool PdfRemoveWatermark(const std::wstring& input, const std::wstring& output) {
    return RunOperation("PdfRemoveWatermark", false, [&] {
        RefuseInputAsOutput(output, {input});
        const mu::Document document = mu::OpenDocument(input);
        const mu::PdfDocument pdf = mu::PdfView(document);
        const int count = mu::CountPages(document);
        if (count == 0)
            return false;
        NarrowedPageTree narrowed(pdf);
        NormaliseDrawnContent(pdf);
        for (int index = 0; index < count; ++index) {
            mu::CheckPageLoadDepth(pdf.get(), index);
            const mu::PdfPage page = mu::Own(pdf_load_page, pdf.get(), index);
            // Counted before the filter or the cut gathers it: a page past its budget fails
            // without holding it.
            mu::CheckPageContent(page.get()->obj);
            NormalisePageContent(pdf, page, index);
            std::string cleaned;
            if (!CutArtifactSequences(ReadPageContent(page.get()->obj), cleaned))
                continue;
            // A new stream of its own: a content stream shared with another page stays intact
            // there, and the page's old streams cannot draw the content a second time.
            const mu::Buffer data = mu::Own(fz_new_buffer_from_copied_data,
                                            reinterpret_cast<const unsigned char*>(cleaned.data()),
                                            cleaned.size());
            const mu::Object stream = mu::Own(pdf_add_stream, pdf.get(), data.get(),
                                              static_cast<pdf_obj*>(nullptr), 0);
            mu::Call(pdf_dict_put, page.get()->obj, PDF_NAME(Contents), stream.get());
        }
        narrowed.Restore();
        pdf_write_options options = pdf_default_write_options;
        // Streams no page draws any more leave the file with the watermark they held.
        options.do_garbage = 1;
        SavePdf(pdf, output, options, {input});
        return true;
    });
}
