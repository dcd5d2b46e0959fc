#pragma once
// The base of every control: a rectangle in a window's tree with size rules, a look (background
// colour and images, border, state images), a state (normal, hot, pushed, disabled) and events.
// Parents own their children (a Box deletes them); a control is made for a window and joins the
// window's tree when it is added to a box of that tree.
//
// UI thread only. Attributes are set by name through a table (see SetAttribute and
// kit/README.md for the names).

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/base/color.h"
#include "kit/base/weak_callback.h"
#include "kit/control/event.h"
#include "kit/layout/layout_item.h"
#include "kit/render/render.h"

namespace ui {

class Box;
class Image;
class Window;

inline constexpr size_t kInvalidIndex = static_cast<size_t>(-1);

enum class ControlState { Normal = 0, Hot = 1, Pushed = 2, Disabled = 3 };

enum class CursorType { Arrow, Hand, IBeam, SizeWE, SizeNS, SizeAll, SizeNWSE, SizeNESW, Wait, No };

class Control : public LayoutItem, public virtual SupportWeakCallback {
public:
    explicit Control(Window* window = nullptr);
    ~Control() override;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // The class name layouts use for this kind of control ("Control", "Button", ...).
    virtual std::wstring GetType() const { return L"Control"; }

    // ---- identity and tree
    const std::wstring& GetName() const { return m_name; }
    void SetName(const std::wstring& name) { m_name = name; }
    Window* GetWindow() const { return m_window; }
    // Sets the window of this control and of every control below it.
    virtual void SetWindow(Window* window);
    Box* GetParent() const { return m_parent; }
    void SetParent(Box* parent) { m_parent = parent; }
    // True when `control` is this control or lies below it.
    bool IsAncestorOf(const Control* control) const;
    // True while the control is part of its window's tree (the window keeps this up to date).
    bool IsAttached() const { return m_attached; }
    void SetAttached(bool attached) { m_attached = attached; }

    // The kit's initialisation hook: called once, when the control has joined a window's tree
    // (its children first). Overrides call the base first; they may be called early by hand, as
    // the kit then does not call them again.
    virtual void Init();
    bool IsInited() const { return m_inited; }
    // Runs Init once for this control and the controls below it (children first).
    virtual void InitTree();

    // ---- attributes
    // Sets one attribute by name. False for an unknown name or a value that does not parse.
    virtual bool SetAttribute(const std::wstring& name, const std::wstring& value);
    // Applies the shared attribute lists named (blank-separated class names of the window's
    // or the global definitions).
    void ApplyClass(const std::wstring& classNames);
    const std::wstring& GetClass() const { return m_class; }

    // ---- visibility and input
    bool IsVisible() const { return m_visible; }
    virtual void SetVisible(bool visible);
    // True when this control and every parent are visible.
    bool IsReallyVisible() const;
    bool IsEnabled() const { return m_enabled; }
    virtual void SetEnabled(bool enabled);
    bool IsMouseEnabled() const { return m_mouseEnabled; }
    void SetMouseEnabled(bool enabled) { m_mouseEnabled = enabled; }
    bool IsTabStop() const { return m_tabStop; }
    void SetTabStop(bool tabStop) { m_tabStop = tabStop; }
    CursorType GetCursorType() const { return m_cursor; }
    void SetCursorType(CursorType cursor) { m_cursor = cursor; }
    const std::wstring& GetToolTipText() const { return m_toolTip; }
    void SetToolTipText(const std::wstring& text) { m_toolTip = text; }
    const std::wstring& GetUserDataString() const { return m_userData; }
    void SetUserDataString(const std::wstring& data) { m_userData = data; }
    uintptr_t GetUserDataTag() const { return m_tag; }
    void SetUserDataTag(uintptr_t tag) { m_tag = tag; }

    // ---- size rules (LayoutItem)
    bool IsLayoutVisible() const override { return m_visible; }
    bool IsFloat() const override { return m_float; }
    void SetFloat(bool isFloat);
    SizeValue GetWidthSpec() const override { return m_widthSpec; }
    SizeValue GetHeightSpec() const override { return m_heightSpec; }
    void SetFixedWidth(SizeValue width);
    void SetFixedHeight(SizeValue height);
    void SetFixedWidth(int width) { SetFixedWidth(SizeValue::Fixed(width)); }
    void SetFixedHeight(int height) { SetFixedHeight(SizeValue::Fixed(height)); }
    UiSize GetMinSize() const override { return m_minSize; }
    UiSize GetMaxSize() const override { return m_maxSize; }
    void SetMinSize(UiSize size);
    void SetMaxSize(UiSize size);
    UiMargin GetMargin() const override { return m_margin; }
    void SetMargin(const UiMargin& margin);
    // Room kept free inside the control around its picture and text ("padding"; a box gives its
    // padding to its layout instead).
    const UiMargin& GetPadding() const { return m_padding; }
    void SetPadding(const UiMargin& padding);
    HorAlign GetHorAlign() const override { return m_horAlign; }
    VerAlign GetVerAlign() const override { return m_verAlign; }
    void SetHorAlign(HorAlign align);
    void SetVerAlign(VerAlign align);
    std::optional<UiRect> GetFloatPos() const override { return m_floatPos; }

