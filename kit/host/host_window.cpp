// A host window's life: creation from a kit window, size and place, painting, the native editors'
// placement, showing, and closing.

#include "kit/host/host_window.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cmath>

#include "kit/control/combo.h"
#include "kit/control/rich_edit.h"
#include "kit/host/drop_list.h"
#include "kit/host/native_edit.h"
#include "kit/host/qt_render.h"
#include "kit/host/qt_text.h"
#include "kit/host/window_frame.h"

namespace ui {

namespace {

// A window whose layout names no size.
constexpr QSize kDefaultClientSize(400, 300);

std::vector<HostWindow*>& Registry() {
    static std::vector<HostWindow*> windows;
    return windows;
}

QSize ToQSize(UiSize size) { return QSize(size.cx, size.cy); }

// A window with an owner, and every modal one, is a dialog to Qt: only those are marked as
// transient for their owner (WM_TRANSIENT_FOR on X11, the parent on Wayland), which keeps them
// above it under the desktop's window manager. On X11 Qt makes an ownerless dialog transient for
// the program as a whole, so such a modal box stays above all of the program's windows.
Qt::WindowFlags FlagsFor(const HostWindow* owner, bool modal) {
    return (owner || modal ? Qt::Dialog : Qt::Window) | Qt::FramelessWindowHint;
}

}  // namespace

HostWindow::HostWindow(Window& window, const WindowCreateParam& param, HostWindow* owner, bool modal)
    : QWidget(owner, FlagsFor(owner, modal)),
      m_window(&window),
      m_windowAlive(window.GetWeakFlag()),
      m_owner(owner),
      m_modal(modal),
      m_deleteWindow(param.deleteOnDestroy && !modal),
      m_quitOnDestroy(param.quitOnDestroy) {
    setMouseTracking(true);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    Registry().push_back(this);
}

HostWindow* HostWindow::Create(Window& window, const WindowCreateParam& param, bool modal) {
    if (window.GetHost()) return nullptr;
    HostWindow* owner = Of(param.owner);
    auto* host = new HostWindow(window, param, owner, modal);
    window.SetHost(host);
    window.SetDpi(static_cast<unsigned>(96 * host->devicePixelRatioF() + 0.5));
    auto* impl = dynamic_cast<WindowImplBase*>(&window);
    if (impl && !window.GetRoot() && !impl->BuildLayout()) {
        window.SetHost(nullptr);
        host->m_finished = true;  // nothing of the kit window to end
        host->m_window = nullptr;
        delete host;
        return nullptr;
    }
    if (!param.title.empty()) window.SetText(param.title);
    else host->setWindowTitle(ToQString(window.GetText()));
    host->ApplyWindowAttributes();
    if (param.center) host->CenterWindow();
    // The window itself takes the keys at first, not the first native editor Qt would pick.
    host->setFocus(Qt::OtherFocusReason);
    if (impl) impl->InitWindow();
    if (window.HasAutoSize() && host->KitWindow()) {
        host->FitToContent();
        if (param.center) host->CenterWindow();
    }
    return host;
}

HostWindow::~HostWindow() {
    Finish();
    std::erase(Registry(), this);
}

std::vector<HostWindow*> HostWindow::All() { return Registry(); }

HostWindow* HostWindow::Of(const Window* window) {
    if (!window) return nullptr;
    for (HostWindow* host : Registry()) {
        if (host->KitWindow() == window) return host;
    }
    return nullptr;
}

void HostWindow::DestroyAll() {
    // Owned windows first: the newest are the last in the list.
    std::vector<QPointer<HostWindow>> windows;
    for (HostWindow* host : Registry()) windows.emplace_back(host);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!*it) continue;
        HostWindow* host = it->data();
        host->Finish();
        if (!host->m_modal) delete host;
    }
}

Window* HostWindow::KitWindow() const { return m_finished || m_windowAlive.expired() ? nullptr : m_window; }

UiPoint HostWindow::ToKit(const QPointF& pos) const {
    return {static_cast<int>(std::floor(pos.x())) - m_margin, static_cast<int>(std::floor(pos.y())) - m_margin};
}

QSize HostWindow::ClientSize() const {
    return QSize(std::max(0, width() - 2 * m_margin), std::max(0, height() - 2 * m_margin));
}

NativeEdit* HostWindow::EditFor(const Control* control) const {
    auto it = m_edits.find(control);
    return it == m_edits.end() ? nullptr : it->second.get();
}

