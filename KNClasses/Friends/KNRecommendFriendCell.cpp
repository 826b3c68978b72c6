/*
 * Builds and fills a row for a suggested person, and turns a tap on its button into a friend
 * request plus a statistics record. Both views come from create, which constructs the object and
 * then runs build, so the subviews exist before anything fills them. Data enters through
 * resetWithFriendItem, which gives the item to the base and then paints the description and the
 * badge. addFriendAction later reads the person back through item().
 */
#include "KNClasses/Friends/KNRecommendFriendCell.h"

#include "KNClasses/Floors/Settings/KNStatistician.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/TextMeasure.h"

// --- The badge

std::shared_ptr<KNCellPopView> KNCellPopView::create(const gfx::Rect& frame) {
    auto badge = std::make_shared<KNCellPopView>(frame);
    badge->build();
    return badge;
}

void KNCellPopView::build() {
    const double width = frame().width();
    const double height = frame().height();
    bgView_ = ui::ImageView::create(UIImageKNAdditions::middleStretchableImageWithKey("findpeople_cell_pop"));
    bgView_->setFrame({0, 0, width, height});
    addSubview(bgView_);
    // For the 35 by 22 badge the row makes, this gives {5, 0.5, 25, 18}; the text shrinks to fit
    // those 25 points.
    label_ = ui::Label::create({5, 2 - 1.5, width - 10, height - 4});
    label_->setText("new");
    label_->setAdjustsFontSizeToFitWidth(true);
    label_->setTextColor(gfx::Color::whiteColor());
    label_->setBackgroundColor(gfx::Color::clearColor());
    addSubview(label_);
}

// --- The row

std::shared_ptr<KNRecommendFriendCell> KNRecommendFriendCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<KNRecommendFriendCell>(reuseIdentifier);
    // build is virtual, so it runs after construction: called from the base's constructor it would
    // not reach this class's override.
    cell->build();
    return cell;
}

void KNRecommendFriendCell::build() {
    KNFriendForFindCell::build();
    nameLabel()->setFrame({52, 11, 120, 18});
    desLabel_ = ui::Label::create({52, 32, 130, 14});
    desLabel_->setBackgroundColor(gfx::Color::clearColor());
    contentView()->addSubview(desLabel_);
    // Made but not yet added to the row. The x of 0 is replaced once a new person is shown; the y
    // and the size stay.
    popView_ = KNCellPopView::create({0, 8, 35, 22});
}

void KNRecommendFriendCell::resetWithFriendItem(const std::shared_ptr<KNRecommendFriendsItem>& item) {
    // The base sets the background, the name's skin, the button's images, the head and the button's state.
    KNFriendForFindCell::resetWithFriendItem(item);
    KCResManager::sharedInstance()->setLabel(desLabel_.get(), "5ListViceLabel");
    if (!item) {
        desLabel_->setText("");
        popView_->removeFromSuperview();
        return;
    }
    // A count of 0 gives the "may know" text, a count of 3 gives "3个共同好友".
    desLabel_->setText(item->sharedFriendsCount < 1
                           ? std::string(kMayKnowText)
                           : std::to_string(item->sharedFriendsCount) + std::string(kSharedSuffix));
    if (item->isNew) {
        // Right after the whole name, even where the label cuts it.
        const auto& name = nameLabel();
        gfx::Rect frame = popView_->frame();
        // With the label at 52, a name measuring 60 puts the badge at 112.
        frame.origin.x = name->frame().x() + gfx::TextMeasure::width(name->text(), name->font());
        popView_->setFrame(frame);
        contentView()->addSubview(popView_);
    } else {
        popView_->removeFromSuperview();
    }
}

void KNRecommendFriendCell::addFriendAction() {
    const auto& person = item();
    if (!person || person->isAdded) {
        return;
    }
    base::Dictionary params;
    // The id wins over the phone number, and 0 counts as missing for both: id 0 with number "555"
    // sends just phone_number.
    if (person->userId && *person->userId != 0) {
        params.set("uid", base::Value(*person->userId));
    } else if (person->phoneNumber && !person->phoneNumber->empty() && *person->phoneNumber != "0") {
        params.set("phone_number", base::Value(*person->phoneNumber));
    } else {
        // Nobody to ask: a request naming nobody could never be answered or marked sent.
        return;
    }
    if (person->userName && !person->userName->empty()) {
        params.set("user_name", base::Value(*person->userName));
    }
    // A type "x" under the hub tag gives "3G_iphone_SEARCH_addFriend_x"; a row whose tag was never
    // set takes the feed prefix.
    params.set("addfriendfrom",
               base::Value(std::string(tagDescription_ == kHubTag ? kHubFrom : kFeedFrom) + person->type.value_or("")));
    listenForQueuedRequest();
    // The request object is made on the first tap and kept in the cell for later ones.
    if (!addFriendRequest()) {
        addFriendRequest().emplace();
    }
    addFriendRequest()->sendFriendRequest(base::Value(std::move(params)));
    // Sent at once; the last flag of addRecordWithIdentifier opens a timer, which nothing here would close.
    KNStatistician::sharedStatistican()->addRecordFlushingImmediately("addFriend", base::Array{base::Value("5")},
                                                                      person->userId ? std::to_string(*person->userId)
                                                                                     : std::string("0"));
}
