#pragma once
// One visitor of a home's visitor grid: the head picture over the name and the time of the visit.
//
// Main thread only.

#include "KNClasses/Components/Heads/KNUserHead.h"
#include "KNClasses/Home/UserHome/KNGridView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <string_view>

class KNNVisitorGridCell : public KNGridCell {
public:
    static std::shared_ptr<KNNVisitorGridCell> create(const gfx::Rect& frame, std::string_view headUrl);
    explicit KNNVisitorGridCell(const gfx::Rect& frame);

    void setBackground(gfx::ImagePtr image) { background_->setImage(std::move(image)); }
    const std::shared_ptr<ui::Label>& name() const { return name_; }
    const std::shared_ptr<ui::Label>& time() const { return time_; }
    const std::shared_ptr<KNUserHead>& head() const { return head_; }

private:
    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<KNUserHead> head_;
    std::shared_ptr<ui::Label> name_;
    std::shared_ptr<ui::Label> time_;
};
