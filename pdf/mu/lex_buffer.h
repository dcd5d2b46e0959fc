#pragma once
// MuPDF's lexer buffer for reading content streams token by token, released on every way out.

#include <string_view>

#include "pdf/mu/error.h"

extern "C" {
#include <mupdf/pdf.h>
}

namespace mu {

class LexBuffer {
public:
    LexBuffer() { Call(pdf_lexbuf_init, &buffer, static_cast<int>(PDF_LEXBUF_SMALL)); }
    ~LexBuffer() { pdf_lexbuf_fin(Ctx(), &buffer); }
    LexBuffer(const LexBuffer&) = delete;
    LexBuffer& operator=(const LexBuffer&) = delete;

    pdf_lexbuf* get() { return &buffer; }
    // The last token's text (a keyword, a name without its slash, a string's bytes).
    std::string_view Text() const { return {buffer.scratch, static_cast<size_t>(buffer.len)}; }
    bool Is(std::string_view keyword) const { return Text() == keyword; }

private:
    pdf_lexbuf buffer{};
};

}  // namespace mu
