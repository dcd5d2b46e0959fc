#pragma once
// Text helpers of the kit. The kit keeps interface texts as wide strings (code points) and
// file and archive paths as UTF-8. Pure functions: any thread, never throw.

#include <string>
#include <string_view>
#include <vector>

#include "kit/base/geometry.h"

namespace ui::StringUtil {

// UTF-8 <-> wide. Invalid sequences become U+FFFD.
std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);

// Without leading and trailing blanks (space, tab, CR, LF).
std::wstring Trim(std::wstring_view text);
std::string Trim(std::string_view text);

// Pieces between separator characters; empty pieces are kept.
std::vector<std::wstring> Split(std::wstring_view text, wchar_t separator);

// ASCII lower case; other characters unchanged.
std::wstring ToLowerAscii(std::wstring_view text);

// Whole decimal integer with optional sign and surrounding blanks; false for anything else.
bool ParseInt(std::wstring_view text, int& value);
// Decimal number with optional fraction ("12", "-3.5"); false for anything else.
bool ParseDouble(std::wstring_view text, double& value);
// "true"/"false" (also "1"/"0"), any letter case; false for anything else.
bool ParseBool(std::wstring_view text, bool& value);
// Comma-separated integers "l,t,r,b" (exactly `count` of them).
bool ParseIntList(std::wstring_view text, std::vector<int>& values, size_t count);
// "l,t,r,b" into a margin; a single number sets all four sides.
bool ParseMargin(std::wstring_view text, UiMargin& margin);
// "cx,cy" into a size.
bool ParseSize(std::wstring_view text, UiSize& size);
// "l,t,r,b" into a rectangle.
bool ParseRect(std::wstring_view text, UiRect& rect);

}  // namespace ui::StringUtil
