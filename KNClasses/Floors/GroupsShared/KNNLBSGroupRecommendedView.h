#pragma once
// One recommended group of the feed's recommendation card: its picture, name and description line, and a
// "加入" button. Taps go to the card's handler as action codes (27 join, 28 the card, 29 chat while the button
// reads "聊天"); the feed decides what they do and, once a join or application went through, marks the button
// "已申请" through handleDealResult. A tap after the card's record has gone from the item reports nothing.
//
// Main thread only.

#include "KNClasses/Floors/NewsFeedModel/KNNSocialGraphicFeedItem.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

class KCResManager;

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
    static constexpr std::string_view kAppliedTitle = "已申请";

    // The card's answer to a code: the code, the item, the record's index and the card.
    using Handler = std::function<void(int32_t code, const std::shared_ptr<KNNSocialGraphicFeedItem>& item,
                                       size_t index, KNNLBSGroupRecommendedView& card)>;

    // Nothing without an item or for an index past its records.
    static std::shared_ptr<KNNLBSGroupRecommendedView> initWithItem(std::shared_ptr<KNNSocialGraphicFeedItem> item,
                                                                    size_t index);
    KNNLBSGroupRecommendedView(std::shared_ptr<KNNSocialGraphicFeedItem> item, size_t index);

    // The page made over for the record at `index` of another card, keeping its subviews: what a new page
    // would show. False, with the page left alone, when the card has no record there or the page has told
    // its handler of a tap (an answer may still come to it).
    bool showRecord(std::shared_ptr<KNNSocialGraphicFeedItem> item, size_t index);

    void setDelegate(Handler handler) { delegate_ = std::move(handler); }
    void attentionButtonAction();
    void handleAction(int32_t code);
    // A successful join or application (1 or more) makes the button read "已申请" and take no more taps.
    void handleDealResult(int32_t result);
    void changeSkin(KCResManager& manager);
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

    size_t index() const { return index_; }
    int32_t type() const { return type_; }
    const ui::ImageViewPtr& imageView() const { return imageView_; }
    const ui::LabelPtr& nameLabel() const { return nameLabel_; }
    const ui::LabelPtr& content() const { return content_; }
    const std::shared_ptr<ui::Button>& attentionButton() const { return attentionButton_; }

private:
    void build();
    void fill();
    void skinButton();

    std::shared_ptr<KNNSocialGraphicFeedItem> item_;
    size_t index_ = 0;
    int32_t type_ = 0;
    Handler delegate_;
    bool reported_ = false;
    ui::ImageViewPtr imageView_;
    ui::LabelPtr nameLabel_;
    ui::LabelPtr content_;
    std::shared_ptr<ui::Button> attentionButton_;
};
