#pragma once
// One page of the recommended-groups card: the group's picture, name, place and member count with a "加入"
// (join) and a "聊天" (chat) button. The page only reports its taps (27 join, 28 the page, 29 chat) to the
// handler the card gives it; the feed decides what they do. A page beyond the card's records shows nothing
// and reports nothing.
//
// Main thread only.

#include "platform/base/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class KNNLBSGroupRecommendedView : public ui::View {
public:
    static constexpr double kPageStride = 278;
    static constexpr double kPageWidth = 270;
    static constexpr double kPageHeight = 80;
    static constexpr int32_t kJoinAction = 27;
    static constexpr int32_t kOpenAction = 28;
    static constexpr int32_t kChatAction = 29;
    static constexpr std::string_view kJoinTitle = "加入";
    static constexpr std::string_view kChatTitle = "聊天";

    using TapHandler = std::function<void(int32_t code, size_t index, KNNLBSGroupRecommendedView& page)>;

    // The page of the record at `index` of the card's records; an empty page beyond them.
    static std::shared_ptr<KNNLBSGroupRecommendedView> create(const std::optional<base::Array>& records, size_t index);
    KNNLBSGroupRecommendedView(const std::optional<base::Array>& records, size_t index);

    void setTapHandler(TapHandler handler) { tapHandler_ = std::move(handler); }
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;

    bool hasRecord() const { return record_.isDictionary(); }
    const ui::ImageViewPtr& headView() const { return headView_; }
    const ui::LabelPtr& nameLabel() const { return nameLabel_; }
    const ui::LabelPtr& placeLabel() const { return placeLabel_; }
    const ui::LabelPtr& memberLabel() const { return memberLabel_; }
    const std::shared_ptr<ui::Button>& joinButton() const { return joinButton_; }
    const std::shared_ptr<ui::Button>& chatButton() const { return chatButton_; }

private:
    void build();
    void report(int32_t code);
    std::shared_ptr<ui::Button> makeButton(std::string_view title, bool blue, double x, int32_t code);

    base::Value record_;
    size_t index_ = 0;
    TapHandler tapHandler_;
    ui::ImageViewPtr headView_;
    ui::LabelPtr nameLabel_;
    ui::LabelPtr placeLabel_;
    ui::LabelPtr memberLabel_;
    std::shared_ptr<ui::Button> joinButton_;
    std::shared_ptr<ui::Button> chatButton_;
};
