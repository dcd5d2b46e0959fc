#pragma once
// The text of a page number in each of the page-number styles, and where it stands on a page.

#include <string>

// The styles in the order the page-number window lists them; the position is the value.
using PageNumberFormat = int;
// The places in the order the page-number window lists them: top centre, top left, top right,
// bottom centre, bottom left, bottom right.
using PageNumberPosition = int;

// The page number `page` of `pageCount` as text (UTF-8, the encoding the text layer measures):
// 0 "3", 1 "3/10", 2 "第3/10页", 3 "第3页，共10页", 4 "-3-", 5 "第三页", 6 "第三页，共十页",
// 7 "III", 8 "iii", 9 "C", 10 "c"; any other format (or none) gives the plain decimal number.
// Never throws.
std::string FormatPageNumber(int page, int pageCount, const PageNumberFormat* format);

struct PageNumberPoint {
    int x = 0;  // left end of the text, from the page's left edge
    int y = 0;  // baseline, from the page's top edge
};

// Where a number of width `textWidth` (points, size 11) stands on a page of `width` x `height`
// points with margins `marginX` and `marginY`, cut to whole points towards zero (a place
// beyond int at the nearest end of int, one that is no number at 0). An unknown position
// gives 0,0. Never throws.
PageNumberPoint PlacePageNumber(const PageNumberPosition* position, double width, double height,
                                double textWidth, int marginX, int marginY);
