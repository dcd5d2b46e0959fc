#pragma once
// One page of a PdfDocTools document and the page-level operations of the object-level layer:
// geometry, content streams, opacity and optional content, fonts and text. Same thread and
// error rules as PdfDocTools (pdf/layer/pdf_doc_tools.h).

#include <string>
#include <vector>

#include "pdf/layer/font_info.h"
#include "pdf/layer/pdf_doc_tools.h"
#include "pdf/mu/handles.h"

struct InsertImageOptions;  // pdf/layer/insert_image.h

struct PdfPageTools {
    PdfDocTools* parent = nullptr;  // not owned
    mu::PdfPage page;
    int number = -1;  // 0-based page number, -1 when `page` holds no page

    // The page dictionary (borrowed). Throws std::invalid_argument("page not loaded") when
    // `page` holds no page.
    pdf_obj* Object() const;
    // The parent's document (borrowed). Throws std::invalid_argument: "orphaned object: parent
    // is None" without a parent, "document closed or encrypted" for a locked one, "page not
    // loaded" without a page. Every operation below that writes calls it first.
    pdf_document* Document() const;

    // The page rectangle in page coordinates (MuPDF's bounds, top-left at 0,0).
    fz_rect GetRect() const;
    // The inheritable /Rotate brought into 0, 90, 180 or 270 (anything else gives 0).
    int GetRotation() const;
    // MuPDF's page transform from PDF user space to page coordinates (rotation and crop-box
    // offset included). Never singular-checked here.
    fz_matrix GetTransformationMatrix() const;

    // Balances q/Q of the existing content and encloses it in its own q ... Q, so that content
    // added after it starts from the default graphics state. Adds nothing to a page without
    // /Contents, nor to content that is balanced and sets nothing outside its own q ... Q (such
    // as content wrapped before): calling it before every addition nests no deeper.
    void WrapContents();

    // Name of an /ExtGState entry "fitzca<SS><FF>" with these opacities, added to the page's own
    // resources when new (WritablePageResources, pdf/layer/pdf_content.h); empty (nothing
    // written) when both are 1 or more.
    std::string AddOpacityState(float strokeOpacity, float fillOpacity);
    // Property name ("MC<n>") under which optional-content object `oc` is listed in the page's
    // /Resources /Properties, added when new; empty for 0. Throws std::invalid_argument("bad
    // optional content: 'oc'") for an object that is no /OCG or /OCMD.
    std::string GetOptionalContentName(int oc);

    // Xref of a font the page's /Font lists under `fontName` (leading "/" dropped): an existing
    // page font of that name or resource name, else a new standard, CJK ("china-ss" ...) or
    // embedded (`fontFile`) font. Throws "orphaned object: parent is None", "bad fontname chars
    // <name>", "document closed or encrypted" (std::invalid_argument) and "Cannot insert font"
    // (std::runtime_error) for a name that is no standard font, no CJK key and has no file.
    int InsertFont(const std::string& fontName, const std::wstring& fontFile);
    // The page's font (resource scan, forms included) whose name or resource name equals
    // `name`, else an empty record.
    FontInfo FindPageFont(const std::string& name);
    // Makes a font object and lists it in the page's /Font under `resourceName`.
    FontInfo AddFontResource(const std::string& resourceName, const std::string& standardName,
                             const std::wstring& fontFile, bool serif, int ordering);

    // A font object the layer made in this document for `fontName` (as InsertFont makes it),
    // made on the first call for that name and file and reused on every page after, listed in
    // the page's /Font. Never a font of the input, even one listed under that name: its codes
    // and glyphs are not the ones the text builder writes. The page lists it under the name
    // (leading "/" dropped) when that is free or already names it, else under the name followed
    // by the first free number. Same errors as InsertFont.
    struct ListedFont {
        int xref = 0;
        std::string resourceName;
    };
    ListedFont InsertOwnFont(const std::string& fontName, const std::wstring& fontFile);

    // Writes lines of text ("\n" between lines; UTF-8) at (x, y) in page coordinates as a new
    // content stream placed first in /Contents, in a font of the program's own (InsertOwnFont).
    // Returns the number of lines written. Throws
    // "bad rotate value" for a rotation that is no multiple of 90, and the errors of InsertFont.
    int InsertText(float x, float y, const std::string& text, float fontSize, float lineHeight,
                   const std::string& fontName, const std::wstring& fontFile,
                   const std::vector<double>& color, const std::vector<double>& fill,
                   int renderMode, float borderWidth, int rotate, float strokeOpacity,
                   float fillOpacity, int oc);

    // Pictures and pages of other documents: pdf/layer/insert_image.h, pdf/layer/show_pdf_page.h.
    int InsertImage(const fz_rect& rect, const InsertImageOptions& options);
    int InsertImageCore(const fz_rect& clip, const fz_matrix& clipToPdf, const std::string& name,
                        const InsertImageOptions& options);
    int ShowPdfPage(const fz_rect& rect, PdfDocTools& source, int pno, const fz_rect& clip);
    int ShowPdfPageCore(pdf_page* sourcePage, const fz_matrix& placement, const fz_rect& sourceRect,
                        pdf_graft_map* map, const std::string& name);
};

// Page `pno` (0-based) of the tools' document as page tools. Throws "document closed or
// encrypted" and "bad page number(s)" (std::invalid_argument).
PdfPageTools LoadPageTools(PdfDocTools& parent, int pno);