void HostWindow::ApplyWindowAttributes() {
    Window* window = KitWindow();
    if (!window) return;
    // Decided before the native window exists: translucency cannot change afterwards.
    m_shadow = window->HasShadow() && DesktopComposites();
    m_margin = m_shadow ? kShadowMargin : 0;
    setAttribute(Qt::WA_TranslucentBackground, m_shadow);
    QSize client = ToQSize(window->GetInitSize());
    if (client.isEmpty()) client = kDefaultClientSize;
    const QSize frame(2 * m_margin, 2 * m_margin);
    const UiMargin& sizeBox = window->GetSizeBox();
    const bool resizable = sizeBox.left > 0 || sizeBox.top > 0 || sizeBox.right > 0 || sizeBox.bottom > 0;
    if (resizable) {
        const QSize minimum = ToQSize(window->GetMinSize());
        const QSize maximum = ToQSize(window->GetMaxSize());
        setMinimumSize(minimum.isEmpty() ? QSize(0, 0) : minimum + frame);
        if (!maximum.isEmpty()) setMaximumSize(maximum + frame);
        resize(client + frame);
    } else {
        setFixedSize(client + frame);
    }
    window->Resize({client.width(), client.height()});
    UpdateFrameMask();
}

void HostWindow::FitToContent() {
    Window* window = KitWindow();
    if (!window) return;
    const UiSize size = window->GetFittedSize();
    if (size.cx <= 0 || size.cy <= 0) return;
    setFixedSize(ToQSize(size) + QSize(2 * m_margin, 2 * m_margin));
    window->Resize(size);
    UpdateFrameMask();
}

void HostWindow::UpdateFrameMask() {
    Window* window = KitWindow();
    if (!window || m_shadow) return;
    if (window->GetRoundCorner() > 0) setMask(RoundedRegion(size(), window->GetRoundCorner()));
    else clearMask();
}

// ---- painting

namespace {

// How far beyond a control's rectangle its painting may reach (pen widths, focus rings): a
// control that near a piece of the window is painted for it too.
constexpr int kPaintReach = 16;

bool IsWhole(qreal value) { return std::abs(value - std::round(value)) < 1e-9; }

QRect Inflated(const QRect& rect, int by) { return rect.adjusted(-by, -by, by, by); }

UiRect ToUiRect(const QRect& rect) { return {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1}; }

}  // namespace

bool HostWindow::PaintsInPlace(QSize client, int radius, qreal dpr) const {
    // Painting the content straight onto the widget gives the very pixels of painting it into a
    // picture of its own and drawing that, when the content lands on whole device pixels and
    // covers what lies under it: so a whole scale (and sizes it divides into whole pixels) and an
    // opaque background. The round corners go their own way (PaintRoundCorners).
    if (!IsWhole(m_margin * dpr) || !IsWhole(client.width() * dpr) || !IsWhole(client.height() * dpr)) return false;
    if (WindowBackgroundColor().alpha() != 255) return false;
    if (!m_shadow || radius <= 0) return true;
    const int side = CornerSide(radius, dpr);
    return 2 * side <= std::lround(client.width() * dpr) && 2 * side <= std::lround(client.height() * dpr);
}

int HostWindow::CornerSide(int radius, qreal dpr) {
    // Every pixel the rounded outline crosses lies within the radius of a corner; two pixels
    // more leave room for how the outline's curve is drawn.
    return static_cast<int>(std::ceil(radius * dpr)) + 2;
}

void HostWindow::PaintContent(QPainter& painter, Window& window, const QRect& dirty, qreal dpr) {
    painter.setClipRect(dirty);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(dirty, WindowBackgroundColor());
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QtRender render(painter, dpr);
    window.Paint(render, ToUiRect(dirty));
    PaintFocus(painter, window);
}

void HostWindow::CutRoundCorners(QPainter& painter, QSize client, int radius) {
    // What lies outside the rounded outline (within the painter's clip) becomes transparent, its
    // edge smooth.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    QPainterPath outside;
    outside.addRect(QRectF(0, 0, client.width(), client.height()));
    QPainterPath inside;
    inside.addRoundedRect(QRectF(0, 0, client.width(), client.height()), radius, radius);
    painter.fillPath(inside, Qt::black);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillPath(outside.subtracted(inside), Qt::transparent);
}

