#pragma once
// The name line at the top of a feed: the author's name as a tappable button, then the text that says what the
// author did. It only places its button and label into a parent view (a cell header or a cell) and is not
// shown itself; it is refilled for every item, and the label is added to the parent once.
//
// A VIP badge placed by the cell into the parent with tag 1001 is kept between the name and the action text.
//
// Main thread only.

#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNNTitleControlDelegate {
public:
    virtual ~KNNTitleControlDelegate() = default;
    virtual void nameButtonAction(int64_t userId) = 0;
};

class KNNTitleControl : public std::enable_shared_from_this<KNNTitleControl> {
public:
    static constexpr int kVipIconTag = 1001;
    static constexpr double kActionGap = 7;
    static constexpr double kVipGap = 2.5;

    // Nothing without a parent view. A positive maximum narrower than the frame cuts the frame to it; 0 or
    // less means no limit.
    static std::shared_ptr<KNNTitleControl> create(const gfx::Rect& frame, const std::shared_ptr<ui::View>& parent,
                                                   int32_t titleMaxWidth = -1);
    KNNTitleControl(const gfx::Rect& frame, const std::shared_ptr<ui::View>& parent, int32_t titleMaxWidth);

    // The name measured in the bold system font of 16 points; nothing without a name.
    void setName(const std::optional<std::string>& name, const std::optional<std::string>& desStr);
    // Shows the name at the line's origin, width cut to the maximum, then places the action text.
    void setName(const std::string& name, double nameWidth, const std::optional<std::string>& desStr);
    // Places the action text after the name (and the VIP badge); nothing for an empty text.
    void setAction(const std::optional<std::string>& desStr);
    void setDesLabelProperty();
    // Moves the name button to the new origin, keeping its size.
    void setFrame(const gfx::Rect& frame);
    void disableNameBtnHighLighted();

    const gfx::Rect& frame() const { return frame_; }
    const ui::ButtonPtr& nameBtn() const { return nameBtn_; }
    const ui::LabelPtr& desLabel() const { return desLabel_; }
    int64_t userId() const { return userId_; }
    void setUserId(int64_t userId) { userId_ = userId; }
    int32_t titleMaxWidth() const { return titleMaxWidth_; }
    void setTitleMaxWidth(int32_t width) { titleMaxWidth_ = width; }
    void setTitleControlDelegate(std::weak_ptr<KNNTitleControlDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<ui::View> parentView() const { return parent_.lock(); }

private:
    void nameButtonAction();

    gfx::Rect frame_;
    std::weak_ptr<ui::View> parent_;
    ui::ButtonPtr nameBtn_;
    ui::LabelPtr desLabel_;
    std::weak_ptr<KNNTitleControlDelegate> delegate_;
    int64_t userId_ = 0;
    int32_t titleMaxWidth_ = -1;
    base::SequenceChecker sequence_;
};
