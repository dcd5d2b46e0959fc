// Input routing of a window: hover chain, press and capture, click on release, wheel, keys and
// focus.

#include <algorithm>
#include <cstdlib>

#include "kit/control/box.h"
#include "kit/control/rich_edit.h"
#include "kit/control/scroll_box.h"
#include "kit/window/window.h"

namespace ui {

namespace {

// Keeps the window's deferred deletions waiting until the entry point is done.
class DispatchScope {
public:
    // BeginDispatch runs in the constructor and EndDispatch in the destructor, so every return
    // path of an entry point ends the dispatch and, at depth 0, flushes the deferred deletions.
    explicit DispatchScope(Window& window) : m_window(window) { m_window.BeginDispatch(); }
    ~DispatchScope() { m_window.EndDispatch(); }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

private:
    Window& m_window;
};

void CollectTabStops(Control* control, std::vector<Control*>& stops) {
    // A hidden or disabled control excludes its whole subtree; the rest is collected in tree
    // order, which becomes the Tab order.
    if (!control->IsVisible() || !control->IsEnabled()) return;
    if (control->IsTabStop()) stops.push_back(control);
    if (Box* box = dynamic_cast<Box*>(control)) {
        for (size_t i = 0; i < box->GetItemCount(); ++i) CollectTabStops(box->GetItemAt(i), stops);
    }
}

}  // namespace

EventArgs Window::MakeArgs(EventType type, Control* sender, const UiPoint& pt, MouseButton button, unsigned modifiers) const {
    EventArgs args;
    args.type = type;
    args.sender = sender;
    args.mousePos = pt;
    args.button = button;
    args.modifiers = modifiers;
    return args;
}

Control* Window::PressTarget(Control* hit, const UiPoint& pt) const {
    // Walks from the hit control up to the root. When none takes the mouse at `pt`, the hit
    // control itself is the target, and null stays null.
    for (Control* c = hit; c; c = c->GetParent()) {
        if (c->TakesMouseAt(pt)) return c;
    }
    return hit;
}

void Window::UpdateHover(Control* target, const UiPoint& pt, unsigned modifiers) {
    std::vector<Control*> chain;
    // The chain runs from the target to the root; a null target gives an empty chain, which ends
    // hover everywhere.
    for (Control* c = target; c; c = c->GetParent()) chain.push_back(c);
    m_hover = target;
    // An unchanged chain sends no enter or leave events and leaves the cursor alone.
    if (chain == m_hotChain) return;
    const std::vector<Control*> old = m_hotChain;
    m_hotChain = chain;
    auto inChain = [](const std::vector<Control*>& list, Control* c) {
        return std::find(list.begin(), list.end(), c) != list.end();
    };
    // Leave events go out before enter events. Controls in both chains get neither, detached
    // controls are skipped, and the pressed control keeps its Pushed look.
    for (Control* c : old) {
        if (inChain(chain, c) || !c->IsAttached()) continue;
        if (c != m_pushed && c->GetState() == ControlState::Hot) c->SetState(ControlState::Normal);
        c->SendEvent(MakeArgs(kEventMouseLeave, c, pt, MouseButton::Left, modifiers));
    }
    for (Control* c : chain) {
        if (inChain(old, c) || !c->IsAttached()) continue;
        if (c->IsEnabled() && c != m_pushed && c->GetState() == ControlState::Normal) c->SetState(ControlState::Hot);
        c->SendEvent(MakeArgs(kEventMouseEnter, c, pt, MouseButton::Left, modifiers));
    }
    // A disabled or missing target shows the arrow.
    SetCursor(target && target->IsEnabled() ? target->GetCursorType() : CursorType::Arrow);
}

void Window::OnMouseMove(const UiPoint& pt, unsigned modifiers) {
    DispatchScope scope(*this);
    ArrangeIfNeeded();
    m_lastMouse = pt;
    Control* hit = FindControl(pt);
    UpdateHover(hit, pt, modifiers);
    // While a control is pressed it receives every move (the capture). Otherwise the move goes to
    // the nearest control up from the hit that has mouse-move callbacks, or else to the hit
    // control.
    Control* receiver = m_pushed;
    for (Control* c = hit; !receiver && c; c = c->GetParent()) {
        if (c->HasEventCallbacks(kEventMouseMove)) receiver = c;
    }
    if (!receiver) receiver = hit;
    if (receiver && receiver->IsEnabled()) {
        receiver->SendEvent(MakeArgs(kEventMouseMove, receiver, pt, MouseButton::Left, modifiers));
    }
}

void Window::OnMouseButtonDown(const UiPoint& pt, MouseButton button, unsigned modifiers) {
    DispatchScope scope(*this);
    ArrangeIfNeeded();
    m_lastMouse = pt;
    Control* hit = FindControl(pt);
    UpdateHover(hit, pt, modifiers);
    Control* target = PressTarget(hit, pt);
    // A press on nothing, or on a disabled target, changes no state.
    if (!target || !target->IsEnabled()) return;
    // Other buttons only send the event: there is no press state and no focus change.
    if (button != MouseButton::Left) {
        target->SendEvent(MakeArgs(kEventMouseButtonDown, target, pt, button, modifiers));
        return;
    }
    // m_pushed is set before the focus change, so kill-focus and set-focus handlers can cancel the
    // press, and the check below sees that.
    m_pushed = target;
    if (target->IsTabStop()) SetFocusControl(target);
    if (m_pushed != target) return;  // the focus change took it away
    target->SetState(ControlState::Pushed);
    if (m_pushed == target) target->SendEvent(MakeArgs(kEventMouseButtonDown, target, pt, button, modifiers));
}

void Window::OnMouseButtonUp(const UiPoint& pt, MouseButton button, unsigned modifiers) {
    DispatchScope scope(*this);
    ArrangeIfNeeded();
    m_lastMouse = pt;
    Control* hit = FindControl(pt);
    // A non-left release goes to the press target under the pointer, whatever was pressed.
    if (button != MouseButton::Left) {
        if (Control* target = PressTarget(hit, pt); target && target->IsEnabled()) {
            target->SendEvent(MakeArgs(kEventMouseButtonUp, target, pt, button, modifiers));
        }
        return;
    }
    Control* pushed = m_pushed;
    // Cleared before any handler runs, so handlers see no pressed control.
    m_pushed = nullptr;
    if (!pushed) {
        UpdateHover(hit, pt, modifiers);
        return;
    }
    const std::weak_ptr<WeakFlag> alive = pushed->GetWeakFlag();
    // Whether the release can count as a click is decided before the handler runs, from the
    // control's attachment, visibility and rectangle.
    const bool over = pushed->IsAttached() && pushed->IsReallyVisible() && pushed->GetRect().Contains(pt);
    const bool goOn = pushed->SendEvent(MakeArgs(kEventMouseButtonUp, pushed, pt, button, modifiers));
    // The handler may have destroyed the control; its weak flag has then expired, and nothing
    // below touches it.
    if (alive.expired()) return;
    if (pushed->IsEnabled() && pushed->GetState() == ControlState::Pushed) {
        pushed->SetState(over ? ControlState::Hot : ControlState::Normal);
    }
    if (alive.expired()) return;
    // A click needs all of these: the handler did not stop the event, the release was over the
    // control, and the control is still attached and enabled.
    if (goOn && over && pushed->IsAttached() && pushed->IsEnabled()) pushed->ActivateByPointer(modifiers);
    // Hover is recomputed because handlers may have changed the tree; this is skipped once the
    // window has closed.
    if (!IsClosed()) UpdateHover(FindControl(pt), pt, modifiers);
}

void Window::OnMouseLeave() {
    DispatchScope scope(*this);
    // Ends hover for the whole chain, using the last known pointer position in the leave events.
    UpdateHover(nullptr, m_lastMouse, kModNone);
}

void Window::OnCaptureLost() {
    DispatchScope scope(*this);
    Control* pushed = m_pushed;
    m_pushed = nullptr;
    if (!pushed || !pushed->IsEnabled()) return;
    const bool hot = std::find(m_hotChain.begin(), m_hotChain.end(), pushed) != m_hotChain.end();
    // The state returns to Hot only when the control is still in the hot chain; no click is sent.
    pushed->SetState(hot ? ControlState::Hot : ControlState::Normal);
}

bool Window::OnMouseWheel(const UiPoint& pt, int delta, unsigned modifiers) {
    DispatchScope scope(*this);
    ArrangeIfNeeded();
    Control* hit = FindControl(pt);
    if (!hit) return false;
    EventArgs args = MakeArgs(kEventMouseWheel, hit, pt, MouseButton::Left, modifiers);
    // The delta is carried in both wParam (as size_t) and lParam.
    args.wParam = static_cast<size_t>(delta);
    args.lParam = delta;
    // A handler returning false claims the wheel: no scroll box moves and false is returned.
    if (!hit->SendEvent(args)) return false;
    // The first control from the hit upwards that scrolls ends the search.
    for (Control* c = hit; c; c = c->GetParent()) {
        if (c->ScrollByWheel(delta)) return true;
    }
    return false;
}

bool Window::OnKeyDown(Key key, unsigned modifiers) {
    DispatchScope scope(*this);
    if (m_focus) {
        EventArgs args = MakeArgs(kEventKeyDown, m_focus, m_lastMouse, MouseButton::Left, modifiers);
        args.wParam = static_cast<size_t>(key);
        // The focused control sees the key first; false from its handlers means the key was used.
        if (!m_focus->SendEvent(args)) return true;
        // m_focus is checked again because the handlers may have cleared it.
        if (m_focus && m_focus->HandleKey(key, modifiers)) return true;
    }
    switch (key) {
        case Key::Tab:
            // Tab is always reported as used, even when there are no tab stops.
            FocusNext((modifiers & kModShift) != 0);
            return true;
        case Key::Up:
        case Key::Down:
        case Key::Left:
        case Key::Right:
            return FocusNeighbour(key);
        case Key::Space:
        case Key::Enter:
            if (m_focus && m_focus->IsActivatable() && m_focus->IsEnabled()) {
                m_focus->Activate();
                return true;
            }
            // Enter goes to the default button only when nothing has focus or a single-line edit
            // does. Any other focused control, a multi-line edit included, leaves Enter unused.
            if (key == Key::Enter) {
                const RichEdit* edit = dynamic_cast<const RichEdit*>(m_focus);
                if (m_focus && (!edit || edit->IsMultiLine())) return false;
                Control* button = FindDefaultButton();
                if (button && button->IsEnabled() && button->IsReallyVisible()) {
                    button->Activate();
                    return true;
                }
            }
            return false;
        case Key::Escape:
            return OnEscape();
        default:
            return false;
    }
}

Control* Window::FindDefaultButton() const {
    return m_defaultButton.empty() ? nullptr : FindControl(m_defaultButton);
}

void Window::SetFocusControl(Control* control) {
    // Setting the same control again sends no events.
    if (control == m_focus) return;
    Control* old = m_focus;
    // m_focus changes before kEventKillFocus is sent, so that handler sees the new focus. If the
    // handler moves the focus elsewhere, `control` gets no kEventSetFocus, and the host learns the
    // final focus.
    m_focus = control;
    if (old) old->SendEvent(kEventKillFocus);
    if (control && m_focus == control) control->SendEvent(kEventSetFocus);
    if (m_host) m_host->FocusChanged(m_focus);
}

void Window::FocusNext(bool backward) {
    if (!m_root) return;
    std::vector<Control*> stops;
    CollectTabStops(m_root.get(), stops);
    if (stops.empty()) return;
    auto it = std::find(stops.begin(), stops.end(), m_focus);
    size_t index = 0;
    if (it == stops.end()) {
        // With no focus, or a focus that is not among the stops, the search starts at the first
        // stop (the last when going backward).
        index = backward ? stops.size() - 1 : 0;
    } else {
        const size_t current = static_cast<size_t>(it - stops.begin());
        // Wraps both ways: with 3 stops and the focus at 0, backward gives (0 + 3 - 1) % 3 = 2.
        index = backward ? (current + stops.size() - 1) % stops.size() : (current + 1) % stops.size();
    }
    SetFocusControl(stops[index]);
    RevealFocus();
}

bool Window::FocusNeighbour(Key key) {
    if (!m_focus || dynamic_cast<RichEdit*>(m_focus) || !m_focus->GetParent()) return false;
    // Among the focusable controls beside the focus (a row of buttons, a grid of cards).
    std::vector<Control*> stops;
    Box* parent = m_focus->GetParent();
    for (size_t i = 0; i < parent->GetItemCount(); ++i) {
        Control* c = parent->GetItemAt(i);
        // Only visible, enabled tab stops among the siblings in the same parent are candidates.
        if (c->IsVisible() && c->IsEnabled() && c->IsTabStop()) stops.push_back(c);
    }
    const auto at = std::find(stops.begin(), stops.end(), m_focus);
    // The focus itself must be one of these candidates, or no neighbour is chosen.
    if (at == stops.end()) return false;
    Control* next = nullptr;
    if (key == Key::Left || key == Key::Right) {
        // Reading order: the end of one row leads to the start of the next.
        if (key == Key::Left && at != stops.begin()) next = *(at - 1);
        if (key == Key::Right && at + 1 != stops.end()) next = *(at + 1);
    } else {
        // The nearest row above or below, then the control closest to the same column.
        const UiRect from = m_focus->GetRect();
        const int centre = (from.left + from.right) / 2;
        long best = -1;
        for (Control* c : stops) {
            const UiRect r = c->GetRect();
            // Only controls lying wholly above (Up) or wholly below (Down) the focus count.
            const bool beyond = key == Key::Up ? r.bottom <= from.top : r.top >= from.bottom;
            if (!beyond) continue;
            const long rowGap = key == Key::Up ? from.top - r.bottom : r.top - from.bottom;
            // The row gap outweighs the column distance: gap 10 with a centre offset of 30 scores
            // 1,000,030, which beats gap 20 at offset 0 (2,000,000). On a tie the earlier control
            // is kept.
            const long score = rowGap * 100000L + std::abs((r.left + r.right) / 2 - centre);
            if (best < 0 || score < best) {
                best = score;
                next = c;
            }
        }
    }
    if (!next) return false;
    SetFocusControl(next);
    RevealFocus();
    return true;
}

void Window::RevealFocus() {
    if (!m_focus) return;
    ArrangeIfNeeded();
    // Each scroll box around the focus moves just enough to show it.
    for (Box* parent = m_focus->GetParent(); parent; parent = parent->GetParent()) {
        auto* box = dynamic_cast<ScrollBox*>(parent);
        if (!box) continue;
        const UiRect view = box->GetRect();
        const UiRect r = m_focus->GetRect();
        UiSize pos = box->GetScrollPos();
        // Scrolls up by the part above the view, or down by the overflow below, capped at the
        // control top's distance from the view top so a tall control keeps its top visible. For
        // example, a view at 0..100 and a focus at 80..250 scroll by min(150, 80) = 80.
        if (r.top < view.top) pos.cy -= view.top - r.top;
        else if (r.bottom > view.bottom) pos.cy += std::min(r.bottom - view.bottom, r.top - view.top);
        box->SetScrollPos(pos);
    }
}

bool Window::IsCaptionArea(const UiPoint& pt) const {
    // The caption's left, top and bottom are positions, while its right is a distance from the
    // right edge, so 0 reaches the edge. A client width of 800 with caption 0,0,100,32 gives the
    // area 0,0,700,32.
    const UiRect area{m_caption.left, m_caption.top, m_clientSize.cx - m_caption.right, m_caption.bottom};
    if (!area.Contains(pt)) return false;
    // Any control from the hit upwards that takes the mouse at the point keeps that point out of
    // the drag area.
    for (Control* c = FindControl(pt); c; c = c->GetParent()) {
        if (c->TakesMouseAt(pt)) return false;
    }
    return true;
}

}  // namespace ui