void HostWindow::paintEvent(QPaintEvent* e) {
    Window* window = KitWindow();
    if (!window) return;
    const qreal dpr = devicePixelRatioF();
    const QSize client = ClientSize();
    if (client.isEmpty()) return;
    const int radius = window->GetRoundCorner();
    if (PaintsInPlace(client, radius, dpr)) {
        PaintInPlace(*window, e->region(), client, radius, dpr);
        return;
    }
    PaintThroughBacking(*window, e->rect(), client, radius, dpr);
}

void HostWindow::PaintInPlace(Window& window, const QRegion& region, QSize client, int radius, qreal dpr) {
    // The content is painted where it shows, over the shadow; only the round corners go through a
    // picture.
    m_backing = QImage();
    QPainter painter(this);
    PaintFrameShadow(painter, client, radius, dpr);
    const QRect clientRect(QPoint(0, 0), client);
    for (const QRect& rect : region) {
        const QRect dirty = rect.translated(-m_margin, -m_margin).intersected(clientRect);
        if (dirty.isEmpty()) continue;
        painter.save();
        painter.translate(m_margin, m_margin);
        PaintContent(painter, window, dirty, dpr);
        painter.restore();
    }
    if (m_shadow && radius > 0) PaintRoundCorners(painter, window, region, client, radius, dpr);
    PaintPlainBorder(painter, radius);
}

