/*
 * Turns UTF-8 text into PDF text-showing operators and adds them to a page as a new content
 * stream. PdfPageTools::InsertText builds a ContentShape, whose constructor measures the page.
 * ContentShape::InsertText then adds the font to the page and encodes each line through
 * BuildTJOperand. It wraps the lines in a q/BT…ET/Q block with frame, optional-content, opacity,
 * rotation and colour operators, and appends that block to textContent. InsertText moves
 * textContent into totalContent and writes it into a stream added to the page.
 */
#include "pdf/layer/text_builder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "app/text_util.h"
#include "pdf/layer/pdf_content.h"
#include "pdf/layer/pdf_strings.h"

namespace {

// A code above 0xFFFF becomes a surrogate pair. For example, U+1F600 less 0x10000 is 0xF600, so
// the pair is 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
std::vector<unsigned> Utf16Units(const std::wstring& text) {
    std::vector<unsigned> units;
    for (const wchar_t c : text) {
        const auto code = static_cast<unsigned long>(c);
        if (code > 0xFFFF) {
            units.push_back(static_cast<unsigned>(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(static_cast<unsigned>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<unsigned>(code));
        }
    }
    return units;
}

// The bytes a simple font with WinAnsi encoding shows the text by; what WinAnsi cannot code
// becomes a middle dot.
std::string ToWinAnsi(const std::string& text) {
    std::string bytes;
    for (const wchar_t c : AnsiToWide(text)) {
        const int code = fz_windows_1252_from_unicode(static_cast<int>(c));
        // Each wide character gives exactly one byte, so the result has as many bytes as the wide
        // text has characters.
        bytes += static_cast<char>(code < 0 ? 0xB7 : code);
    }
    return bytes;
}

// The matrix from the shape's frame (origin at the shown page's lower-left corner, y up) into
// the page's PDF space, "" when they are the same.
std::string PageFrameOperator(const PdfPageTools& page, float height) {
    fz_matrix inverse;
    if (fz_try_invert_matrix(&inverse, page.GetTransformationMatrix()))
        throw std::runtime_error("Matrix is singular, cannot invert.");
    // (1, 0, 0, -1, 0, height) maps a y-up point (x, y) to the shown page's y-down (x, height −
    // y). The inverse of the page's transformation then brings it back into PDF space. When that
    // transformation is the same flip, the two cancel.
    const fz_matrix frame = fz_concat(fz_make_matrix(1, 0, 0, -1, 0, height), inverse);
    const float values[6] = {frame.a, frame.b, frame.c, frame.d, frame.e, frame.f};
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    bool same = true;
    // The tolerance of 1e-4 keeps rounding in the inversion from forcing a needless cm.
    for (int i = 0; i < 6; ++i)
        same = same && std::fabs(values[i] - identity[i]) < 1e-4f;
    if (same)
        return "";
    return FormatNumberList({frame.a, frame.b, frame.c, frame.d, frame.e, frame.f}, "%g") +
           " cm\n";
}

}  // namespace

ContentShape::ContentShape(PdfPageTools* pageTools, PdfDocTools* docTools)
    : docTools(docTools), pageTools(pageTools) {
    pageTools->Object();  // a page must be loaded
    // The bounds are those of the page as shown. x and y are its top-left corner, which is added
    // to every point so that positions count from it.
    const fz_rect bounds = mu::Call(fz_bound_page, &pageTools->page.get()->super);
    height = bounds.y1;
    width = bounds.x1;
    x = bounds.x0;
    y = bounds.y0;
}

int ContentShape::InsertText(float pointX, float pointY, const std::string& text, float fontSize,
                             float lineHeight, const std::string& fontName,
                             const std::wstring& fontFile, const std::vector<double>& color,
                             const std::vector<double>& fill, int renderMode, float borderWidth,
                             int rotate, float strokeOpacity, float fillOpacity, int oc) {
    // Returning here, before the font is added, means an empty text changes nothing on the page.
    if (text.empty())
        return 0;
    const std::vector<std::string> lines = SplitString(text, "\n");
    if (lines.empty())
        return 0;
    // Checked before the font goes onto the page.
    if (rotate % 90 != 0)
        throw std::invalid_argument("bad rotate value");
    // This normalises to 0, 90, 180 or 270. For example, -90 % 360 is -90 in C++, and adding 360
    // gives 270.
    rotate %= 360;
    if (rotate < 0)
        rotate += 360;

    // The largest UTF-16 unit over all lines decides below whether the font's stored glyph list is
    // enough.
    unsigned maxCode = 0;
    for (const std::string& line : lines)
        for (const unsigned unit : Utf16Units(AnsiToWide(line)))
            maxCode = std::max(maxCode, unit);

    // The codes below are right only for a font the layer made itself.
    const PdfPageTools::ListedFont font = pageTools->InsertOwnFont(fontName, fontFile);
    const int xref = font.xref;
    const std::string& resName = font.resourceName;
    const FontInfo info = docTools->FindFontInfo(xref);

    // The distance between baselines is the explicit lineHeight factor first, else the font's
    // ascender minus descender. When that span is 1 or less, it falls back to 1.2. For example,
    // size 11 with span 0.9 gives 13.2.
    float leading;
    if (lineHeight != 0)
        leading = fontSize * lineHeight;
    else if (info.ascender - info.descender <= 1)
        leading = static_cast<float>(fontSize * 1.2);
    else
        leading = fontSize * (info.ascender - info.descender);

    // Codes above 255 index the glyph table directly, so widths are fetched for all maxCode+1
    // codes.
    const std::vector<GlyphWidth> glyphs =
        maxCode > 255 ? docTools->GetCharWidths(xref, static_cast<int>(maxCode) + 1, FontInfo())
                      : info.glyphs;
    const bool symbolic = info.name == "Symbol" || info.name == "ZapfDingbats";
    std::vector<std::string> operands;
    for (const std::string& line : lines) {
        // Simple non-symbolic fonts get WinAnsi bytes with no glyph mapping. The two symbolic
        // fonts get the raw bytes mapped through glyphs. Every other font gets four-digit UTF-16
        // codes.
        if (info.simple && !symbolic)
            operands.push_back(BuildTJOperand(ToWinAnsi(line), {}, true, info.ordering));
        else if (info.simple)
            operands.push_back(BuildTJOperand(line, glyphs, true, info.ordering));
        else
            operands.push_back(BuildTJOperand(line, glyphs, false, info.ordering));
    }

    const std::string colorOp = BuildColorOperator(color, "c");
    std::vector<double> fillColor = fill;
    std::string fillOp = BuildColorOperator(fill, "f");
    // With no fill and render mode 0 (fill only), the text is filled in the stroke colour.
    if (fill.empty() && renderMode == 0) {
        fillColor = color;
        fillOp = BuildColorOperator(color, "f");
    }

    // Unrotated, y is turned upward. For example, pointY 72 on a page whose bottom edge is 792 and
    // top edge 0 gives top 720. space is the room left below the first baseline for further lines.
    float left = pointX + x;
    float top = height - pointY - y;
    float space = top;
    std::string turn;
    // The cm maps text-space (u, v) to (−v, u), so (left, top) lands on (pointX + x, height −
    // pointY − y). Each new line then moves right, and space is the room up to the right edge.
    if (rotate == 90) {
        left = height - pointY - y;
        top = -pointX - x;
        turn = "0 1 -1 0 0 0 cm\n";
        space = width - std::fabs(top);
    } else if (rotate == 270) {
        left = pointY - height + y;
        top = pointX + x;
        turn = "0 -1 1 0 0 0 cm\n";
        space = std::fabs(top);
    } else if (rotate == 180) {
        left = -pointX - x;
        top = pointY - height + y;
        turn = "-1 0 0 -1 0 0 cm\n";
        space = std::fabs(pointY - y);
    }

    // The frame cm comes first inside q, so the rotation and Tm that follow are in the shown
    // page's frame. Q restores the graphics state for any content after the block.
    const std::string frame = PageFrameOperator(*pageTools, height);
    const std::string ocName = pageTools->GetOptionalContentName(oc);
    const std::string bdc = ocName.empty() ? "" : "/OC /" + ocName + " BDC\n";
    const std::string emc = ocName.empty() ? "" : "EMC\n";
    const std::string state = pageTools->AddOpacityState(strokeOpacity, fillOpacity);
    const std::string alpha = state.empty() ? "" : "/" + state + " gs\n";

    // The leading newline keeps the block from running into content appended before it.
    std::string block = "\nq\n" + frame + bdc + alpha + "BT\n" + turn;
    block += "1 0 0 1 " + FormatNumberList({left, top}, "%g") + " Tm\n";
    block += "/" + resName + " " + FormatNumberList({fontSize}, "%g") + " Tf ";
    if (renderMode > 0)
        block += std::to_string(renderMode) + " Tr " +
                 FormatNumberList({fontSize * borderWidth}, "%g") + " w ";
    if (!color.empty())
        block += colorOp;
    if (!fillColor.empty())
        block += fillOp;
    block += operands[0];
    // TD also sets the text leading, which T* reuses from the third line on, so the second line
    // needs no T*.
    if (lines.size() > 1)
        block += "TJ\n0 -" + FormatNumberList({leading}, "%g") + " TD\n";
    else
        block += "TJ";
    int written = 1;
    for (size_t i = 1; i < lines.size(); ++i) {
        if (leading > space)
            break;
        if (i > 1)
            block += "\nT* ";
        block += operands[i] + "TJ";
        space -= leading;
        ++written;
    }
    block += "\nET\n" + emc + "Q\n";
    textContent += block;
    return written;
}

std::string BuildTJOperand(const std::string& text, const std::vector<GlyphWidth>& glyphs,
                           bool simple, int ordering) {
    if (text.size() >= 2 && text.rfind("[<", 0) == 0 &&
        text.compare(text.size() - 2, 2, ">]") == 0)
        return text;
    if (text.empty())
        return "[<>]";
    std::string codes;
    if (simple) {
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (glyphs.empty())
                codes += IntToHex2(byte);
            else if (byte < glyphs.size())
                codes += IntToHex2(glyphs[byte].glyph);
            else
                codes += "b7";
        }
        return "[<" + codes + ">]";
    }
    char code[16];
    for (const unsigned unit : Utf16Units(AnsiToWide(text))) {
        unsigned value = unit;
        // For ordering < 0, a unit beyond the glyph table is dropped entirely, so the operand can
        // hold fewer codes than the text has units.
        if (ordering < 0) {
            if (unit >= glyphs.size())
                continue;
            value = static_cast<unsigned>(glyphs[unit].glyph);
        }
        // %04x pads to four digits but writes more for a larger glyph value.
        std::snprintf(code, sizeof(code), "%04x ", value);
        codes += code;
    }
    return "[<" + codes + ">]";
}

std::string BuildColorOperator(const std::vector<double>& components, const std::string& kind) {
    const size_t count = components.size();
    if (count != 1 && count != 3 && count != 4)
        return "";
    for (const double component : components) {
        const auto value = static_cast<float>(component);
        // The negated test also rejects NaN, since every comparison with NaN is false.
        if (!(value >= 0 && value <= 1))
            return "";
    }
    const bool stroke = kind == "c";
    // For example, three components with kind "f" end in "rg ".
    const std::string operands = FormatNumberList(components, "%g") + " ";
    if (count == 1)
        return operands + (stroke ? "G " : "g ");
    if (count == 3)
        return operands + (stroke ? "RG " : "rg ");
    return operands + (stroke ? "K " : "k ");
}

int PdfPageTools::InsertText(float x, float y, const std::string& text, float fontSize,
                             float lineHeight, const std::string& fontName,
                             const std::wstring& fontFile, const std::vector<double>& color,
                             const std::vector<double>& fill, int renderMode, float borderWidth,
                             int rotate, float strokeOpacity, float fillOpacity, int oc) {
    pdf_document* document = Document();
    ContentShape shape(this, parent);
    const int written =
        shape.InsertText(x, y, text, fontSize, lineHeight, fontName, fontFile, color, fill,
                         renderMode, borderWidth, rotate, strokeOpacity, fillOpacity, oc);
    // Text moves into totalContent only when at least one line was written.
    if (written > 0)
        shape.totalContent += shape.textContent;
    if (!shape.totalContent.empty()) {
        const mu::Buffer blank =
            mu::Own(fz_new_buffer_from_copied_data, reinterpret_cast<const unsigned char*>(" "),
                    static_cast<size_t>(1));
        // The stream is added holding a single blank. pdf_update_stream then replaces its data
        // with the collected operators, and its last argument 0 marks that data as uncompressed.
        pdf_obj* stream = AddContentStream(document, Object(), blank, false);
        const mu::Buffer content = mu::Own(
            fz_new_buffer_from_copied_data,
            reinterpret_cast<const unsigned char*>(shape.totalContent.data()),
            shape.totalContent.size());
        mu::Call(pdf_update_stream, document, stream, content.get(), 0);
    }
    shape.textContent.clear();
    shape.totalContent.clear();
    return written;
}
