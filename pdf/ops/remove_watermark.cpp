#include "pdf/ops/remove_watermark.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "pdf/mu/content_budget.h"
#include "pdf/mu/document.h"
#include "pdf/ops/operation_guard.h"
#include "pdf/ops/pending_file.h"
#include "pdf/mu/lex_buffer.h"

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

struct MarkedSequence {
    bool artifact = false;
    size_t start = 0;  // of its tag operand
    int qDepth = 0;    // q minus Q before it
};

struct Cut {
    size_t begin = 0;
    size_t end = 0;
    int qChange = 0;  // q minus Q inside the cut
};

// The outermost artifact sequences of `content`; false when one is unmatched or the content
// does not lex.
bool FindArtifactCuts(const std::string& content, std::vector<Cut>& cuts) {
    const mu::Stream stream = mu::Own(fz_open_memory,
                                      reinterpret_cast<const unsigned char*>(content.data()),
                                      content.size());
    LexBuffer lex;
    std::vector<MarkedSequence> open;
    int artifactsOpen = 0;
    int qDepth = 0;
    bool firstOperandSeen = false;
    size_t firstOperandStart = 0;
    bool firstOperandIsArtifact = false;
    for (;;) {
        const size_t start = SkipToToken(content, static_cast<size_t>(mu::Call(fz_tell, stream.get())));
        const pdf_token token = mu::Call(pdf_lex, stream.get(), lex.get());
        if (token == PDF_TOK_EOF)
            break;
        if (token == PDF_TOK_ERROR)
            return false;
        if (token != PDF_TOK_KEYWORD) {
            if (!firstOperandSeen) {
                firstOperandSeen = true;
                firstOperandStart = start;
                firstOperandIsArtifact = token == PDF_TOK_NAME && lex.Text() == "Artifact";
            }
            continue;
        }
        const std::string_view op = lex.Text();
        if (op == "BMC" || op == "BDC") {
            const bool artifact = firstOperandSeen && firstOperandIsArtifact;
            open.push_back({artifact, firstOperandSeen ? firstOperandStart : start, qDepth});
            artifactsOpen += artifact ? 1 : 0;
        } else if (op == "EMC") {
            if (!open.empty()) {
                const MarkedSequence sequence = open.back();
                open.pop_back();
                if (sequence.artifact) {
                    --artifactsOpen;
                    if (artifactsOpen == 0)
                        cuts.push_back({sequence.start, start + 3, qDepth - sequence.qDepth});
                }
            }
        } else if (op == "q") {
            ++qDepth;
        } else if (op == "Q") {
            --qDepth;
        } else if (op == "ID") {
            const size_t end = FindInlineImageEnd(content, start + 3);
            if (end == std::string::npos)
                return false;
            mu::Call(fz_seek, stream.get(), static_cast<int64_t>(end), SEEK_SET);
        }
        firstOperandSeen = false;
    }
    return artifactsOpen == 0;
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

}  // namespace

bool CutArtifactSequences(const std::string& content, std::string& result) {
    std::vector<Cut> cuts;
    if (!FindArtifactCuts(content, cuts) || cuts.empty())
        return false;
    std::string kept;
    kept.reserve(content.size());
    size_t from = 0;
    for (const Cut& cut : cuts) {
        kept.append(content, from, cut.begin - from);
        // A q left open or a Q closing an outer state inside the cut keeps its effect.
        for (int i = 0; i < cut.qChange; ++i)
            kept += " q";
        for (int i = 0; i > cut.qChange; --i)
            kept += " Q";
        kept += ' ';
        from = cut.end;
    }
    kept.append(content, from, std::string::npos);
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
        for (int index = 0; index < count; ++index) {
            const mu::PdfPage page = mu::Own(pdf_load_page, pdf.get(), index);
            // Counted before it is gathered: a page past its budget fails without holding it.
            mu::CheckPageContent(page.get()->obj);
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
        pdf_write_options options = pdf_default_write_options;
        // Streams no page draws any more leave the file with the watermark they held.
        options.do_garbage = 1;
        SavePdf(pdf, output, options);
        return true;
    });
}