void HostWindow::PaintRoundCorners(QPainter& painter, Window& window, const QRegion& region, QSize client,
                                   int radius, qreal dpr) {
    // Each corner is painted as on a picture of the whole content and cut round there, then laid
    // over the shadow. The picture is never filled: only the corners' rows of it are touched, and
    // it is made only when a corner is to be painted, not for every paint of the window.
    QImage picture;
    const QRect clientRect(QPoint(0, 0), client);
    const int side = CornerSide(radius, dpr);
    const QSize pixels = client * dpr;
    const int width = pixels.width();
    const int height = pixels.height();
    for (const QPoint& corner : {QPoint(0, 0), QPoint(width - side, 0), QPoint(0, height - side),
                                 QPoint(width - side, height - side)}) {
        // In window pixels, on whole device pixels.
        const QRectF piece(corner.x() / dpr, corner.y() / dpr, side / dpr, side / dpr);
        const QRectF onWidget = piece.translated(m_margin, m_margin);
        if (!region.intersects(onWidget.toAlignedRect())) continue;
        if (picture.isNull()) {
            picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            picture.setDevicePixelRatio(dpr);
        }
        {
            QPainter piecePainter(&picture);
            piecePainter.setClipRect(piece);
            piecePainter.setCompositionMode(QPainter::CompositionMode_Source);
            piecePainter.fillRect(piece, WindowBackgroundColor());
            piecePainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            QtRender render(piecePainter, dpr);
            window.Paint(render, ToUiRect(Inflated(piece.toAlignedRect(), kPaintReach).intersected(clientRect)));
            PaintFocus(piecePainter, window);
            piecePainter.setClipRect(piece);
            CutRoundCorners(piecePainter, client, radius);
        }
        // The corner shows the shadow through where the content is cut away.
        painter.save();
        painter.setClipRect(onWidget);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(onWidget, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        PaintShadow(painter, m_shadowPart, client, radius);
        painter.drawImage(onWidget, picture, QRectF(corner, QSizeF(side, side)));
        painter.restore();
    }
}

void HostWindow::PaintThroughBacking(Window& window, const QRect& eventRect, QSize client, int radius, qreal dpr) {
    if (m_backing.size() != client * dpr || m_backing.devicePixelRatio() != dpr) {
        m_backing = QImage(client * dpr, QImage::Format_ARGB32_Premultiplied);
        m_backing.setDevicePixelRatio(dpr);
        m_backingValid = false;
    }
    QRect dirty = eventRect.translated(-m_margin, -m_margin).intersected(QRect(QPoint(0, 0), client));
    if (!m_backingValid) {
        dirty = QRect(QPoint(0, 0), client);
        m_backingValid = true;
    }
    if (!dirty.isEmpty()) {
        QPainter painter(&m_backing);
        PaintContent(painter, window, dirty, dpr);
        if (m_shadow && radius > 0) {
            painter.setClipping(false);
            CutRoundCorners(painter, client, radius);
        }
    }
    QPainter painter(this);
    PaintFrameShadow(painter, client, radius, dpr);
    painter.drawImage(QPoint(m_margin, m_margin), m_backing);
    PaintPlainBorder(painter, radius);
}

void HostWindow::PaintFrameShadow(QPainter& painter, QSize client, int radius, qreal dpr) {
    if (!m_shadow) return;
    if (m_shadowPart.isNull() || m_shadowFor != size() * dpr) {
        m_shadowPart = ShadowPart(client, radius, dpr);
        m_shadowFor = size() * dpr;
    }
    PaintShadow(painter, m_shadowPart, client, radius);
}

void HostWindow::PaintPlainBorder(QPainter& painter, int radius) {
    if (m_shadow) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(WindowBorderColor(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), radius, radius);
}

void HostWindow::PaintFocus(QPainter& painter, Window& window) {
    Control* focus = window.GetFocusControl();
    if (!focus || !focus->IsReallyVisible() || focus->GetRect().IsEmpty()) return;
    const bool edit = EditFor(focus) != nullptr;
    if (!edit && !m_keyboardFocus) return;
    QColor color = ThemeColor(L"primary", QColor(0x2F, 0x6B, 0xFF));
    // An edit shows its outline in the primary colour; a button or list gets a lighter ring.
    const qreal width = edit ? 1 : 2;
    const qreal grow = edit ? -0.5 : 1;
    if (!edit) color.setAlpha(120);
    const QRectF ring = ToQRectF(focus->GetRect()).adjusted(-grow, -grow, grow, grow);
    const qreal radius = focus->GetBorderRound() + (edit ? 0 : 1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(ring, radius, radius);
    painter.restore();
}

void HostWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    m_backingValid = false;
    m_shadowPart = QImage();
    UpdateFrameMask();
    if (Window* window = KitWindow()) {
        const QSize client = ClientSize();
        window->Resize({client.width(), client.height()});
    }
    ScheduleSync();
}

// ---- WindowHost

void HostWindow::Invalidate(const UiRect& rect) {
    if (rect.IsEmpty()) return;
    update(QRect(ToWidget({rect.left, rect.top}), QSize(rect.Width(), rect.Height())));
    ScheduleSync();
}

void HostWindow::RequestLayout() { ScheduleSync(); }

void HostWindow::ScheduleSync() {
    if (m_syncPending || m_finished) return;
    m_syncPending = true;
    QMetaObject::invokeMethod(this, [this] { SyncNow(); }, Qt::QueuedConnection);
}

void HostWindow::SyncNow() {
    m_syncPending = false;
    Window* window = KitWindow();
    if (!window) return;
    if (window->IsLayoutNeeded()) {
        window->ArrangeIfNeeded();
        update();
    }
    for (auto& entry : m_edits) entry.second->Sync();
}

void HostWindow::SetCursor(CursorType cursor) {
    static const std::pair<CursorType, Qt::CursorShape> kShapes[] = {
        {CursorType::Arrow, Qt::ArrowCursor},      {CursorType::Hand, Qt::PointingHandCursor},
        {CursorType::IBeam, Qt::IBeamCursor},      {CursorType::SizeWE, Qt::SizeHorCursor},
        {CursorType::SizeNS, Qt::SizeVerCursor},   {CursorType::SizeAll, Qt::SizeAllCursor},
        {CursorType::SizeNWSE, Qt::SizeFDiagCursor}, {CursorType::SizeNESW, Qt::SizeBDiagCursor},
        {CursorType::Wait, Qt::WaitCursor},        {CursorType::No, Qt::ForbiddenCursor},
    };
    m_cursor = cursor;
    for (const auto& [type, shape] : kShapes) {
        if (type == cursor) {
            setCursor(shape);
            return;
        }
    }
}

void HostWindow::ControlAttached(Control* control) {
    // A read-only multi-line edit is a wrapped text display: the kit paints it, since the native
    // editor is a single line.
    if (auto* edit = dynamic_cast<RichEdit*>(control);
        edit && !m_finished && !(edit->IsMultiLine() && edit->IsReadOnly())) {
        m_edits[control] = std::make_unique<NativeEdit>(*this, *edit);
    }
}

void HostWindow::ControlDetached(Control* control) { m_edits.erase(control); }

void HostWindow::FocusChanged(Control* control) {
    update();  // the focus outline moves
    if (NativeEdit* edit = EditFor(control)) {
        edit->Sync();
        edit->Widget()->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!hasFocus()) setFocus(Qt::OtherFocusReason);
}

void HostWindow::EditFocused(RichEdit& edit) {
    Window* window = KitWindow();
    if (window && window->GetFocusControl() != &edit) window->SetFocusControl(&edit);
}

void HostWindow::ShowDropList(Combo& combo) {
    if (m_dropList) m_dropList->close();
    if (m_finished || combo.GetCount() == 0) return;
    m_dropList = new DropList(*this, combo);
}

void HostWindow::KeepAboveOwner() {
    // Qt makes the window transient for its owner only when the owner's native window exists as
    // this one's is made; an owner shown later would be missed.
    if (!m_owner || !m_owner->windowHandle()) return;
    create();
    if (QWindow* native = windowHandle(); native && native->transientParent() != m_owner->windowHandle()) {
        native->setTransientParent(m_owner->windowHandle());
    }
}

void HostWindow::Show(ShowCommand command) {
    if (command != ShowCommand::Hide) KeepAboveOwner();
    switch (command) {
        case ShowCommand::Show:
            show();
            break;
        case ShowCommand::ShowNormal:
        case ShowCommand::Restore:
            setWindowState(windowState() & ~Qt::WindowMinimized);
            show();
            raise();
            activateWindow();
            break;
        case ShowCommand::Minimize:
            showMinimized();
            break;
        case ShowCommand::Hide:
            hide();
            break;
    }
}

bool HostWindow::IsMinimized() const { return isMinimized(); }

bool HostWindow::IsShown() const { return isVisible() && !m_closeRequested; }

void HostWindow::CenterWindow() {
    const QSize client = ClientSize();
    QRect area;
    const QScreen* screen = nullptr;
    if (m_owner && m_owner->isVisible()) {
        const QSize ownerClient = m_owner->ClientSize();
        area = QRect(m_owner->mapToGlobal(m_owner->ToWidget({0, 0})), ownerClient);
        screen = m_owner->screen();
    } else {
        screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) area = screen->availableGeometry();
    }
    if (area.isEmpty()) return;
    QPoint topLeft = area.center() - QPoint(client.width() / 2, client.height() / 2);
    if (screen) {
        // The content stays on the screen even when it is larger than the owner.
        const QRect available = screen->availableGeometry();
        topLeft.setX(std::clamp(topLeft.x(), available.left(), std::max(available.left(), available.right() + 1 - client.width())));
        topLeft.setY(std::clamp(topLeft.y(), available.top(), std::max(available.top(), available.bottom() + 1 - client.height())));
    }
    move(topLeft - QPoint(m_margin, m_margin));
}

