/*
 * Implements the base control's behaviour. Setters store a size rule or a look, then ask the
 * window for a new layout (Relayout) or a repaint of the current rectangle (Invalidate); both do
 * nothing until the control is attached to a window's tree. Class names and colour names are
 * resolved against the window's definitions before the global ones. Events go through SendEvent,
 * which brackets the callbacks in the window's dispatch and stops when a callback returns false or
 * destroys the control. Painting picks the colour or image for the current state, falling back to
 * the normal one.
 */
#include "kit/control/control.h"

#include "kit/base/string_util.h"
#include "kit/control/box.h"
#include "kit/image/image.h"
#include "kit/markup/attribute_list.h"
#include "kit/window/global_manager.h"
#include "kit/window/window.h"

namespace ui {

Control::Control(Window* window) : m_window(window) {}

// Only an attached control reports its end, so the window can forget it.
Control::~Control() {
    if (m_attached && m_window) m_window->OnControlDetached(this);
}

void Control::SetWindow(Window* window) { m_window = window; }

// Walks up from `control` through its parents; a control counts as its own ancestor, and null
// gives false.
bool Control::IsAncestorOf(const Control* control) const {
    for (const Control* c = control; c; c = c->GetParent()) {
        if (c == this) return true;
    }
    return false;
}

void Control::Init() { m_inited = true; }

// The flag is set before Init runs, so a nested InitTree does nothing. Init sets it too, so a
// hand-called Init is not repeated here.
void Control::InitTree() {
    if (m_inited) return;
    m_inited = true;
    Init();
}

void Control::ApplyClass(const std::wstring& classNames) {
    m_class = classNames;
    // Names are applied in order, so a later class overrides attributes of an earlier one. An
    // unknown name, or a list that fails to parse, is skipped, but m_class still keeps the whole
    // string.
    for (const std::wstring& name : StringUtil::Split(classNames, L' ')) {
        if (name.empty()) continue;
        std::wstring list;
        const bool found = (m_window && m_window->GetDefinitions().FindClass(name, list)) ||
                           GlobalManager::Instance().Definitions().FindClass(name, list);
        AttributeList attributes;
        if (!found || !ParseAttributeList(list, attributes)) continue;
        for (const auto& [attributeName, value] : attributes) SetAttribute(attributeName, value);
    }
}

// Window definitions first, then global ones, then a literal colour, so a window name shadows the
// same global name.
bool Control::ParseColor(const std::wstring& text, UiColor& color) const {
    const std::wstring name = StringUtil::Trim(text);
    if (m_window && m_window->GetDefinitions().FindColor(name, color)) return true;
    if (GlobalManager::Instance().Definitions().FindColor(name, color)) return true;
    return ParseBasicColor(name, color);
}

bool Control::IsReallyVisible() const {
    for (const Control* c = this; c; c = c->GetParent()) {
        if (!c->IsVisible()) return false;
    }
    return true;
}

void Control::SetVisible(bool visible) {
    if (m_visible == visible) return;
    // Hiding repaints the area the control covered and tells the window the control has gone from
    // view. Either way the layout is redone, and kEventVisibleChange carries 1 or 0 in wParam.
    if (!visible) {
        Invalidate();
        if (m_window) m_window->OnControlHidden(this);
    }
    m_visible = visible;
    if (visible) Invalidate();
    Relayout();
    SendEvent(kEventVisibleChange, visible ? 1 : 0);
}

void Control::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    // Disabling is reported to the window like hiding. Enabling always resets the state to Normal.
    if (!enabled && m_window) m_window->OnControlHidden(this);
    SetState(enabled ? ControlState::Normal : ControlState::Disabled);
}

void Control::SetFloat(bool isFloat) {
    if (m_float == isFloat) return;
    m_float = isFloat;
    Relayout();
}

void Control::SetFixedWidth(SizeValue width) {
    if (m_widthSpec == width) return;
    m_widthSpec = width;
    Relayout();
}

void Control::SetFixedHeight(SizeValue height) {
    if (m_heightSpec == height) return;
    m_heightSpec = height;
    Relayout();
}

void Control::SetMinSize(UiSize size) {
    // Negative minimums are clamped to 0: {-5, 20} becomes {0, 20}.
    m_minSize = {std::max(0, size.cx), std::max(0, size.cy)};
    Relayout();
}

void Control::SetMaxSize(UiSize size) {
    // A negative maximum means no limit: {-1, 300} becomes {INT_MAX, 300}.
    m_maxSize = {size.cx < 0 ? INT_MAX : size.cx, size.cy < 0 ? INT_MAX : size.cy};
    Relayout();
}

