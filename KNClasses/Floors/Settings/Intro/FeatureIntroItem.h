#pragma once
// One picture introduction of the feature-introduction table: the picture laid over the whole window, where and
// how opaque, and the counter in the user defaults of how often it was shown (app-wide, not per member).
//
// Main thread only.

#include "platform/gfx/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>

class FeatureIntroItem {
public:
    static std::shared_ptr<FeatureIntroItem> featureIntroItemWithResKey(std::string resKey, std::string resPath,
                                                                        const gfx::Rect& frame, double alpha);
    FeatureIntroItem(std::string resKey, std::string resPath, const gfx::Rect& frame, double alpha);

    // The user-defaults key of the counter.
    const std::string& resKey() const { return resKey_; }
    // The picture's name among the resources.
    const std::string& resPath() const { return resPath_; }
    // Window points.
    const gfx::Rect& frame() const { return frame_; }
    double alpha() const { return alpha_; }

    // The counter: 0 when none is stored.
    int64_t showedNum() const;
    // One more, written to disk at once.
    void addShowedNum();
    // That number, written to disk at once.
    void resetShowedNum(int64_t number);

private:
    std::string resKey_;
    std::string resPath_;
    gfx::Rect frame_;
    double alpha_;
};
