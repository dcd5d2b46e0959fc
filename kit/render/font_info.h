#pragma once
// A font as the global definitions name it.

#include <string>

namespace ui {

struct FontInfo {
    std::wstring id;    // the name layouts use ("font" attribute)
    std::wstring name;  // family, e.g. "Noto Sans CJK SC"
    int size = 14;      // pixels
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
};

}  // namespace ui
