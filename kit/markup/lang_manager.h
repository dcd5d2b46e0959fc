#pragma once
// The language file ("zh_CN.txt"): one "key=value" a line, UTF-8 (a byte-order mark is allowed).
// Blanks around key and value are dropped; lines starting with ';', '#' or "//" and lines without
// '=' are skipped; in values "\n", "\t" and "\\" stand for a line feed, a tab and a backslash.
// Layouts refer to the texts by key ("text_id", "tooltip_text_id", "prompt_text_id").
// UI thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ui {

class LangManager {
public:
    // Replaces the texts by those of the file; returns how many were read.
    size_t Load(const std::vector<uint8_t>& data);
    void Clear() { m_texts.clear(); }
    void AddString(const std::wstring& key, const std::wstring& text) { m_texts[key] = text; }
    bool Has(const std::wstring& key) const { return m_texts.count(key) != 0; }
    // The text of `key`; empty when the file has none.
    std::wstring GetString(const std::wstring& key) const;

private:
    std::map<std::wstring, std::wstring> m_texts;
};

}  // namespace ui
