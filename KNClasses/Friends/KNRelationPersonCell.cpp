/*
 * Shows one person of a relation list and passes on taps on the head and the button. The
 * constructor sets just the cell's style; the first setRecord with a dictionary builds the views,
 * so layout can run on a cell that has none yet. setRecord also stores the id with which
 * headImageClicked later chooses the home to open. The static helpers at the end keep no state and
 * serve the screens that list these rows.
 */
#include "KNClasses/Friends/KNRelationPersonCell.h"

#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"
#include "KNClasses/Floors/Heads/KNUserHead.h"
#include "KNClasses/Floors/Shell/Screens/UIViewKNNavigation.h"
#include "KNClasses/Home/HomeRoutes.h"

#include "KCCommon/KCUser.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

KNRelationPersonCell::KNRelationPersonCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setAccessoryType(ui::TableViewCellAccessoryType::None);
}

void KNRelationPersonCell::build() {
    headBackGroundImageView_ = ui::ImageView::create(KCResManager::sharedInstance()->imageForKey("head_bg"));
    contentView()->addSubview(headBackGroundImageView_);
    headImageView_ = KNUserHead::create({10, 5, 35, 35});
    headImageView_->setUserInteractionEnabled(true);
    // Bound weakly because the cell holds the head: a strong reference back from the tap handler
    // would keep both alive for good.
    UIImageViewWebCache::addTargetForTouch(
        headImageView_,
        base::bindWeak(this, [](KNRelationPersonCell& cell, ui::TapGestureRecognizer&) { cell.headImageClicked(); }));
    contentView()->addSubview(headImageView_);
    nameLabel_ = ui::Label::create({53, 14, 150, 15});
    nameLabel_->setBackgroundColor(gfx::Color::clearColor());
    contentView()->addSubview(nameLabel_);
}

void KNRelationPersonCell::setRecord(const base::Value& record, std::string_view buttonTitle) {
    // Checked before anything is built or changed, so after a record of another type the row still
    // shows the person it had, with the matching id.
    if (!record.isDictionary()) {
        return;
    }
    if (!nameLabel_) {
        build();
    }
    const auto skin = KCResManager::sharedInstance();
    userId_ = KCFriendItem::integerOf(record["uid"]);
    const std::string name = KCFriendItem::textOf(record["name"]);
    nameLabel_->setText(name.empty() ? std::string(kNoName) : name);
    if (const auto head = record["tinyurl"].asString()) {
        headImageView_->setImageWithResetURL(*head, {35, 35}, skin->imageForKey("main_head_profile"));
    }
    // A new button each time, so a reused row never keeps another person's state.
    if (actionButton_) {
        actionButton_->removeFromSuperview();
    }
    // A provisional frame; layoutSubviews moves the button to fit the row's real width and height.
    actionButton_ = ui::Button::create({236, 15, 65, 30});
    actionButton_->setBackgroundColor(gfx::Color::clearColor());
    actionButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30"),
                                      ui::ControlStateNormal);
    actionButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30_hl"),
                                      ui::ControlStateHighlighted);
    actionButton_->setTitle(std::string(buttonTitle), ui::ControlStateNormal);
    actionButton_->setTitle(std::string(buttonTitle), ui::ControlStateHighlighted);
    actionButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNRelationPersonCell& cell, ui::Control&) { cell.buttonClicked(); }));
    contentView()->addSubview(actionButton_);
    // The skin comes after the new button is made, since styling given to the previous button went
    // away with it.
    skin->setLabel(nameLabel_.get(), "4ListMainLabel");
    skin->setButton(actionButton_.get(), "10ButtonLittleHightLight", false);
    setBackgroundView(ui::ImageView::create(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_bg")));
    // Asks for a layout pass, because the fresh button still has its provisional frame.
    setNeedsLayout();
}

void KNRelationPersonCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    // True until the first usable record. build makes the head and its background together, so
    // this one test covers both.
    if (!headImageView_) {
        return;
    }
    headImageView_->setBackgroundColor(gfx::Color::clearColor());
    const gfx::Rect head = headImageView_->frame();
    // For the head at (10, 5) the 51-point frame starts at (-1, -3), so it reaches past the
    // picture on all four sides.
    headBackGroundImageView_->setFrame({head.x() - 11, head.y() - 8, 51, 51});
    if (actionButton_) {
        // In a row 320 wide and 48 high this gives x 250 and y 9, leaving 5 points free at the
        // right.
        actionButton_->setFrame({bounds().width() - 70, (bounds().height() - 30) / 2, 65, 30});
    }
}

void KNRelationPersonCell::headImageClicked() {
    const auto navigation = UIViewKNNavigation::navigationController(*this);
    // An id of 0 is also the value before any record came, so there is nobody to open.
    if (!navigation || userId_ == 0) {
        return;
    }
    if (KCUser::isPageUser(userId_)) {
        HomeRoutes::kPageHome.pushOn(navigation, {userId_});
    } else {
        HomeRoutes::kUserHome.pushOn(navigation, {userId_, std::nullopt, std::nullopt});
    }
}

ui::HUDPtr KNRelationPersonCell::showLoading(const ui::ViewPtr& view) {
    const gfx::Size screen = gfx::Screen::size();
    // On a 320 by 480 screen the frame is (90, 150, 140, 140), 20 points above the middle. It is
    // worked out from the screen, not from the view's own size.
    auto hud = ui::HUD::create(gfx::Rect{(screen.width - 140) / 2, (screen.height - 140) / 2 - 20, 140, 140});
    hud->setUserInteractionEnabled(false);
    // Lets hideLoading simply hide the display and drop the pointer, with no removal of its own.
    hud->setRemoveFromSuperViewOnHide(true);
    hud->setLabelText("加载中...");
    view->addSubview(hud);
    hud->show(true);
    return hud;
}

void KNRelationPersonCell::hideLoading(ui::HUDPtr& hud) {
    if (hud) {
        hud->hide(false);
        // Clears the caller's own pointer, so a second call does nothing.
        hud = nullptr;
    }
}

bool KNRelationPersonCell::paintList(const std::shared_ptr<ui::TableView>& table, KCResManager& manager) {
    if (!table) {
        return false;
    }
    // A skin without this colour leaves the table's background as it was, and the result is still
    // true.
    if (const auto colour = manager.colorForKey("38aFriendListBackgroundColor")) {
        table->setBackgroundColor(*colour);
    }
    return true;
}
