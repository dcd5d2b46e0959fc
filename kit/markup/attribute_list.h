#pragma once
// A list of attributes in one text, as classes hold them: name="value" name2='value2'.

#include <string>
#include <utility>
#include <vector>

namespace ui {

using AttributeList = std::vector<std::pair<std::wstring, std::wstring>>;

// False when the text is malformed (a name without '=' and a quoted value, an unclosed quote).
bool ParseAttributeList(const std::wstring& text, AttributeList& attributes);

}  // namespace ui
