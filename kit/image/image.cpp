/*
 * Keeps a picture's animation state and drives it from TimerManager timers tied to the weak flag
 * m_animation. Cancelling that flag drops every pending tick, which is how StopAnimation, a new
 * image string and a finished play count end the animation. A spinning picture uses one repeating
 * timer that adds 30 degrees per tick. An animated picture chains one-shot timers, each scheduling
 * the next with that frame's delay.
 */
#include "kit/image/image.h"

#include <algorithm>

#include "kit/thread/timer_manager.h"

namespace ui {

bool Image::SetImageString(const std::wstring& imageString) {
    ImageAttribute attribute;
    if (!ImageAttribute::Parse(imageString, attribute)) return false;
    StopAnimation();
    m_imageString = imageString;
    m_attribute = std::move(attribute);
    return true;
}

void Image::StopAnimation() {
    m_animation.Cancel();
    m_repaint = nullptr;
    m_frame = 0;
    m_playedLoops = 0;
    m_rotation = 0;
}

void Image::StartAnimation(const ImageInfo& info, int defaultRotateMs, TimerManager& timers,
                           std::function<void()> repaint) {
    // A running animation (see IsAnimating) is not started twice.
    if (m_animation.HasUsed() || IsEmpty()) return;
    const int rotateMs = m_attribute.rotatePeriodMs > 0 ? m_attribute.rotatePeriodMs : defaultRotateMs;
    if (rotateMs > 0) {
        m_repaint = std::move(repaint);
        // Twelve steps per turn: rotate='1200' gives a 100 ms tick, and periods under 12 ms floor
        // to a 1 ms tick.
        const uint32_t step = static_cast<uint32_t>(std::max(1, rotateMs / kRotationSteps));
        timers.AddTimer(m_animation.GetWeakFlag(), [this] {
            m_rotation += 360.0 / kRotationSteps;
            if (m_rotation >= 360.0) m_rotation -= 360.0;
            if (m_repaint) m_repaint();
        }, step, TimerManager::kRepeatForever);
        return;
    }
    if (info.frameCount <= 1 || m_attribute.playCount == 0) return;
    // A finite play count that is already used up does not restart until StopAnimation resets the
    // loop counter.
    if (m_playedLoops > 0 && m_attribute.playCount > 0 && m_playedLoops >= m_attribute.playCount) return;
    m_repaint = std::move(repaint);
    m_frameDelays = info.frameDelaysMs;
    // Frames without a given delay get 100 ms and surplus delays are dropped, so there is exactly
    // one delay per frame.
    m_frameDelays.resize(static_cast<size_t>(info.frameCount), 100);
    ScheduleNextFrame(timers);
}

void Image::ScheduleNextFrame(TimerManager& timers) {
    // Delays under 10 ms are raised to 10 ms; m_frame stays a valid index because the tick wraps
    // it to 0 at the last frame.
    const int delay = std::max(10, m_frameDelays.at(static_cast<size_t>(m_frame)));
    timers.AddTimer(m_animation.GetWeakFlag(), [this, &timers] {
        const int count = static_cast<int>(m_frameDelays.size());
        // With play_count='2' and 3 frames, the ticks show 0,1,2,0,1,2 and stop on frame 2.
        if (m_frame + 1 >= count) {
            ++m_playedLoops;
            if (m_attribute.playCount > 0 && m_playedLoops >= m_attribute.playCount) {
                // Finished: keep the last frame and let the flag go.
                m_animation.Cancel();
                return;
            }
            m_frame = 0;
        } else {
            ++m_frame;
        }
        if (m_repaint) m_repaint();
        ScheduleNextFrame(timers);
    }, static_cast<uint32_t>(delay), 1);
}

}  // namespace ui
