#pragma once
// One native window for one kit window: a frameless top-level QWidget that paints the control
// tree through QtRender, turns Qt input into the kit's entry points, places native editors over
// RichEdits, shows combo lists, accepts file drops and closes the kit window when it goes.
// UI thread only.

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "kit/host/drop_list.h"
#include "kit/host/window_service.h"
#include "kit/window/window.h"
#include "kit/window/window_host.h"

namespace ui {

class NativeEdit;
class RichEdit;

// The kit's modifier flags of Qt's.
unsigned KitModifiers(Qt::KeyboardModifiers modifiers);

class HostWindow : public QWidget, public WindowHost {
public:
    // Makes the native window for `window` (see CreateNativeWindow); null when the layout cannot be
    // built or the window has a host already. A modal window is owned by its caller, others
    // delete themselves once closed.
    static HostWindow* Create(Window& window, const WindowCreateParam& param, bool modal);
    ~HostWindow() override;

    // Every native window that exists, oldest first.
    static std::vector<HostWindow*> All();
    // The native window of a kit window, or null.
    static HostWindow* Of(const Window* window);
    // Closes and destroys every native window (kit shut-down).
    static void DestroyAll();

    // Null once the kit window is closed or destroyed.
    Window* KitWindow() const;
    bool IsModal() const { return m_modal; }
    // Widget pixels of a window pixel and back (the shadow's margin lies between them).
    QPoint ToWidget(const UiPoint& pt) const { return QPoint(pt.x + m_margin, pt.y + m_margin); }
    UiPoint ToKit(const QPointF& pos) const;
    bool HasShadow() const { return m_shadow; }
    // The native editor over a RichEdit, or null.
    NativeEdit* EditFor(const Control* control) const;
    // The combo list shown now, or null.
    DropList* OpenDropList() const { return m_dropList.data(); }
    // Called once the kit window has been closed here (modal runs wait for it).
    void SetFinishedCallback(std::function<void()> callback) { m_onFinished = std::move(callback); }
    // Lays out and places the native editors now (they follow the tree after each change).
    void SyncNow();
    // The pointer shape the window shows now.
    CursorType CurrentCursor() const { return m_cursor; }
    // For the test driver: called each time a drag on a caption starts moving its window, before
    // the window manager is asked to (the move goes on as usual). Null removes it.
    static void SetMoveStartHook(std::function<void(Window& window)> hook);

    // ---- WindowHost
    void Invalidate(const UiRect& rect) override;
    void RequestLayout() override;
    void SetCursor(CursorType cursor) override;
    void RequestClose(unsigned value) override;
    void ControlAttached(Control* control) override;
    void ControlDetached(Control* control) override;
    void FocusChanged(Control* control) override;
    void ShowDropList(Combo& combo) override;
    void Show(ShowCommand command) override;
    bool IsMinimized() const override;
    bool IsShown() const override;
    void CenterWindow() override;
    void SetTitle(const std::wstring& title) override;

    // ---- for the native editors and the combo list
    // A key the kit acts on (Tab, Enter, Escape, ...): true when it was used.
    bool HandleKitKey(Key key, unsigned modifiers);
    void EditFocused(RichEdit& edit);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    HostWindow(Window& window, const WindowCreateParam& param, HostWindow* owner, bool modal);

    QSize ClientSize() const;
    // The first window of the chain of owners, and whether `window` is one of the owners.
    const HostWindow* TopOwner() const;
    bool IsOwnedBy(const HostWindow* window) const;
    // The modal window that blocks this one now, or null.
    HostWindow* BlockingModal() const;
    void ApplyWindowAttributes();
    // Marks the native window as transient for the owner's.
    void KeepAboveOwner();
    // A window whose layout sizes it by its content ("auto") takes that size now.
    void FitToContent();
    void UpdateFrameMask();
    void ScheduleSync();
    void DestroyLater(int delayMs);
    void DestroyNow();
    bool IsHandlingEvents() const;
    // Ends the kit side once: editors and lists go, the kit window's close event and
    // OnWindowDestroyed run, the object is deleted when it belongs to the kit.
    void Finish();
    int SizeEdgesAt(const UiPoint& pt) const;
    // The focused edit's outline, and a ring around another focused control reached by keys.
    void PaintFocus(QPainter& painter, Window& window);
    // Whether the content can be painted straight onto the widget (PaintInPlace) with the same
    // pixels as through a picture of its own (PaintThroughBacking).
    bool PaintsInPlace(QSize client, int radius, qreal dpr) const;
    // The side, in device pixels, of the square at each corner that the round outline touches.
    static int CornerSide(int radius, qreal dpr);
    void PaintInPlace(Window& window, const QRegion& region, QSize client, int radius, qreal dpr);
    void PaintRoundCorners(QPainter& painter, Window& window, const QRegion& region, QSize client, int radius,
                           qreal dpr);
    void PaintThroughBacking(Window& window, const QRect& eventRect, QSize client, int radius, qreal dpr);
    // The background and the controls in `dirty` (window pixels) on a painter at the content's origin.
    void PaintContent(QPainter& painter, Window& window, const QRect& dirty, qreal dpr);
    static void CutRoundCorners(QPainter& painter, QSize client, int radius);
    void PaintFrameShadow(QPainter& painter, QSize client, int radius, qreal dpr);
    void PaintPlainBorder(QPainter& painter, int radius);
    // Moves the window with the pointer from the caption press on: through the window manager,
    // else by following the pointer here.
    void BeginMove(QMouseEvent* e);

    Window* m_window;
    std::weak_ptr<WeakFlag> m_windowAlive;
    QPointer<HostWindow> m_owner;
    bool m_modal;
    bool m_deleteWindow;
    bool m_quitOnDestroy;
    bool m_shadow = false;
    int m_margin = 0;
    bool m_closeRequested = false;
    bool m_finished = false;
    bool m_syncPending = false;
    // A left press on the caption, where it was on the screen: it becomes a move once the pointer
    // goes past the drag distance with the button held, and is a plain click otherwise.
    bool m_captionPressed = false;
    QPoint m_captionPressAt;
    bool m_moving = false;  // following the pointer here
    QPoint m_moveOffset;
    int m_eventDepth = 0;
    CursorType m_cursor = CursorType::Arrow;
    bool m_keyboardFocus = false;  // the focus last moved by Tab
    // The content's picture, kept only where it cannot be painted in place (a fractional scale).
    QImage m_backing;
    bool m_backingValid = false;
    // The shadow's blurred part (ShadowPart) and the widget size in pixels it was made for.
    QImage m_shadowPart;
    QSize m_shadowFor;
    std::map<const Control*, std::unique_ptr<NativeEdit>> m_edits;
    QPointer<DropList> m_dropList;
    std::function<void()> m_onFinished;
};

}  // namespace ui
