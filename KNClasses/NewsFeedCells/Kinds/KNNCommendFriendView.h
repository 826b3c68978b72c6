#pragma once
// One page of the people-you-may-know card: the person's head, name and reason with an add-friend button, or
// the card's closing "更多好友" page that opens the full list. A tap on the page opens the person's home (or
// the public page's); the button asks for friendship through the send queue and shows "已发送" at once.
//
// Main thread only.

#include "KCCommon/KNNAddFriendRequest.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSocialGraphicFeedItem.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <optional>

class AddFriendButton : public ui::Button {
public:
    static constexpr std::string_view kAddTitle = "加为好友";
    static constexpr std::string_view kSentTitle = "已发送";

    // The button of the record at `index` of the card; it writes "already_add" into that record.
    static std::shared_ptr<AddFriendButton> create(const gfx::Rect& frame,
                                                   const std::shared_ptr<KNNSocialGraphicFeedItem>& item, size_t index);
    explicit AddFriendButton(const gfx::Rect& frame);
    // Now the button of the record at `index`: its title and state follow that record.
    void showRecord(const std::shared_ptr<KNNSocialGraphicFeedItem>& item, size_t index);

    void addFriendButtonActionWithoutMessage();
    void changeButtonStatus(bool added);
    // The look of the blue button: stretched backgrounds and the skin's small-button title style.
    void applySkin();
    static void styleBlueButton(ui::Button& button);

private:
    const base::Value* record() const;
    void addFriendSucceed(const base::Notification& notification);

    std::weak_ptr<KNNSocialGraphicFeedItem> item_;
    size_t index_ = 0;
    KNNAddFriendRequest addFriendRequest_;
    base::ObserverToken sentObserver_;
};

class KNNCommendFriendView : public ui::View {
public:
    static constexpr double kPageWidth = 284;
    static constexpr double kPageHeight = 84;

    // `index` below the item's records: that person's page; `isEnd`: the closing page.
    static std::shared_ptr<KNNCommendFriendView> create(const std::shared_ptr<KNNSocialGraphicFeedItem>& item,
                                                        size_t index, bool isEnd);
    template <class Page>
    static std::shared_ptr<Page> make(const std::shared_ptr<KNNSocialGraphicFeedItem>& item, size_t index, bool isEnd) {
        auto page = std::make_shared<Page>(item, index, isEnd);
        page->build();
        return page;
    }
    KNNCommendFriendView(const std::shared_ptr<KNNSocialGraphicFeedItem>& item, size_t index, bool isEnd);

    // The page made over for the record at `index` of another card, keeping its subviews: what a new page
    // would show. False, with the page left alone, when it is the other kind of page or cannot be reused.
    bool showRecord(const std::shared_ptr<KNNSocialGraphicFeedItem>& item, size_t index, bool isEnd);

    // The framed background the card's pages share, stretched between caps of 5.
    static gfx::ImagePtr pageBackground();

    int64_t feedId() const;
    bool isEndView() const { return isEndView_; }
    const ui::LabelPtr& nameLabel() const { return nameLabel_; }
    const ui::LabelPtr& reasonLabel() const { return reasonLabel_; }
    const ui::LabelPtr& moreFriendLabel() const { return moreFriendLabel_; }
    const std::shared_ptr<AddFriendButton>& addfriendbtn() const { return addfriendbtn_; }
    const ui::ImageViewPtr& friendview() const { return friendview_; }

    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void changeSkinAction();

protected:
    // The name line's top.
    virtual double nameTop() const { return 24; }
    // The page's button, added last; the people page's asks for friendship.
    virtual void addActionButton();
    // Whether the page may show another record (a page waiting for an answer may not).
    virtual bool reusable() const { return true; }
    // The button set as for a new page of the current record.
    virtual void resetActionButton();
    const base::Value* record() const;
    const std::weak_ptr<KNNSocialGraphicFeedItem>& cardItem() const { return item_; }
    size_t recordIndex() const { return index_; }

private:
    void build();
    void fill();

    std::weak_ptr<KNNSocialGraphicFeedItem> item_;
    size_t index_ = 0;
    bool isEndView_ = false;
    ui::ImageViewPtr backgroundImage_;
    ui::ImageViewPtr photoLayerImage_;
    ui::ImageViewPtr friendview_;
    ui::LabelPtr nameLabel_;
    ui::LabelPtr reasonLabel_;
    ui::LabelPtr moreFriendLabel_;
    std::shared_ptr<AddFriendButton> addfriendbtn_;
};