void HostWindow::SetTitle(const std::wstring& title) { setWindowTitle(ToQString(title)); }

// ---- closing

void HostWindow::RequestClose(unsigned value) {
    (void)value;  // the kit window keeps it
    if (m_closeRequested || m_finished) return;
    m_closeRequested = true;
    if (m_dropList) m_dropList->close();
    hide();
    DestroyLater(0);
}

void HostWindow::DestroyLater(int delayMs) {
    // Posted to the application, not to this widget, so it never runs inside this widget's own
    // event handling.
    QTimer::singleShot(delayMs, qApp, [self = QPointer<HostWindow>(this)] {
        if (self) self->DestroyNow();
    });
}

bool HostWindow::IsHandlingEvents() const {
    if (m_eventDepth > 0) return true;
    for (HostWindow* other : Registry()) {
        if (other != this && other->m_owner == this && other->IsHandlingEvents()) return true;
    }
    return false;
}

void HostWindow::DestroyNow() {
    if (IsHandlingEvents()) {
        // A handler of this window or of one it owns is still on the stack (it runs a modal
        // box): wait for it.
        DestroyLater(20);
        return;
    }
    // Owned windows end with their owner, before it.
    const std::vector<HostWindow*> all = All();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        HostWindow* other = *it;
        if (other != this && other->m_owner == this && std::find(Registry().begin(), Registry().end(), other) != Registry().end()) {
            other->DestroyNow();
        }
    }
    Finish();
    if (!m_modal) delete this;
}

void HostWindow::Finish() {
    if (m_finished) return;
    m_finished = true;
    hide();
    if (m_dropList) m_dropList->close();
    m_edits.clear();
    if (!m_windowAlive.expired()) {
        m_window->FinishClose();
        if (!m_windowAlive.expired()) {
            m_window->SetHost(nullptr);
            if (m_deleteWindow) delete m_window;
        }
    }
    m_window = nullptr;
    if (m_quitOnDestroy) PostQuitMessage();
    if (m_onFinished) {
        std::function<void()> callback = std::move(m_onFinished);
        callback();
    }
}

}  // namespace ui
