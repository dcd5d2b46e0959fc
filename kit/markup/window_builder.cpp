/*
 * Turns XML layout bytes into a tree of controls. BuildWindow and FillBox parse the text, pass any
 * <Window> attributes and definitions to the window, and take the first control element as the
 * root. BuildChildren then walks the elements depth first: it asks CreateControl for each one (the
 * callback before the kit's classes), applies attributes in document order, and recurses into
 * boxes before adding each control to its parent. A problem inside the tree is reported on stderr
 * and skips only that element, while a missing or non-box root makes the whole build fail.
 */
#include "kit/markup/window_builder.h"

#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <memory>

#include "kit/base/string_util.h"
#include "kit/control/box.h"
#include "kit/markup/control_factory.h"
#include "kit/window/window.h"

namespace ui {

namespace {

// Tags matched here are never built as controls: both BuildChildren and FirstControlNode pass over
// them.
bool IsDefinition(const char* tag) {
    return std::strcmp(tag, "Class") == 0 || std::strcmp(tag, "Font") == 0 || std::strcmp(tag, "TextColor") == 0 ||
           std::strcmp(tag, "Color") == 0 || std::strcmp(tag, "FontResource") == 0 || std::strcmp(tag, "Image") == 0;
}

// The first element below `parent` that is not a definition: the layout's root box.
pugi::xml_node FirstControlNode(const pugi::xml_node& parent) {
    for (const pugi::xml_node& node : parent.children()) {
        if (node.type() == pugi::node_element && !IsDefinition(node.name())) return node;
    }
    // An empty node, which tests false, when `parent` holds only definitions, text or nothing.
    return {};
}

bool Parse(pugi::xml_document& doc, const std::vector<uint8_t>& xml) {
    const pugi::xml_parse_result result = doc.load_buffer(xml.data(), xml.size());
    // The offset is the byte position in `xml` where pugixml stopped.
    if (!result) std::fprintf(stderr, "ui: layout is not well-formed XML (%s at %td)\n", result.description(), result.offset);
    return static_cast<bool>(result);
}

}  // namespace

Control* WindowBuilder::CreateControl(const std::wstring& className, Window* window, const CreateControlCallback& callback) {
    if (callback) {
        // A null from the callback falls through to the kit, so a callback only needs to know its
        // own classes.
        if (Control* custom = callback(className)) return custom;
    }
    return CreateKitControl(className, window);
}

void WindowBuilder::ApplyAttributes(const pugi::xml_node& node, Control* control) {
    for (const pugi::xml_attribute& attribute : node.attributes()) {
        const std::wstring name = StringUtil::FromUtf8(attribute.name());
        const std::wstring value = StringUtil::FromUtf8(attribute.value());
        // A refused attribute is only logged; the remaining attributes of the element still apply,
        // in order.
        if (!control->SetAttribute(name, value)) {
            std::fprintf(stderr, "ui: %s: attribute %s=\"%s\" not taken\n", node.name(), attribute.name(), attribute.value());
        }
    }
}

void WindowBuilder::BuildChildren(const pugi::xml_node& node, Box* parent, Window* window, const CreateControlCallback& callback) {
    for (const pugi::xml_node& child : node.children()) {
        // Text, comments and definition elements produce no control.
        if (child.type() != pugi::node_element || IsDefinition(child.name())) continue;
        const std::wstring className = StringUtil::FromUtf8(child.name());
        // Owned here until AddItem accepts it, so every early exit deletes the control together
        // with anything already built under it.
        std::unique_ptr<Control> control(CreateControl(className, window, callback));
        if (!control) {
            std::fprintf(stderr, "ui: unknown control class %s skipped\n", child.name());
            continue;
        }
        ApplyAttributes(child, control.get());
        // The subtree is complete before it joins its parent, so each control is initialised
        // after its children exist.
        if (Box* box = dynamic_cast<Box*>(control.get())) {
            BuildChildren(child, box, window, callback);
        } else if (FirstControlNode(child)) {
            std::fprintf(stderr, "ui: %s cannot hold controls; its children are skipped\n", child.name());
        }
        // When the parent refuses the control, the unique_ptr deletes it together with its
        // subtree.
        if (parent->AddItem(control.get())) control.release();
    }
}

Box* WindowBuilder::BuildWindow(const std::vector<uint8_t>& xml, Window* window, const CreateControlCallback& callback) {
    pugi::xml_document doc;
    if (!Parse(doc, xml)) return nullptr;
    pugi::xml_node top = doc.document_element();
    pugi::xml_node rootNode = top;
    // With a <Window> top element, its attributes and definitions apply to `window` only when one
    // is given, and the root is its first control element. Any other top element is itself the
    // root.
    if (std::strcmp(top.name(), "Window") == 0) {
        if (window) {
            for (const pugi::xml_attribute& attribute : top.attributes()) {
                if (!window->SetAttribute(StringUtil::FromUtf8(attribute.name()), StringUtil::FromUtf8(attribute.value()))) {
                    std::fprintf(stderr, "ui: Window: attribute %s=\"%s\" not taken\n", attribute.name(), attribute.value());
                }
            }
            // Runs before any control of the tree is created.
            window->GetDefinitions().LoadNode(top);
        }
        rootNode = FirstControlNode(top);
    }
    if (!rootNode) return nullptr;
    std::unique_ptr<Control> root(CreateControl(StringUtil::FromUtf8(rootNode.name()), window, callback));
    Box* box = dynamic_cast<Box*>(root.get());
    // A root that is not a Box, or a name nobody knows, yields null, and `root` deletes whatever
    // was made.
    if (!box) return nullptr;
    ApplyAttributes(rootNode, box);
    BuildChildren(rootNode, box, window, callback);
    // Ownership passes to the caller only after the whole tree is built.
    root.release();
    return box;
}

bool WindowBuilder::FillBox(Box* box, const std::vector<uint8_t>& xml, const CreateControlCallback& callback) {
    if (!box) return false;
    pugi::xml_document doc;
    if (!Parse(doc, xml)) return false;
    pugi::xml_node rootNode = doc.document_element();
    if (std::strcmp(rootNode.name(), "Window") == 0) {
        // Definitions go to the box's window when it has one. Unlike BuildWindow, the <Window>
        // attributes themselves are not applied here.
        if (box->GetWindow()) box->GetWindow()->GetDefinitions().LoadNode(rootNode);
        rootNode = FirstControlNode(rootNode);
    }
    // The root element's own name creates nothing: its attributes and children go onto the
    // existing `box`, whatever class it names.
    if (!rootNode) return false;
    ApplyAttributes(rootNode, box);
    BuildChildren(rootNode, box, box->GetWindow(), callback);
    return true;
}

}  // namespace ui
