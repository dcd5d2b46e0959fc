/*
 * Implements the window's content, attributes, layout, painting, closing and control bookkeeping;
 * input handling lives in window_input.cpp. The window owns the root Box: SetRoot marks each
 * control of the tree attached, tells the host and requests a layout. Layout is lazy. NeedLayout
 * sets a flag and asks the host to call ArrangeIfNeeded later, while Resize, Paint and most input
 * entry points arrange at once. Removal goes through OnControlDetached, which drops the hover,
 * press, focus and hot-chain pointers into the removed subtree, and through DeleteControl, which
 * defers destruction while BeginDispatch/EndDispatch nesting is above zero. Every call to the
 * native surface is skipped when no host is set.
 */
#include "kit/window/window.h"

#include <algorithm>
#include <climits>

#include "kit/base/string_util.h"
#include "kit/control/box.h"

namespace ui {

namespace {

// Calls `visit` for `control` and everything below it.
template <typename Visit>
void ForEachInTree(Control* control, const Visit& visit) {
    // Pre-order, depth first: a control is visited before the items of a Box below it.
    visit(control);
    if (Box* box = dynamic_cast<Box*>(control)) {
        for (size_t i = 0; i < box->GetItemCount(); ++i) ForEachInTree(box->GetItemAt(i), visit);
    }
}

// Upper bound on layout rounds per ArrangeIfNeeded call before the rest is handed back to the
// host.
constexpr int kMaxLayoutPasses = 8;

}  // namespace

Window::Window() = default;

Window::~Window() {
    // The tree goes first, while the window's members are still there for it to report to; the
    // native surface is not told any more.
    m_host = nullptr;
    // Pointers into the tree are cleared before the root is destroyed, so the window holds none
    // while it goes.
    m_hotChain.clear();
    m_hover = m_pushed = m_focus = nullptr;
    m_root.reset();
    // Controls still waiting from an unfinished dispatch are destroyed last.
    m_pendingDeletes.clear();
}

void Window::SetRoot(Box* root) {
    // The old root leaves the window before it is deleted: its references are released and the
    // host is told. When SetRoot runs inside an event handler, DeleteControl keeps the old root
    // alive until the dispatch ends.
    if (m_root) {
        OnControlDetached(m_root.get());
        m_root->SetWindow(nullptr);
        DeleteControl(std::move(m_root));
    }
    // Ownership of `root` passes to the window here; a null root just leaves the window empty.
    m_root.reset(root);
    if (!root) return;
    root->SetParent(nullptr);
    root->SetWindow(this);
    OnControlAttached(root);
    root->InitTree();
    NeedLayout();
}

Control* Window::FindControl(const std::wstring& name) const {
    if (!m_root) return nullptr;
    // The root's own name is checked before searching below it.
    if (m_root->GetName() == name) return m_root.get();
    return m_root->FindSubControl(name);
}

Control* Window::FindControl(const UiPoint& pt) const { return m_root ? m_root->FindControlAt(pt) : nullptr; }

bool Window::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"size") {
        // Each part is pixels or "auto" (the content's size, see GetFittedSize).
        const std::vector<std::wstring> parts = StringUtil::Split(value, L',');
        // Exactly two comma-separated parts are required. For example, "400,auto" gives width 400
        // with an automatic height, and an "auto" part leaves that part of m_initSize as UiSize
        // default-constructs it.
        if (parts.size() != 2) return false;
        UiSize size;
        bool autoPart[2] = {false, false};
        int* target[2] = {&size.cx, &size.cy};
        for (size_t i = 0; i < 2; ++i) {
            const std::wstring part = StringUtil::ToLowerAscii(StringUtil::Trim(parts[i]));
            if (part == L"auto") autoPart[i] = true;
            else if (!StringUtil::ParseInt(part, *target[i]) || *target[i] < 0) return false;
        }
        // The members change only after both parts have parsed, so a rejected value leaves the
        // earlier size untouched.
        m_initSize = size;
        m_autoWidth = autoPart[0];
        m_autoHeight = autoPart[1];
        return true;
    }
    if (name == L"min_size" || name == L"max_size") {
        UiSize size;
        // Negative parts are rejected; a 0 part in max_size means no limit for that part (see
        // GetFittedSize).
        if (!StringUtil::ParseSize(value, size) || size.cx < 0 || size.cy < 0) return false;
        (name == L"min_size" ? m_minSize : m_maxSize) = size;
        return true;
    }
    if (name == L"caption") return StringUtil::ParseRect(value, m_caption);
    if (name == L"size_box") return StringUtil::ParseMargin(value, m_sizeBox);
    if (name == L"round_corner") {
        int radius = 0;
        if (!StringUtil::ParseInt(value, radius) || radius < 0) return false;
        m_roundCorner = radius;
        return true;
    }
    if (name == L"shadow") return StringUtil::ParseBool(value, m_shadow);
    if (name == L"text") {
        SetText(value);
        return true;
    }
    if (name == L"default_button") {
        m_defaultButton = value;
        return true;
    }
    return false;
}

