#include "kit/control/scroll_bar.h"

#include <algorithm>

namespace ui::scrollbar {

namespace {

constexpr int kMinThumb = 20;

}  // namespace

UiRect ThumbRect(const UiRect& view, int content, int range, int pos) {
    if (range <= 0 || content <= 0) return {};
    const int track = view.Height();
    const int thumb = std::clamp(static_cast<int>(static_cast<long long>(track) * track / content), std::min(kMinThumb, track), track);
    const int top = view.top + static_cast<int>(static_cast<long long>(track - thumb) * pos / range);
    return {view.right - kWidth - 2, top, view.right - 2, top + thumb};
}

bool InHitZone(const UiRect& view, int range, const UiPoint& pt) {
    return range > 0 && view.Contains(pt) && pt.x >= view.right - kHitWidth;
}

int DraggedPos(const UiRect& view, int content, int range, int startPos, int dy) {
    const int track = view.Height() - ThumbRect(view, content, range, startPos).Height();
    if (track <= 0) return startPos;
    return startPos + static_cast<int>(static_cast<long long>(dy) * range / track);
}

}  // namespace ui::scrollbar
