#pragma once
// The base of the button bars at the foot of the guide, match, sync and permission screens: a stretched skin
// background and the two wide button styles, blue for a screen's action and white for the other. The hosting
// screen tells its bar whenever its list's marks change (resetForMarkChange, true when nothing is marked); each
// bar decides what that enables.
//
// Main thread only.

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

class KNBottomBaseView : public ui::View {
public:
    static constexpr double kButtonHeight = 41;
    static constexpr double kCentredWidth = 306;

    explicit KNBottomBaseView(const gfx::Rect& frame);
    virtual void resetForMarkChange(bool noneMarked) { (void)noneMarked; }

    static ui::ButtonPtr blueCustomButtonWithFrame(const gfx::Rect& frame, const std::string& title);
    static ui::ButtonPtr whiteCustomButtonWithFrame(const gfx::Rect& frame, const std::string& title);
    // x of a 306-point button centred on the screen.
    static double centredButtonX();
    const std::shared_ptr<ui::ImageView>& bgView() const { return bgView_; }

private:
    std::shared_ptr<ui::ImageView> bgView_;
};
