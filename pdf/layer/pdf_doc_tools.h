#pragma once
// The object-level layer's handle on one open PDF: the document and the caches the font, image
// and page-showing operations keep for it. Made as a local by a document operation and used on
// that operation's thread only; nothing here is locked except NextGraftId.
//
// Errors: the layer's own errors are std::invalid_argument or std::runtime_error with fixed
// English texts ("document closed or encrypted", "bad page number(s)", ...); MuPDF's errors come
// through as mu::Error. The document operation catches them at its boundary.

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdf/layer/font_info.h"
#include "pdf/mu/handles.h"

// The next number of the process-wide graft counter: 1, 2, 3 ... never twice. Never throws;
// safe from any thread.
int NextGraftId();

// Throws std::invalid_argument("document closed or encrypted") when `document` holds no document
// or still needs a password (one unlocked with its password counts as open, and stays readable);
// every entry of the layer that reads or writes a document (source or target) calls it first.
void RequireOpenDocument(const mu::PdfDocument& document);

// Appends the page object `page` (an indirect object of `document`) as the last page, without
// finding the last page by its number, which steps over every kid before it: the tree grows along
// its last branch in nodes of a few dozen kids. False, with nothing changed, when the tree is not
// one to append to that way (the caller then inserts the page MuPDF's way).
bool AppendLastPage(pdf_document* document, pdf_obj* page);

class PdfDocTools {
public:
    // Takes a second reference to `document` (which may be empty: every operation then raises
    // "document closed or encrypted").
    explicit PdfDocTools(const mu::PdfDocument& document);
    PdfDocTools(const PdfDocTools&) = delete;
    PdfDocTools& operator=(const PdfDocTools&) = delete;

    // Copy of the cached record of font `xref`, or an empty record. Never throws.
    FontInfo FindFontInfo(int xref) const;

    // Writes the document to `path` (UTF-8) with the layer's fixed options: garbage collected,
    // streams compressed, content cleaned. An encrypted document keeps its encryption (then
    // unused objects are dropped but nothing is renumbered or merged); an unencrypted one is
    // written unencrypted. Throws for a locked document or a failed save.
    void Save(const std::string& path, const std::string& ownerPassword,
              const std::string& userPassword);
    // The same into an open output (a pending file's), which is not closed here.
    void Save(fz_output* output, const std::string& ownerPassword, const std::string& userPassword);
    // What both saves share: the options above, after the catalogue is cleaned.
    pdf_write_options PrepareSave(const std::string& ownerPassword, const std::string& userPassword);

    // Inserts an empty page of `width` x `height` points at position `pno` (0-based) with its own
    // empty /Resources and no /Contents, and returns it loaded.
    mu::PdfPage NewPage(int pno, int width, int height);

    // Fonts (what 1), images (2) or form XObjects (3) that page `pno` uses, its form XObjects
    // included, depth first. Negative `pno` counts from the end. Throws "document closed or
    // encrypted" and "bad page number(s)" (std::invalid_argument); damage met during the scan is
    // reported on standard error and ends the scan with what was found.
    std::vector<FontInfo> GetPageResources(int pno, int what);
    // The same for a page already at hand: finding a page by its number walks the page tree.
    std::vector<FontInfo> GetPageResources(pdf_obj* page, int what);

    // Glyph list of font `xref` for codes 0 .. max(256, limit) - 1 (empty for a CJK font);
    // completes the font's record (from `record` when it has a name, else from the font object)
    // and stores it in the font cache. Throws std::invalid_argument("xref is not a font").
    std::vector<GlyphWidth> GetCharWidths(int xref, int limit, FontInfo record);

    // Measures the glyphs of a font: a standard font by `name`, else the embedded file of
    // `xref`; ordering >= 0 measures the CJK font of that script. Empty when the font has no
    // file or its file is damaged.
    std::vector<GlyphWidth> GetGlyphWidths(int xref, const std::string& name, int ordering,
                                           int limit);

    // Describes a font dictionary (not a descendant CID font): xref, name, type, ext and the
    // embedded file; an empty record for any other object.
    FontInfo ExtractFont(int xref);

    mu::PdfDocument document;
    std::vector<FontInfo> fontInfos;                 // the font cache, one record per xref
    std::unordered_map<std::string, int> insertedImages;  // image digest -> image xref
    int graftId;
    std::map<int, mu::GraftMap> graftMaps;           // graftId of a source document -> its map
    // Fonts the layer made here for the text it writes (PdfPageTools::InsertOwnFont), each made
    // once however many pages use it: font name and file -> xref.
    std::map<std::pair<std::string, std::wstring>, int> ownFonts;
};
