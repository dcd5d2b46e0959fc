// A host window's input: Qt's mouse, wheel, key, focus, tooltip, close and drop events turned into
// the kit window's entry points.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include "kit/host/host_window.h"
#include "kit/host/qt_text.h"

namespace ui {

namespace {

MouseButton Button(Qt::MouseButton button) {
    if (button == Qt::RightButton) return MouseButton::Right;
    if (button == Qt::MiddleButton) return MouseButton::Middle;
    return MouseButton::Left;
}

bool IsKitButton(Qt::MouseButton button) {
    return button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
}

Key KeyOf(const QKeyEvent& e) {
    switch (e.key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return Key::Tab;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return Key::Enter;
        case Qt::Key_Escape:
            return Key::Escape;
        case Qt::Key_Space:
            return Key::Space;
        case Qt::Key_Up:
            return Key::Up;
        case Qt::Key_Down:
            return Key::Down;
        case Qt::Key_Left:
            return Key::Left;
        case Qt::Key_Right:
            return Key::Right;
        case Qt::Key_PageUp:
            return Key::PageUp;
        case Qt::Key_PageDown:
            return Key::PageDown;
        case Qt::Key_Home:
            return Key::Home;
        case Qt::Key_End:
            return Key::End;
        default:
            return Key::Other;
    }
}

// Local files among the dragged items, in their order.
std::vector<std::wstring> DroppedPaths(const QMimeData* data) {
    std::vector<std::wstring> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (!path.isEmpty()) paths.push_back(ToWString(path));
    }
    return paths;
}

}  // namespace

unsigned KitModifiers(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ShiftModifier ? kModShift : 0u) | (modifiers & Qt::ControlModifier ? kModControl : 0u) |
           (modifiers & Qt::AltModifier ? kModAlt : 0u);
}

namespace {

// Counts a handler of this window on the stack, so the window is not destroyed under it.
class DepthScope {
public:
    explicit DepthScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthScope() { --m_depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    int& m_depth;
};

std::function<void(Window&)>& MoveStartHook() {
    static std::function<void(Window&)> hook;
    return hook;
}

}  // namespace

void HostWindow::SetMoveStartHook(std::function<void(Window& window)> hook) { MoveStartHook() = std::move(hook); }

bool HostWindow::event(QEvent* e) {
    DepthScope scope(m_eventDepth);
    switch (e->type()) {
        case QEvent::ToolTip: {
            Window* window = KitWindow();
            const auto* help = static_cast<QHelpEvent*>(e);
            Control* control = window ? window->FindControl(ToKit(help->pos())) : nullptr;
            if (control && !control->GetToolTipText().empty()) {
                QToolTip::showText(help->globalPos(), ToQString(control->GetToolTipText()), this);
            } else {
                QToolTip::hideText();
                e->ignore();
            }
            return true;
        }
        case QEvent::WindowActivate:
            // The user brought a window forward that a modal window blocks: the modal window
            // comes to the top and takes the keys, as it would where owned windows are native.
            if (HostWindow* modal = BlockingModal()) {
                QMetaObject::invokeMethod(
                    modal,
                    [modal] {
                        modal->raise();
                        modal->activateWindow();
                    },
                    Qt::QueuedConnection);
            }
            break;
        case QEvent::WindowDeactivate:
            // A press that loses its window (a popup or another window took over) ends without a click.
            m_captionPressed = false;
            if (Window* window = KitWindow(); window && window->GetPushedControl()) window->OnCaptureLost();
            break;
        default:
            break;
    }
    return QWidget::event(e);
}

const HostWindow* HostWindow::TopOwner() const {
    const HostWindow* top = this;
    while (top->m_owner) top = top->m_owner;
    return top;
}

bool HostWindow::IsOwnedBy(const HostWindow* window) const {
    for (const HostWindow* owner = m_owner; owner; owner = owner->m_owner) {
        if (owner == window) return true;
    }
    return false;
}

HostWindow* HostWindow::BlockingModal() const {
    auto* modal = dynamic_cast<HostWindow*>(QApplication::activeModalWidget());
    if (!modal || modal == this || !modal->isVisible() || IsOwnedBy(modal)) return nullptr;
    // A window-modal run blocks the windows of its owner's family, an application-modal one all.
    if (modal->windowModality() == Qt::WindowModal && modal->TopOwner() != TopOwner()) return nullptr;
    return modal;
}

int HostWindow::SizeEdgesAt(const UiPoint& pt) const {
    Window* window = KitWindow();
    if (!window || !windowHandle() || maximumSize() == minimumSize()) return 0;
    const UiMargin& box = window->GetSizeBox();
    const UiSize client = window->GetClientSize();
    int edges = 0;
    if (box.left > 0 && pt.x < box.left) edges |= Qt::LeftEdge;
    if (box.right > 0 && pt.x >= client.cx - box.right) edges |= Qt::RightEdge;
    if (box.top > 0 && pt.y < box.top) edges |= Qt::TopEdge;
    if (box.bottom > 0 && pt.y >= client.cy - box.bottom) edges |= Qt::BottomEdge;
    return edges;
}

void HostWindow::BeginMove(QMouseEvent* e) {
    if (Window* window = KitWindow(); window && MoveStartHook()) MoveStartHook()(*window);
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    // The platform cannot move the window for us (offscreen, some X servers): follow the pointer,
    // from where the press was.
    m_moving = true;
    m_moveOffset = m_captionPressAt - pos();
    move(e->globalPosition().toPoint() - m_moveOffset);
}

void HostWindow::mousePressEvent(QMouseEvent* e) {
    Window* window = KitWindow();
    if (!window || !IsKitButton(e->button())) return;
    const UiPoint pt = ToKit(e->position());
    if (m_keyboardFocus) {
        m_keyboardFocus = false;
        update();
    }
    if (e->button() == Qt::LeftButton) {
        if (const int edges = SizeEdgesAt(pt)) {
            windowHandle()->startSystemResize(static_cast<Qt::Edges>(edges));
            return;
        }
        if (window->IsCaptionArea(pt)) {
            // Not the window manager's move yet: asked for on a press that is released at once (a
            // touchpad tap), the move would start after the release and follow the pointer with
            // no button held until the next click.
            m_captionPressed = true;
            m_captionPressAt = e->globalPosition().toPoint();
            return;
        }
    }
    window->OnMouseButtonDown(pt, Button(e->button()), KitModifiers(e->modifiers()));
}

void HostWindow::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void HostWindow::mouseMoveEvent(QMouseEvent* e) {
    if (m_moving) {
        move(e->globalPosition().toPoint() - m_moveOffset);
        return;
    }
    if (m_captionPressed) {
        if (e->buttons() & Qt::LeftButton) {
            const QPoint travel = e->globalPosition().toPoint() - m_captionPressAt;
            if (travel.manhattanLength() >= QApplication::startDragDistance()) {
                m_captionPressed = false;
                BeginMove(e);
            }
            return;
        }
        m_captionPressed = false;  // the button went up where this window did not see it
    }
    if (Window* window = KitWindow()) window->OnMouseMove(ToKit(e->position()), KitModifiers(e->modifiers()));
}

void HostWindow::mouseReleaseEvent(QMouseEvent* e) {
    if ((m_moving || m_captionPressed) && e->button() == Qt::LeftButton) {
        m_moving = false;
        m_captionPressed = false;
        return;
    }
    Window* window = KitWindow();
    if (!window || !IsKitButton(e->button())) return;
    window->OnMouseButtonUp(ToKit(e->position()), Button(e->button()), KitModifiers(e->modifiers()));
}

void HostWindow::wheelEvent(QWheelEvent* e) {
    Window* window = KitWindow();
    if (!window) return;
    const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->pixelDelta().y();
    if (delta == 0 || !window->OnMouseWheel(ToKit(e->position()), delta, KitModifiers(e->modifiers()))) e->ignore();
}

void HostWindow::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    if (Window* window = KitWindow()) window->OnMouseLeave();
}

