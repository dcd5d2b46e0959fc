/*
 * Holds name-keyed definitions in sorted maps and fills them through the Add and Set calls or from
 * XML read with pugixml. LoadXml parses text and hands the root element to LoadNode. LoadNode
 * dispatches on each child's tag, converts its UTF-8 attributes to wide strings and calls the
 * matching adder. Clear empties every table, the default font id included.
 */
#include "kit/markup/global_definitions.h"

#include <pugixml.hpp>

#include <cstring>

#include "kit/base/string_util.h"
#include "kit/resource/resource_path.h"

namespace ui {

namespace {

std::wstring Attr(const pugi::xml_node& node, const char* name) {
    // pugixml gives an empty value for a missing attribute, so this returns an empty string then.
    return StringUtil::FromUtf8(node.attribute(name).value());
}

bool BoolAttr(const pugi::xml_node& node, const char* name) {
    bool value = false;
    // False when the attribute is missing or does not parse, as well as when it parses to false.
    return StringUtil::ParseBool(Attr(node, name), value) && value;
}

}  // namespace

void GlobalDefinitions::Clear() {
    m_fonts.clear();
    m_defaultFont.clear();
    m_fontFiles.clear();
    m_colors.clear();
    m_classes.clear();
    m_imageRotation.clear();
}

void GlobalDefinitions::AddFont(const FontInfo& font, bool isDefault) {
    m_fonts[font.id] = font;
    // A later font with the same id replaces the earlier. The default moves only when flagged, or
    // to the first font added.
    if (isDefault || m_defaultFont.empty()) m_defaultFont = font.id;
}

const FontInfo* GlobalDefinitions::FindFont(const std::wstring& id) const {
    auto it = m_fonts.find(id);
    // The pointer is into the map and stays valid until Clear; a later AddFont with the same id
    // changes what it points to.
    return it == m_fonts.end() ? nullptr : &it->second;
}

const FontInfo* GlobalDefinitions::GetDefaultFont() const { return FindFont(m_defaultFont); }

bool GlobalDefinitions::FindColor(const std::wstring& name, UiColor& color) const {
    auto it = m_colors.find(name);
    if (it == m_colors.end()) return false;
    color = it->second;
    return true;
}

bool GlobalDefinitions::FindClass(const std::wstring& name, std::wstring& attributes) const {
    auto it = m_classes.find(name);
    if (it == m_classes.end()) return false;
    attributes = it->second;
    return true;
}

int GlobalDefinitions::GetImageRotation(const std::string& themePath) const {
    auto it = m_imageRotation.find(themePath);
    return it == m_imageRotation.end() ? 0 : it->second;
}

bool GlobalDefinitions::LoadXml(const std::string& xmlText) {
    pugi::xml_document doc;
    if (!doc.load_buffer(xmlText.data(), xmlText.size())) return false;
    // The count from LoadNode is dropped; true means only that the XML parsed.
    LoadNode(doc.document_element());
    return true;
}

int GlobalDefinitions::LoadNode(const pugi::xml_node& parent) {
    int taken = 0;
    for (const pugi::xml_node& node : parent.children()) {
        if (node.type() != pugi::node_element) continue;
        const char* tag = node.name();
        if (std::strcmp(tag, "Font") == 0) {
            FontInfo font;
            font.id = Attr(node, "id");
            font.name = Attr(node, "name");
            int size = 0;
            // A missing, unparsable or non-positive size leaves the size FontInfo starts with.
            if (StringUtil::ParseInt(Attr(node, "size"), size) && size > 0) font.size = size;
            font.bold = BoolAttr(node, "bold");
            font.italic = BoolAttr(node, "italic");
            font.underline = BoolAttr(node, "underline");
            font.strikeout = BoolAttr(node, "strikeout");
            // A font without an id is skipped and not counted.
            if (font.id.empty()) continue;
            AddFont(font, BoolAttr(node, "default"));
        } else if (std::strcmp(tag, "FontResource") == 0) {
            AddFontFile(Attr(node, "file"));
        } else if (std::strcmp(tag, "TextColor") == 0 || std::strcmp(tag, "Color") == 0) {
            UiColor color;
            if (!ParseBasicColor(Attr(node, "value"), color)) continue;
            AddColor(Attr(node, "name"), color);
        } else if (std::strcmp(tag, "Class") == 0) {
            AddClass(Attr(node, "name"), Attr(node, "value"));
        } else if (std::strcmp(tag, "Image") == 0) {
            int period = 0;
            std::string path;
            if (!StringUtil::ParseInt(Attr(node, "rotate"), period) || period <= 0) continue;
            // The key is the path normalised from the raw UTF-8 attribute; a bad path, like a
            // non-positive period, drops the element.
            if (!ResourcePath::Normalize(node.attribute("file").value(), path)) continue;
            SetImageRotation(path, period);
        } else {
            continue;
        }
        ++taken;
    }
    return taken;
}

}  // namespace ui