void Control::SetMargin(const UiMargin& margin) {
    if (m_margin == margin) return;
    m_margin = margin;
    Relayout();
}

void Control::SetPadding(const UiMargin& padding) {
    if (m_padding == padding) return;
    m_padding = padding;
    Relayout();
    // Padding moves the picture and text inside, so a repaint is needed as well as a layout.
    Invalidate();
}

void Control::SetHorAlign(HorAlign align) {
    m_horAlign = align;
    Relayout();
}

void Control::SetVerAlign(VerAlign align) {
    m_verAlign = align;
    Relayout();
}

void Control::SetPos(const UiRect& rect) {
    if (rect == m_rect) return;
    // Invalidating before and after the change repaints both the old and the new area.
    Invalidate();
    m_rect = rect;
    Invalidate();
    SendEvent(kEventPosChanged);
}

void Control::MoveTo(const UiRect& rect) {
    // A float control stores the rectangle relative to its parent: with the parent at (100, 50), a
    // rect starting at (130, 70) is stored starting at (30, 20). Without a parent it is kept as
    // given.
    if (m_float) {
        const UiRect parentRect = m_parent ? m_parent->GetRect() : UiRect{};
        m_floatPos = rect.Offset(-parentRect.left, -parentRect.top);
    }
    SetPos(rect);
}

UiSize Control::EstimateSize(UiSize available) {
    (void)available;
    // The room offered is ignored. A 16x16 picture with padding 4 on each side gives 24x24; with
    // no picture only the padding counts.
    const UiSize picture = GetBkImageSize();
    return {picture.cx + m_padding.Horizontal(), picture.cy + m_padding.Vertical()};
}

void Control::Relayout() {
    if (m_window && m_attached) m_window->NeedLayout();
}

// An empty rectangle (not yet laid out) has nothing to repaint.
void Control::Invalidate() {
    if (m_window && m_attached && !m_rect.IsEmpty()) m_window->Invalidate(m_rect);
}

void Control::SetState(ControlState state) {
    if (m_state == state) return;
    const ControlState old = m_state;
    m_state = state;
    Invalidate();
    // wParam is the new state and lParam the old one, as their enum numbers (Normal 0 to Disabled
    // 3).
    SendEvent(kEventStateChange, static_cast<size_t>(state), static_cast<intptr_t>(old));
}

bool Control::SetBkColor(const std::wstring& color) {
    UiColor parsed;
    if (!ParseColor(color, parsed)) return false;
    // Only the normal slot is set; other states fall back to it when their own slot is empty.
    m_bkColors[0] = parsed;
    Invalidate();
    return true;
}

bool Control::SetImageSlot(std::unique_ptr<Image>& slot, const std::wstring& imageString) {
    // A blank string empties the slot and counts as success. A string that fails to parse leaves
    // the old image in place.
    if (StringUtil::Trim(imageString).empty()) {
        slot.reset();
        return true;
    }
    auto image = std::make_unique<Image>();
    if (!image->SetImageString(imageString)) return false;
    slot = std::move(image);
    return true;
}

bool Control::SetBkImage(const std::wstring& imageString) {
    // An unchanged string returns early, sparing a layout and a repaint.
    if (m_bkImage && m_bkImage->GetImageString() == imageString) return true;
    if (!SetImageSlot(m_bkImage, imageString)) return false;
    // An "auto" size follows the picture; a fixed one only needs a repaint.
    if (m_widthSpec.IsAuto() || m_heightSpec.IsAuto()) Relayout();
    Invalidate();
    return true;
}

std::wstring Control::GetBkImage() const { return m_bkImage ? m_bkImage->GetImageString() : std::wstring(); }

bool Control::SetStateImage(ControlState state, const std::wstring& imageString) {
    if (!SetImageSlot(m_stateImages.at(static_cast<size_t>(state)), imageString)) return false;
    Invalidate();
    return true;
}

UiSize Control::GetBkImageSize() const {
    // The file is resolved against the window's layout folder; failing to find or read it gives
    // 0x0.
    if (!m_bkImage || m_bkImage->IsEmpty()) return {};
    const ResolvedPath path = GlobalManager::Instance().Resources().ResolveImage(
        m_bkImage->GetAttribute().file, m_window ? m_window->GetLayoutFolder() : std::wstring());
    ImageInfo info;
    if (!GlobalManager::Instance().GetImageInfo(path, info)) return {};
    return {info.width, info.height};
}

