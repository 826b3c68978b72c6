#pragma once
// A small badge of the settings rows: the stretched skin picture "set_tip_bg" with a centred white text over
// it ("已关注", "新版本").
//
// Main thread only.

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>

class KNSetTipView : public ui::View {
public:
    static std::shared_ptr<KNSetTipView> create(const gfx::Rect& frame);
    explicit KNSetTipView(const gfx::Rect& frame);

    const std::shared_ptr<ui::Label>& textLabel() const { return textLabel_; }

private:
    std::shared_ptr<ui::Label> textLabel_;
};