UiSize Window::GetFittedSize() const {
    UiSize size = m_initSize;
    if (!m_root || !HasAutoSize()) return size;
    // A max part of 0 means unlimited, taken as INT_MAX / 2; a max smaller than the min is raised
    // to the min so std::clamp gets a valid range. E.g. min 200, max 600 and a root that wants 800
    // wide gives 600.
    const int maxWidth = m_maxSize.cx > 0 ? std::max(m_maxSize.cx, m_minSize.cx) : INT_MAX / 2;
    const int maxHeight = m_maxSize.cy > 0 ? std::max(m_maxSize.cy, m_minSize.cy) : INT_MAX / 2;
    // The width first (text wraps only past the widest allowed), then the height at that width.
    if (m_autoWidth) size.cx = std::clamp(m_root->EstimateSize({maxWidth, maxHeight}).cx, m_minSize.cx, maxWidth);
    // The height is estimated at the width just chosen (or the fixed width), so text wrapped at
    // that width adds lines.
    if (m_autoHeight) size.cy = std::clamp(m_root->EstimateSize({size.cx, maxHeight}).cy, m_minSize.cy, maxHeight);
    return size;
}

void Window::SetText(const std::wstring& text) {
    m_text = text;
    if (m_host) m_host->SetTitle(text);
}

void Window::ShowWindow(ShowCommand command) {
    if (m_host) m_host->Show(command);
}

void Window::CenterWindow() {
    if (m_host) m_host->CenterWindow();
}

void Window::Resize(UiSize size) {
    m_clientSize = size;
    // Set directly rather than through NeedLayout, so the tree is laid out now even when a layout
    // was already pending, and the host is not asked again.
    m_layoutNeeded = true;
    ArrangeIfNeeded();
    Invalidate({0, 0, size.cx, size.cy});
}

void Window::NeedLayout() {
    if (m_layoutNeeded) return;
    m_layoutNeeded = true;
    // Only the first mark asks the host; during ArrangeIfNeeded the request waits for the end of
    // its loop.
    if (m_host && !m_arranging) m_host->RequestLayout();
}

void Window::ArrangeIfNeeded() {
    // m_arranging makes a nested call (from a position handler) return at once; the outer loop
    // then picks up the new mark.
    if (m_arranging || !m_root) return;
    m_arranging = true;
    // Position events may change sizes again; a few passes settle them, a loop cannot hang.
    for (int pass = 0; pass < kMaxLayoutPasses && m_layoutNeeded; ++pass) {
        m_layoutNeeded = false;
        BeginDispatch();
        // When no outer dispatch is running, EndDispatch after each pass destroys controls that
        // position handlers removed, before the next pass starts.
        m_root->SetPos({0, 0, m_clientSize.cx, m_clientSize.cy});
        EndDispatch();
    }
    m_arranging = false;
    // When the tree is still marked after kMaxLayoutPasses passes, the host is asked for another
    // round later instead of looping here.
    if (m_layoutNeeded && m_host) m_host->RequestLayout();
}

