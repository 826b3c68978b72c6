#pragma once
// The "可能认识的人" section header over a list of proposed people: the find-people hub's and the notice
// centre's.
//
// Main thread only.

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <string_view>

class KNHeadViewForFind final : public ui::View {
public:
    static constexpr std::string_view kTitle = "可能认识的人";
    static constexpr double kHeight = 23;

    static std::shared_ptr<KNHeadViewForFind> create(const gfx::Rect& frame);
    explicit KNHeadViewForFind(const gfx::Rect& frame) : ui::View(frame) {}

    void changeSkinAction();
    const std::shared_ptr<ui::ImageView>& bgView() const { return bgView_; }
    const std::shared_ptr<ui::Label>& label() const { return label_; }

private:
    std::shared_ptr<ui::ImageView> bgView_;
    std::shared_ptr<ui::Label> label_;
};
