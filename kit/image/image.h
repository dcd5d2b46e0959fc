#pragma once
// A control's picture: its image string, the parsed attribute, and the state of its animation
// (the frame of an animated picture, or the angle of a spinning one), advanced by UI-thread
// timers that stop when the picture changes or its holder goes away. UI thread only.

#include <functional>
#include <string>

#include "kit/base/weak_callback.h"
#include "kit/image/image_attribute.h"
#include "kit/render/image_info.h"

namespace ui {

class TimerManager;

class Image {
public:
    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // False (nothing changed) when the string does not parse. Stops a running animation.
    bool SetImageString(const std::wstring& imageString);
    const std::wstring& GetImageString() const { return m_imageString; }
    const ImageAttribute& GetAttribute() const { return m_attribute; }
    bool IsEmpty() const { return m_attribute.file.empty(); }

    int GetFrame() const { return m_frame; }
    double GetRotation() const { return m_rotation; }
    bool IsAnimating() const { return m_animation.HasUsed(); }

    // Starts advancing frames (an image of several frames) or the angle (a spinning picture:
    // "rotate" in the string, else `defaultRotateMs` from the definitions) on `timers`, calling
    // `repaint` after each step; does nothing when already running or when the picture does not
    // move. A finite play_count stops on the last frame.
    void StartAnimation(const ImageInfo& info, int defaultRotateMs, TimerManager& timers,
                        std::function<void()> repaint);
    void StopAnimation();

private:
    void ScheduleNextFrame(TimerManager& timers);

    static constexpr int kRotationSteps = 12;

    std::wstring m_imageString;
    ImageAttribute m_attribute;
    WeakCallbackFlag m_animation;
    std::function<void()> m_repaint;
    std::vector<int> m_frameDelays;
    int m_frame = 0;
    int m_playedLoops = 0;
    double m_rotation = 0;
};

}  // namespace ui
