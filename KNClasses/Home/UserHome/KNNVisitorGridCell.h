#pragma once
// One visitor of a visitor grid: the head picture over the name and the time of the visit, on a pressable
// background that reports the tap to the grid's delegate. It keeps the look it got at creation.
//
// Main thread only.

#include "KNClasses/Floors/Heads/KNUserHead.h"
#include "KNClasses/Home/UserHome/KNGridView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <memory>
#include <string_view>

class KNNVisitorGridCell : public KNGridCell {
public:
    static constexpr double kHeadSide = 50;

    static std::shared_ptr<KNNVisitorGridCell> create(const gfx::Rect& frame, std::string_view headUrl);
    explicit KNNVisitorGridCell(const gfx::Rect& frame);

    void didSelectCell() { tappedCell(); }

    const ui::ButtonPtr& background() const { return background_; }
    const std::shared_ptr<KNUserHead>& head() const { return head_; }
    const std::shared_ptr<ui::Label>& name() const { return name_; }
    const std::shared_ptr<ui::Label>& time() const { return time_; }

private:
    ui::ButtonPtr background_;
    std::shared_ptr<KNUserHead> head_;
    std::shared_ptr<ui::Label> name_;
    std::shared_ptr<ui::Label> time_;
};
