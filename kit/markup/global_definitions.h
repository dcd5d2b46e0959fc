#pragma once
// Shared definitions that layouts refer to by name: fonts, colours, classes (named attribute
// lists) and picture defaults. The kit keeps one set for the program ("global.xml") and each
// window one for the definitions in its own layout, which come first. UI thread only.

#include <map>
#include <string>
#include <vector>

#include "kit/base/color.h"
#include "kit/render/font_info.h"

namespace pugi {
class xml_node;
}

namespace ui {

class GlobalDefinitions {
public:
    void Clear();

    // The first font added, or one marked default, answers unknown ids.
    void AddFont(const FontInfo& font, bool isDefault);
    // Null when the id is not defined here.
    const FontInfo* FindFont(const std::wstring& id) const;
    const FontInfo* GetDefaultFont() const;
    // Font files (in the resources' font folder) the host loads at start.
    void AddFontFile(const std::wstring& file) { m_fontFiles.push_back(file); }
    const std::vector<std::wstring>& GetFontFiles() const { return m_fontFiles; }

    void AddColor(const std::wstring& name, UiColor color) { m_colors[name] = color; }
    bool FindColor(const std::wstring& name, UiColor& color) const;

    // `attributes` in the form name="value" name2="value2".
    void AddClass(const std::wstring& name, const std::wstring& attributes) { m_classes[name] = attributes; }
    bool FindClass(const std::wstring& name, std::wstring& attributes) const;

    // Milliseconds per turn of a picture that spins wherever it is shown (the loading picture);
    // keyed by the picture's path inside the theme.
    void SetImageRotation(const std::string& themePath, int periodMs) { m_imageRotation[themePath] = periodMs; }
    int GetImageRotation(const std::string& themePath) const;

    // Reads the children of a <Global> or <Window> element given as XML text: <Font id name
    // size bold italic underline strikeout default/>, <FontResource file/>, <TextColor name
    // value/> (also <Color>), <Class name value/>, <Image file rotate/>. Other elements are
    // skipped. False when the text is not well-formed XML.
    bool LoadXml(const std::string& xmlText);
    // The same for the children of an element already parsed; returns how many were taken.
    int LoadNode(const pugi::xml_node& parent);

private:
    std::map<std::wstring, FontInfo> m_fonts;
    std::wstring m_defaultFont;
    std::vector<std::wstring> m_fontFiles;
    std::map<std::wstring, UiColor> m_colors;
    std::map<std::wstring, std::wstring> m_classes;
    std::map<std::string, int> m_imageRotation;
};

}  // namespace ui
