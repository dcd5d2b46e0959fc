#pragma once
// What a layout knows of a child: its size rules, margin, alignment and where to put it.
// Controls implement this; layouts know nothing else of them.

#include <climits>
#include <optional>

#include "kit/base/geometry.h"
#include "kit/layout/size_value.h"

namespace ui {

enum class HorAlign { Left, Center, Right };
enum class VerAlign { Top, Center, Bottom };

class LayoutItem {
public:
    virtual ~LayoutItem() = default;

    // Hidden items take no room.
    virtual bool IsLayoutVisible() const = 0;
    // Float items are not part of the row or column: they sit at their own place in the parent.
    virtual bool IsFloat() const = 0;
    virtual SizeValue GetWidthSpec() const = 0;
    virtual SizeValue GetHeightSpec() const = 0;
    // 0 when there is no minimum.
    virtual UiSize GetMinSize() const = 0;
    // INT_MAX when there is no maximum.
    virtual UiSize GetMaxSize() const = 0;
    virtual UiMargin GetMargin() const = 0;
    virtual HorAlign GetHorAlign() const = 0;
    virtual VerAlign GetVerAlign() const = 0;
    // Float items only: their rectangle relative to the parent's top-left corner, when given.
    virtual std::optional<UiRect> GetFloatPos() const = 0;
    // The natural size of the item's own content within `available` (margins not included).
    virtual UiSize EstimateSize(UiSize available) = 0;
    // Gives the item its rectangle.
    virtual void SetPos(const UiRect& rect) = 0;
};

}  // namespace ui
