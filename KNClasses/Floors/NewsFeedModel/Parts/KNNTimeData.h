#pragma once
// The time of one feed: milliseconds since 1970, its relative wording for feeds, and where the type icon and
// the text go in a time line. Formatted and measured once when the feed is parsed, so that a cell only places
// the frames; the wording stays as it was until relayout.
//
// Measuring runs in place on the caller's thread (font metrics are thread-safe): items are built on worker
// queues and never wait for the main thread. One thread at a time per record.

#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"

#include <cstdint>
#include <string>

class KNNTimeData {
public:
    static constexpr std::string_view kFontKey = "_newsFeedTimeAndDeviceDescribe";
    // Room between the icon and the text, and between the text and what follows it.
    static constexpr double kGap = 3;

    KNNTimeData() = default;

    // Stores the milliseconds and formats them.
    void setTime(int64_t milliseconds);
    // The same from a dictionary's "time" number.
    void parserTime(const base::Value& dictionary);
    // Formats the stored time again (the wording is relative to now).
    void relayout();

    const gfx::Rect& iconFrame() const { return iconFrame_; }
    void setIconFrame(const gfx::Rect& frame) { iconFrame_ = frame; }
    const std::string& time() const { return time_; }
    void setTimeText(std::string text) { time_ = std::move(text); }
    const gfx::Rect& timeFrame() const { return timeFrame_; }
    void setTimeFrame(const gfx::Rect& frame) { timeFrame_ = frame; }
    int64_t timeNum() const { return timeNum_; }
    // Where a line continuing after the time (a client footer) starts.
    double trailingX() const { return timeFrame_.x() + timeFrame_.width() + kGap; }

private:
    gfx::Rect iconFrame_{0, 1, 12, 12};
    std::string time_;
    gfx::Rect timeFrame_;
    int64_t timeNum_ = 0;
};