UiRect Control::GetBkImageRect() const {
    const UiSize size = GetBkImageSize();
    // The image attribute places the picture within the control's rectangle less its padding.
    if (size.cx <= 0 || size.cy <= 0) return {};
    return m_bkImage->GetAttribute().CalcDestRect(m_rect.Deflate(m_padding), size);
}

UiColor Control::StateColor(const std::array<UiColor, 4>& colors) const {
    const UiColor c = colors.at(static_cast<size_t>(m_state));
    // An empty colour for the current state falls back to the normal one (slot 0).
    return c.IsEmpty() ? colors[0] : c;
}

Image* Control::StateImage(const std::array<std::unique_ptr<Image>, 4>& images) const {
    Image* image = images.at(static_cast<size_t>(m_state)).get();
    return image ? image : images[0].get();
}

UiColor Control::GetPaintBkColor() const { return StateColor(m_bkColors); }
Image* Control::GetPaintStateImage() const { return StateImage(m_stateImages); }
UiColor Control::GetPaintBorderColor() const { return StateColor(m_borderColors); }

bool Control::SendEvent(EventType type, size_t wParam, intptr_t lParam) {
    EventArgs args;
    args.type = type;
    args.wParam = wParam;
    args.lParam = lParam;
    return SendEvent(args);
}

bool Control::SendEvent(const EventArgs& args) {
    // The copy gets this control as sender, whatever the caller set.
    EventArgs event = args;
    event.sender = this;
    // Controls removed by a callback are destroyed only when the outermost event is done, and a
    // destroyed sender is noticed through its weak flag.
    Window* window = m_window;
    if (window) window->BeginDispatch();
    const std::weak_ptr<WeakFlag> alive = GetWeakFlag();
    bool goOn = true;
    for (const EventCallback& callback : m_events.Get(event.type)) {
        // The first callback that returns false, or that destroys the control, stops the rest.
        if (!callback(event) || alive.expired()) {
            goOn = false;
            break;
        }
    }
    // HandleEvent runs only when every callback returned true and the control still exists.
    if (goOn && !alive.expired()) HandleEvent(event);
    const bool result = goOn && !alive.expired();
    if (window) window->EndDispatch();
    return result;
}

void Control::HandleEvent(const EventArgs& args) { (void)args; }

void Control::Activate() {
    if (!IsEnabled()) return;
    SendEvent(kEventClick);
}

void Control::ActivateByPointer(unsigned modifiers) {
    // The modifiers hold only during Activate. They are not reset when Activate destroyed the
    // control, because its members must not be touched then.
    const std::weak_ptr<WeakFlag> alive = GetWeakFlag();
    m_activationModifiers = modifiers;
    Activate();
    if (!alive.expired()) m_activationModifiers = kModNone;
}

bool Control::TakesMouseAt(const UiPoint& pt) const {
    (void)pt;
    // Anything listening to clicks, presses, releases or state needs the press, even if the
    // control itself does nothing with it.
    return IsActivatable() || m_tabStop || m_events.Has(kEventClick) || m_events.Has(kEventMouseButtonDown) ||
           m_events.Has(kEventMouseButtonUp) || m_events.Has(kEventStateChange);
}

Control* Control::FindControlAt(const UiPoint& pt) {
    // Children are not searched here. A hidden control, a point outside, or a control with the
    // mouse disabled gives null.
    if (!m_visible || !m_rect.Contains(pt)) return nullptr;
    return m_mouseEnabled ? this : nullptr;
}

bool ParseCursorType(const std::wstring& text, CursorType& cursor) {
    static const std::pair<const wchar_t*, CursorType> kNames[] = {
        {L"arrow", CursorType::Arrow},       {L"hand", CursorType::Hand},
        {L"ibeam", CursorType::IBeam},       {L"size_we", CursorType::SizeWE},
        {L"size_ns", CursorType::SizeNS},    {L"size_all", CursorType::SizeAll},
        {L"size_nwse", CursorType::SizeNWSE}, {L"size_nesw", CursorType::SizeNESW},
        {L"wait", CursorType::Wait},         {L"no", CursorType::No},
    };
    // Matching ignores case and surrounding blanks: " Hand " gives CursorType::Hand. With no
    // match, `cursor` is left as it was.
    const std::wstring t = StringUtil::ToLowerAscii(StringUtil::Trim(text));
    for (const auto& [name, value] : kNames) {
        if (t == name) {
            cursor = value;
            return true;
        }
    }
    return false;
}

}  // namespace ui
