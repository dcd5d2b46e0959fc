/*
 * Builds the text of a page number in one of the numbered styles, and finds the point where that
 * text stands on a page. FormatPageNumber composes the text as wide characters and converts it
 * once at the end. PlacePageNumber picks one of six corner or centre points from the page size,
 * text width, margins and an 11-point line height, then cuts it to whole points with CutToPoint.
 */
#include "pdf/ops/page_number_text.h"

#include <cmath>
#include <cwctype>
#include <limits>

#include "app/text_util.h"

namespace {

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

// A number as it is read on a page: 10 to 19 as "十", "十一" ..., not "一十", "一十一" ...
std::wstring ReadNumeral(int n) {
    const std::wstring numeral = ToChineseNumber(n);
    // Only a numeral that begins with 一十 loses its first character; any other numeral is returned
    // unchanged.
    return numeral.starts_with(L"一十") ? numeral.substr(1) : numeral;
}

// Cut towards zero to whole points; what lies beyond int becomes its nearest end and what is
// no number 0, since converting those would be undefined.
int CutToPoint(double value) {
    if (std::isnan(value))
        return 0;
    // Both int limits are exact in a double, so these bounds hold as written. Infinities clamp as
    // well: 3e9 gives INT_MAX.
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// The line height of 11-point text.
constexpr double kLineHeight = 11 * 1.2;

}  // namespace

std::string FormatPageNumber(int page, int pageCount, const PageNumberFormat* format) {
    const std::wstring n = IntToWString(page);
    const std::wstring t = IntToWString(pageCount);
    std::wstring text;
    // A null format becomes -1, which falls to the default plain decimal text.
    switch (format != nullptr ? *format : -1) {
        case 1: text = n + L"/" + t; break;
        case 2: text = L"第" + n + L"/" + t + L"页"; break;
        case 3: text = L"第" + n + L"页，共" + t + L"页"; break;
        case 4: text = L"-" + n + L"-"; break;
        case 5: text = L"第" + ReadNumeral(page) + L"页"; break;
        case 6: text = L"第" + ReadNumeral(page) + L"页，共" + ReadNumeral(pageCount) + L"页"; break;
        case 7: text = ToRoman(page); break;
        case 8: text = Lower(ToRoman(page)); break;
        case 9: text = ToLetters(page); break;
        case 10: text = Lower(ToLetters(page)); break;
        default: text = n; break;
    }
    return WideToAnsi(text);
}

PageNumberPoint PlacePageNumber(const PageNumberPosition* position, double width, double height,
                                double textWidth, int marginX, int marginY) {
    // For a 595-point width and a text width of 20, this is 287.5, which CutToPoint makes 287.
    const double centreX = (width - textWidth) * 0.5;
    const double leftX = marginX;
    const double rightX = width - textWidth - marginX;
    const double topY = marginY;
    // The line height is taken off the bottom so that the text sits above the margin: 842 - 13.2 -
    // 30 gives 798.8, then 798.
    const double bottomY = height - kLineHeight - marginY;
    double x = 0;
    double y = 0;
    // A null position becomes -1, which the default case leaves at 0,0.
    switch (position != nullptr ? *position : -1) {
        case 0: x = centreX; y = topY; break;
        case 1: x = leftX; y = topY; break;
        case 2: x = rightX; y = topY; break;
        case 3: x = centreX; y = bottomY; break;
        case 4: x = leftX; y = bottomY; break;
        case 5: x = rightX; y = bottomY; break;
        default: break;
    }
    return {CutToPoint(x), CutToPoint(y)};
}
