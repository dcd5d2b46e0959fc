/*
 * Reads a language file into a map from key to text and answers lookups, unescaping values as it
 * reads them.
 */
#include "kit/markup/lang_manager.h"

#include <string_view>

#include "kit/base/string_util.h"

namespace ui {

namespace {

std::wstring Unescape(const std::wstring& value) {
    std::wstring out;
    for (size_t i = 0; i < value.size(); ++i) {
        // Only these three escapes are translated; any other backslash and the character after it
        // are kept as written, as is a trailing backslash.
        if (value[i] == L'\\' && i + 1 < value.size()) {
            const wchar_t next = value[i + 1];
            if (next == L'n') { out.push_back(L'\n'); ++i; continue; }
            if (next == L't') { out.push_back(L'\t'); ++i; continue; }
            if (next == L'\\') { out.push_back(L'\\'); ++i; continue; }
        }
        out.push_back(value[i]);
    }
    return out;
}

}  // namespace

// Builds into a local map, then replaces m_texts whole, so an empty file clears every text. The
// key ends at the first '=', so values may contain '='; a repeated key keeps its last value.
size_t LangManager::Load(const std::vector<uint8_t>& data) {
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::map<std::wstring, std::wstring> texts;
    size_t start = 0;
    // `<=` lets a final line without a line feed be read; `start` passing the end stops the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string line = StringUtil::Trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#' || line.rfind("//", 0) == 0) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::wstring key = StringUtil::FromUtf8(StringUtil::Trim(std::string_view(line).substr(0, eq)));
        if (key.empty()) continue;
        texts[key] = Unescape(StringUtil::FromUtf8(StringUtil::Trim(std::string_view(line).substr(eq + 1))));
        if (end == text.size()) break;
    }
    m_texts = std::move(texts);
    return m_texts.size();
}

std::wstring LangManager::GetString(const std::wstring& key) const {
    auto it = m_texts.find(key);
    // A missing key and an empty value both give an empty string; Has tells them apart.
    return it == m_texts.end() ? std::wstring() : it->second;
}

}  // namespace ui
