#pragma once
// Plain value types for positions and sizes in window pixels (origin top-left, y downwards).
// Rectangles are half-open: [left, right) x [top, bottom).

#include <algorithm>

namespace ui {

struct UiPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const UiPoint&, const UiPoint&) = default;
};

struct UiSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const UiSize&, const UiSize&) = default;
};

// Four widths around a rectangle: margins, padding, border sizes, image corners.
struct UiMargin {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Horizontal() const { return left + right; }
    int Vertical() const { return top + bottom; }
    friend bool operator==(const UiMargin&, const UiMargin&) = default;
};

struct UiRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(const UiPoint& pt) const {
        return pt.x >= left && pt.x < right && pt.y >= top && pt.y < bottom;
    }
    bool Intersects(const UiRect& other) const {
        return !IsEmpty() && !other.IsEmpty() && left < other.right && other.left < right &&
               top < other.bottom && other.top < bottom;
    }
    UiRect Intersect(const UiRect& other) const {
        UiRect r{std::max(left, other.left), std::max(top, other.top),
                 std::min(right, other.right), std::min(bottom, other.bottom)};
        if (r.IsEmpty()) return {};
        return r;
    }
    UiRect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    // The rectangle shrunk by a margin on each side (never inverted).
    UiRect Deflate(const UiMargin& m) const {
        UiRect r{left + m.left, top + m.top, right - m.right, bottom - m.bottom};
        if (r.right < r.left) r.right = r.left;
        if (r.bottom < r.top) r.bottom = r.top;
        return r;
    }
    UiRect Inflate(const UiMargin& m) const {
        return {left - m.left, top - m.top, right + m.right, bottom + m.bottom};
    }
    friend bool operator==(const UiRect&, const UiRect&) = default;
};

}  // namespace ui
