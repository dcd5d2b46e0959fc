#pragma once
// MuPDF's lexer buffers for reading content token by token, released on every way out. MuPDF's
// content interpreter lexes with a small buffer; its object parser, inline image dictionaries
// included, with a large one. Either grows as MuPDF grows it (pdf_lexbuf_grow), and the size a
// buffer has decides where MuPDF cuts a long number: lexing as MuPDF does takes the same one.

#include <memory>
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

// The large buffer, on the heap (64 KB).
class LargeLexBuffer {
public:
    LargeLexBuffer() : storage(std::make_unique<pdf_lexbuf_large>()) {
        Call(pdf_lexbuf_init, &storage->base, static_cast<int>(PDF_LEXBUF_LARGE));
    }
    ~LargeLexBuffer() { pdf_lexbuf_fin(Ctx(), &storage->base); }
    LargeLexBuffer(const LargeLexBuffer&) = delete;
    LargeLexBuffer& operator=(const LargeLexBuffer&) = delete;

    pdf_lexbuf* get() { return &storage->base; }
    std::string_view Text() const { return {storage->base.scratch, static_cast<size_t>(storage->base.len)}; }

private:
    std::unique_ptr<pdf_lexbuf_large> storage;
};

}  // namespace mu