bool HostWindow::HandleKitKey(Key key, unsigned modifiers) {
    Window* window = KitWindow();
    if (!window || key == Key::Other) return false;
    DepthScope scope(m_eventDepth);
    // The focus ring shows once the keyboard moves the focus (Tab, arrows) until the next press.
    if (key == Key::Tab || key == Key::Up || key == Key::Down || key == Key::Left || key == Key::Right) {
        m_keyboardFocus = true;
    }
    if (window->OnKeyDown(key, modifiers)) return true;
    if (key == Key::Escape && m_modal && KitWindow()) {
        window->Close(kCloseCommandValue);
        return true;
    }
    return false;
}

void HostWindow::keyPressEvent(QKeyEvent* e) {
    if (!HandleKitKey(KeyOf(*e), KitModifiers(e->modifiers()))) QWidget::keyPressEvent(e);
}

bool HostWindow::focusNextPrevChild(bool next) {
    HandleKitKey(Key::Tab, next ? kModNone : kModShift);
    return true;
}

void HostWindow::closeEvent(QCloseEvent* e) {
    // The desktop asks (Alt+F4, the task bar): the kit window closes the way Close does.
    e->ignore();
    if (Window* window = KitWindow()) window->Close(kCloseCommandValue);
}

void HostWindow::dragEnterEvent(QDragEnterEvent* e) {
    Window* window = KitWindow();
    if (window && window->IsAcceptDrop() && !DroppedPaths(e->mimeData()).empty()) e->acceptProposedAction();
    else e->ignore();
}

void HostWindow::dragMoveEvent(QDragMoveEvent* e) {
    Window* window = KitWindow();
    if (window && window->IsAcceptDrop() && !DroppedPaths(e->mimeData()).empty()) e->acceptProposedAction();
    else e->ignore();
}

void HostWindow::dropEvent(QDropEvent* e) {
    Window* window = KitWindow();
    const std::vector<std::wstring> paths = DroppedPaths(e->mimeData());
    if (!window || !window->IsAcceptDrop() || paths.empty()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    window->OnDropFiles(paths);
}

}  // namespace ui
