#pragma once
// Image strings: how a control names a picture and where it goes, e.g.
//   file='pelzorvin/pdf/merge.svg' halign='center' valign='center'
// Keys: file, width, height ("auto", pixels or "50%"), dest ('l,t,r,b' inside the control),
// source ('l,t,r,b' of the picture), corner ('l,t,r,b' kept unscaled), fade (0-255), xtiled,
// ytiled, halign, valign, adaptive_dest_rect (fit into the control keeping proportions),
// play_count (frames of an animated picture; -1 forever), rotate (milliseconds per turn: the
// picture spins). Unknown keys are ignored.
//
// Values sit between apostrophes (or double quotes). Inside an apostrophe value a doubled
// apostrophe stands for one, and an apostrophe that is not followed by the end or by blanks and
// the next "key=" is taken literally, so "file='" + path + "'" works for a path such as
// "Tom's a.png" too. QuoteImageValue escapes any value safely. A text that does not start with
// "key=" is a plain file path.

#include <optional>
#include <string>

#include "kit/base/geometry.h"
#include "kit/layout/layout_item.h"
#include "kit/layout/size_value.h"

namespace ui {

struct ImageAttribute {
    std::wstring file;
    std::optional<SizeValue> width;
    std::optional<SizeValue> height;
    std::optional<UiRect> dest;
    UiRect source;
    UiMargin corner;
    int fade = 255;
    bool xTiled = false;
    bool yTiled = false;
    std::optional<HorAlign> halign;
    std::optional<VerAlign> valign;
    bool adaptiveDestRect = false;
    int playCount = -1;
    int rotatePeriodMs = 0;

    // Parses an image string (see above). False when it is malformed (an unknown quote, a value
    // that does not parse); `attribute` is unchanged then. An empty text gives an empty file.
    static bool Parse(const std::wstring& text, ImageAttribute& attribute);

    // Where the picture of natural size `imageSize` is drawn inside `rect`:
    // - dest: that rectangle, relative to `rect`;
    // - adaptive_dest_rect: scaled to fit `rect` keeping its proportions, then aligned (centred
    //   when no alignment is given);
    // - width/height or an alignment given: that size (missing ones: the natural size, shrunk
    //   with its proportions when it is larger than `rect`), aligned in `rect`;
    // - nothing given: the whole of `rect` (the picture is stretched).
    UiRect CalcDestRect(const UiRect& rect, UiSize imageSize) const;
};

// The value between apostrophes, with apostrophes doubled: "file=" + QuoteImageValue(path).
std::wstring QuoteImageValue(const std::wstring& value);

}  // namespace ui