void Window::Invalidate(const UiRect& rect) {
    // Empty rectangles are not forwarded.
    if (m_host && !rect.IsEmpty()) m_host->Invalidate(rect);
}

void Window::Paint(IRender& render, const UiRect& dirty) {
    // A pending layout is settled first, so the tree is drawn at its current positions.
    ArrangeIfNeeded();
    if (m_root) m_root->Paint(render, dirty);
}

void Window::SetCursor(CursorType cursor) {
    if (m_host) m_host->SetCursor(cursor);
}

void Window::Close(unsigned value) {
    // m_closing is set before OnClosing, so a Close from inside it or from later handlers returns
    // at once, and the first value wins.
    if (m_closing || m_closed) return;
    m_closing = true;
    m_closeValue = value;
    OnClosing();
    if (m_host) m_host->RequestClose(value);
    else FinishClose();
}

void Window::FinishClose() {
    if (m_closed) return;
    m_closed = true;
    // Also set when a host calls FinishClose without a prior Close.
    m_closing = true;
    EventArgs args;
    args.type = kEventWindowClose;
    args.wParam = m_closeValue;
    // The loop runs over a copy, so a callback that attaches another callback does not disturb it.
    std::vector<EventCallback> callbacks = m_closeCallbacks;
    const std::weak_ptr<WeakFlag> alive = GetWeakFlag();
    for (const EventCallback& callback : callbacks) {
        // A callback returning false stops the rest; an expired weak flag means a callback
        // destroyed the window, and nothing after that touches it.
        if (!callback(args) || alive.expired()) break;
    }
    if (!alive.expired()) OnWindowDestroyed();
}

void Window::OnControlAttached(Control* control) {
    ForEachInTree(control, [this](Control* c) {
        // Controls that are already attached are skipped, so the host hears of each control once.
        if (c->IsAttached()) return;
        c->SetAttached(true);
        if (m_host) m_host->ControlAttached(c);
    });
}

void Window::OnControlDetached(Control* control) {
    // References are dropped before the attached flags are cleared.
    ReleaseReferences(control);
    ForEachInTree(control, [this](Control* c) {
        if (!c->IsAttached()) return;
        c->SetAttached(false);
        if (m_host) m_host->ControlDetached(c);
    });
}

void Window::OnControlHidden(Control* control) { ReleaseReferences(control); }

void Window::ReleaseReferences(Control* control) {
    // Each pointer is dropped when `control` IsAncestorOf it. The loss of focus reaches the host
    // as null, and no kEventKillFocus is sent.
    if (m_pushed && control->IsAncestorOf(m_pushed)) m_pushed = nullptr;
    if (m_focus && control->IsAncestorOf(m_focus)) {
        m_focus = nullptr;
        if (m_host) m_host->FocusChanged(nullptr);
    }
    if (m_hover && control->IsAncestorOf(m_hover)) m_hover = nullptr;
    std::erase_if(m_hotChain, [control](Control* c) { return control->IsAncestorOf(c); });
}

void Window::DeleteControl(std::unique_ptr<Control> control) {
    if (!control) return;
    // Outside any dispatch the unique_ptr goes out of scope here and the control is destroyed at
    // once; inside one it waits until the depth returns to 0.
    if (m_dispatchDepth > 0) m_pendingDeletes.push_back(std::move(control));
}

void Window::EndDispatch() {
    // The depth never goes below 0, so an unmatched EndDispatch leaves it at 0.
    if (m_dispatchDepth > 0) --m_dispatchDepth;
    if (m_dispatchDepth == 0 && !m_pendingDeletes.empty()) {
        std::vector<std::unique_ptr<Control>> doomed;
        // Swapped out first so that the member list is already empty while `doomed` destroys the
        // controls at the end of this block.
        doomed.swap(m_pendingDeletes);
    }
}

}  // namespace ui
