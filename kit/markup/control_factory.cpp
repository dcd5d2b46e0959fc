/*
 * Maps kit class names to functions that construct the matching control for a window.
 * CreateKitControl looks a name up, and KitControlNames lists the table. Some names share a class:
 * ScrollBox and VScrollBox, ListBox and VListBox. Others differ only by the layout or mode passed
 * to the constructor, as VTileBox, a plain Box given a tile layout, does.
 */
#include "kit/markup/control_factory.h"

#include <unordered_map>

#include "kit/control/button.h"
#include "kit/control/combo.h"
#include "kit/control/hbox.h"
#include "kit/control/label.h"
#include "kit/control/link.h"
#include "kit/control/list_box.h"
#include "kit/control/progress.h"
#include "kit/control/rich_edit.h"
#include "kit/control/scroll_box.h"
#include "kit/control/vbox.h"
#include "kit/control/virtual_list_box.h"
#include "kit/control/vtile_scroll_box.h"
#include "kit/layout/linear_layout.h"
#include "kit/layout/vtile_layout.h"

namespace ui {

namespace {

using Maker = Control* (*)(Window*);

const std::unordered_map<std::wstring, Maker>& Makers() {
    // A function-local static, built once on first use and shared by both functions; keys must
    // match exactly, case included.
    static const std::unordered_map<std::wstring, Maker> makers = {
        {L"Control", [](Window* w) -> Control* { return new Control(w); }},
        {L"Box", [](Window* w) -> Control* { return new Box(w); }},
        {L"HBox", [](Window* w) -> Control* { return new HBox(w); }},
        {L"VBox", [](Window* w) -> Control* { return new VBox(w); }},
        {L"VTileBox", [](Window* w) -> Control* { return new Box(w, std::make_unique<VTileLayout>()); }},
        {L"ScrollBox", [](Window* w) -> Control* { return new ScrollBox(w); }},
        {L"VScrollBox", [](Window* w) -> Control* { return new ScrollBox(w); }},
        {L"HScrollBox", [](Window* w) -> Control* {
             // A ScrollBox given a row layout and set, through its own attributes, to show only
             // the horizontal scroll bar.
             auto* box = new ScrollBox(w, std::make_unique<HLayout>());
             box->SetAttribute(L"vscrollbar", L"false");
             box->SetAttribute(L"hscrollbar", L"true");
             return box;
         }},
        {L"VTileScrollBox", [](Window* w) -> Control* { return new VTileScrollBox(w); }},
        {L"Label", [](Window* w) -> Control* { return new Label(w); }},
        {L"LabelBox", [](Window* w) -> Control* { return new LabelBox(w); }},
        {L"Button", [](Window* w) -> Control* { return new Button(w); }},
        {L"ButtonBox", [](Window* w) -> Control* { return new ButtonBox(w); }},
        {L"Link", [](Window* w) -> Control* { return new Link(w); }},
        {L"RichEdit", [](Window* w) -> Control* { return new RichEdit(w); }},
        {L"Combo", [](Window* w) -> Control* { return new Combo(w); }},
        {L"Progress", [](Window* w) -> Control* { return new Progress(w); }},
        {L"ListBox", [](Window* w) -> Control* { return new ListBox(w); }},
        {L"VListBox", [](Window* w) -> Control* { return new ListBox(w); }},
        {L"ListBoxItem", [](Window* w) -> Control* { return new ListBoxItem(w); }},
        {L"VirtualListBox", [](Window* w) -> Control* { return new VirtualListBox(w, VirtualListBox::Mode::List); }},
        {L"VirtualVTileListBox", [](Window* w) -> Control* { return new VirtualListBox(w, VirtualListBox::Mode::Tile); }},
    };
    return makers;
}

}  // namespace

Control* CreateKitControl(const std::wstring& className, Window* window) {
    auto it = Makers().find(className);
    // An unknown name gives null; nothing here keeps the control it makes.
    return it == Makers().end() ? nullptr : it->second(window);
}

std::vector<std::wstring> KitControlNames() {
    std::vector<std::wstring> names;
    // The order follows the unordered map and is unspecified.
    for (const auto& entry : Makers()) names.push_back(entry.first);
    return names;
}

}  // namespace ui