    // ---- position
    const UiRect& GetRect() const { return m_rect; }
    const UiRect& GetPos() const { return m_rect; }
    // The layout's placement. Fires kEventPosChanged when the rectangle really changes.
    void SetPos(const UiRect& rect) override;
    // Places the control at `rect` (window pixels) now. A float control keeps that place relative
    // to its parent through later layouts; others keep it until the next layout.
    void MoveTo(const UiRect& rect);
    // The natural size for "auto": the background picture's size by default.
    UiSize EstimateSize(UiSize available) override;
    // EstimateSize with unlimited room.
    UiSize GetNaturalSize() { return EstimateSize({INT_MAX / 2, INT_MAX / 2}); }
    // Asks the window to lay its tree out again (size rules or content changed).
    void Relayout();
    // Asks the window to repaint this control.
    void Invalidate();

    // ---- state and look
    ControlState GetState() const { return m_state; }
    // Fires kEventStateChange when the state changes.
    void SetState(ControlState state);
    UiColor GetBkColor() const { return m_bkColors[0]; }
    // Colour text: "#AARRGGBB", "#RRGGBB", a name of the definitions, or empty for none.
    bool SetBkColor(const std::wstring& color);
    // The image string of the background picture; empty removes it. False when it does not parse.
    bool SetBkImage(const std::wstring& imageString);
    std::wstring GetBkImage() const;
    // Where the background picture is drawn now (empty when there is none or it cannot be read).
    UiRect GetBkImageRect() const;
    // The picture's own size (zero when there is none or it cannot be read).
    UiSize GetBkImageSize() const;
    bool SetStateImage(ControlState state, const std::wstring& imageString);
    const UiMargin& GetBorderSize() const { return m_borderSize; }
    int GetBorderRound() const { return m_borderRound; }

    // Resolves a colour text against the window's and the global definitions.
    bool ParseColor(const std::wstring& text, UiColor& color) const;

    // ---- events
    void AttachEvent(EventType type, EventCallback callback) { m_events.Attach(type, std::move(callback)); }
    void DetachEvent(EventType type) { m_events.Detach(type); }
    void AttachClick(EventCallback cb) { AttachEvent(kEventClick, std::move(cb)); }
    void AttachSelect(EventCallback cb) { AttachEvent(kEventSelect, std::move(cb)); }
    void AttachTextChange(EventCallback cb) { AttachEvent(kEventTextChange, std::move(cb)); }
    void AttachLinkClick(EventCallback cb) { AttachEvent(kEventLinkClick, std::move(cb)); }
    void AttachPosChanged(EventCallback cb) { AttachEvent(kEventPosChanged, std::move(cb)); }
    void AttachStateChange(EventCallback cb) { AttachEvent(kEventStateChange, std::move(cb)); }
    void AttachButtonDown(EventCallback cb) { AttachEvent(kEventMouseButtonDown, std::move(cb)); }
    void AttachButtonUp(EventCallback cb) { AttachEvent(kEventMouseButtonUp, std::move(cb)); }
    void AttachMouseMove(EventCallback cb) { AttachEvent(kEventMouseMove, std::move(cb)); }
    void AttachMouseEnter(EventCallback cb) { AttachEvent(kEventMouseEnter, std::move(cb)); }
    void AttachMouseLeave(EventCallback cb) { AttachEvent(kEventMouseLeave, std::move(cb)); }

    // Runs the callbacks of the event (sender = this), then the control's own handling unless a
    // callback returned false. Returns false when a callback stopped it or the control was
    // destroyed by a callback.
    bool SendEvent(const EventArgs& args);
    bool SendEvent(EventType type, size_t wParam = 0, intptr_t lParam = 0);

