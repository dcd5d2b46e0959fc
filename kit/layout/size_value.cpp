#include "kit/layout/size_value.h"

#include "kit/base/string_util.h"

namespace ui {

// The input is trimmed and ASCII-lowercased first, so " Stretch " matches. A trailing % parses the
// rest as a double: "12.5%" gives Percent(12.5). Negative numbers fail, and `value` is written
// only on success.
bool SizeValue::Parse(std::wstring_view text, SizeValue& value) {
    const std::wstring t = StringUtil::ToLowerAscii(StringUtil::Trim(text));
    if (t == L"auto") {
        value = Auto();
        return true;
    }
    if (t == L"stretch") {
        value = Stretch();
        return true;
    }
    if (!t.empty() && t.back() == L'%') {
        double p = 0;
        if (!StringUtil::ParseDouble(std::wstring_view(t).substr(0, t.size() - 1), p) || p < 0) return false;
        value = Percent(p);
        return true;
    }
    int px = 0;
    if (!StringUtil::ParseInt(t, px) || px < 0) return false;
    value = Fixed(px);
    return true;
}

}  // namespace ui