    // What a click does: fires kEventClick when enabled. Buttons, links, list items and combos
    // add their own action. Called by the window on a release over the pressed control, and by
    // keys and code.
    virtual void Activate();
    // Activate for a release of the pointer with the modifier keys (KeyModifier) held then; the
    // window calls it. Inside Activate, GetActivationModifiers tells them (list rows: Ctrl and
    // Shift clicks); they are none when keys or code activate the control.
    void ActivateByPointer(unsigned modifiers);
    unsigned GetActivationModifiers() const { return m_activationModifiers; }
    // True for controls that Enter and Space activate when they have the focus.
    virtual bool IsActivatable() const { return false; }
    // True when a press at `pt` belongs to this control: it is activatable, takes the keyboard
    // focus, or something listens to its clicks, presses, releases or state. A press on a control
    // that does not take it goes to the nearest parent that does (a label inside a card).
    virtual bool TakesMouseAt(const UiPoint& pt) const;
    // Scrolls the control's own content by wheel notches (120 a notch, positive towards the top);
    // true when it moved. The window offers the wheel to the control under the pointer and then
    // to its parents. Nothing scrolls by default.
    virtual bool ScrollByWheel(int delta) { (void)delta; return false; }
    // A key for the focused control, after its key-down callbacks: true when the control used it
    // (the window then does nothing more with it). Nothing by default.
    virtual bool HandleKey(Key key, unsigned modifiers) { (void)key; (void)modifiers; return false; }
    // True when callbacks are attached for the event.
    bool HasEventCallbacks(EventType type) const { return m_events.Has(type); }

    // ---- hit testing and painting (called by the window)
    // The deepest visible control at `pt` that takes the mouse; null when none.
    virtual Control* FindControlAt(const UiPoint& pt);
    virtual void Paint(IRender& render, const UiRect& dirty);

protected:
    // The control's own handling of an event after the callbacks.
    virtual void HandleEvent(const EventArgs& args);

    // The look for the current state (list items add their selected look).
    virtual UiColor GetPaintBkColor() const;
    virtual Image* GetPaintStateImage() const;
    virtual UiColor GetPaintBorderColor() const;

    virtual void PaintBkColor(IRender& render);
    virtual void PaintBkImage(IRender& render);
    virtual void PaintStateImages(IRender& render);
    virtual void PaintText(IRender& render);
    virtual void PaintChildren(IRender& render, const UiRect& dirty);
    virtual void PaintBorder(IRender& render);
    void PaintImage(IRender& render, Image& image);

    // A colour or image attribute per state; the normal one stands in for missing ones.
    UiColor StateColor(const std::array<UiColor, 4>& colors) const;
    Image* StateImage(const std::array<std::unique_ptr<Image>, 4>& images) const;
    static bool SetImageSlot(std::unique_ptr<Image>& slot, const std::wstring& imageString);

private:
    friend struct ControlAttributes;

    std::wstring m_name;
    std::wstring m_class;
    Window* m_window = nullptr;
    Box* m_parent = nullptr;
    bool m_attached = false;
    bool m_inited = false;

    bool m_visible = true;
    bool m_enabled = true;
    bool m_mouseEnabled = true;
    bool m_tabStop = false;
    bool m_float = false;
    CursorType m_cursor = CursorType::Arrow;
    std::wstring m_toolTip;
    std::wstring m_userData;
    uintptr_t m_tag = 0;
    unsigned m_activationModifiers = kModNone;

    SizeValue m_widthSpec = SizeValue::Stretch();
    SizeValue m_heightSpec = SizeValue::Stretch();
    UiSize m_minSize{0, 0};
    UiSize m_maxSize{INT_MAX, INT_MAX};
    UiMargin m_margin;
    UiMargin m_padding;
    HorAlign m_horAlign = HorAlign::Left;
    VerAlign m_verAlign = VerAlign::Top;
    std::optional<UiRect> m_floatPos;
    UiRect m_rect;

    ControlState m_state = ControlState::Normal;
    std::array<UiColor, 4> m_bkColors{};
    std::array<UiColor, 4> m_borderColors{};
    UiMargin m_borderSize;
    int m_borderRound = 0;
    bool m_borderDashed = false;
    std::unique_ptr<Image> m_bkImage;
    std::array<std::unique_ptr<Image>, 4> m_stateImages;
    std::array<std::unique_ptr<Image>, 4> m_foreImages;

    EventMap m_events;
};

// Parses a cursor name ("arrow", "hand", "ibeam", "size_we", "size_ns", "size_all", "size_nwse",
// "size_nesw", "wait", "no"); false for anything else.
bool ParseCursorType(const std::wstring& text, CursorType& cursor);

}  // namespace ui
