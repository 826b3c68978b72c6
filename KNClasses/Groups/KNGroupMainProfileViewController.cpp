#include "KNClasses/Groups/KNGroupMainProfileViewController.h"

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Groups/KNGroupManager.h"
#include "KNClasses/Shell/Main/KNNavigation.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"

#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/Screen.h"
#include "platform/ui/ImageView.h"

namespace {

std::shared_ptr<ui::Label> groupPageLabel(const gfx::Rect& frame, const gfx::Font& font, gfx::Color colour) {
    auto label = ui::Label::create(frame);
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setFont(font);
    label->setTextColor(colour);
    label->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    return label;
}

} // namespace

void KNGroupMainProfileViewController::registerClass() {
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNGroupMainProfileViewController>(std::string(kClassName)));
}

void KNGroupMainProfileViewController::initWithParams(const base::Value& params) {
    params_ = params;
}

void KNGroupMainProfileViewController::loadView() {
    KNNavigationViewController::loadView();
    const double w = gfx::Screen::size().width;
    auto& skin = *KCResManager::getInstance();
    setTitle(std::string(kTitle));
    view()->setBackgroundColor(skin.colorForKey("_comment_cell_bg_color"));

    auto card = ui::View::create(gfx::Rect(10, 54, w - 20, 110));
    card->setBackgroundColor(gfx::Color::whiteColor());
    card->layer()->setCornerRadius(6);
    view()->addSubview(card);
    headView_ = KNUserHead::create(gfx::Rect(10, 10, 90, 90));
    card->addSubview(headView_);
    nameLabel_ =
        groupPageLabel(gfx::Rect(112, 12, w - 150, 24), gfx::Font::boldSystemFont(18), gfx::Color::rgb255(40, 40, 40));
    card->addSubview(nameLabel_);
    numberLabel_ =
        groupPageLabel(gfx::Rect(112, 40, w - 150, 18), gfx::Font::systemFont(13), gfx::Color::rgb255(128, 128, 128));
    card->addSubview(numberLabel_);
    auto memberIcon = ui::ImageView::create(gfx::Rect(112, 63, 15, 15));
    memberIcon->setImage(skin.imageForKey("lbs_item_cell_member_icon"));
    card->addSubview(memberIcon);
    memberLabel_ =
        groupPageLabel(gfx::Rect(132, 61, 80, 18), gfx::Font::systemFont(13), gfx::Color::rgb255(128, 128, 128));
    card->addSubview(memberLabel_);
    auto placeIcon = ui::ImageView::create(gfx::Rect(112, 83, 15, 15));
    placeIcon->setImage(skin.imageForKey("lbs_item_cell_location_icon"));
    card->addSubview(placeIcon);
    placeLabel_ =
        groupPageLabel(gfx::Rect(132, 81, w - 170, 18), gfx::Font::systemFont(13), gfx::Color::rgb255(128, 128, 128));
    card->addSubview(placeLabel_);

    descriptionTitle_ =
        groupPageLabel(gfx::Rect(20, 176, w - 40, 20), gfx::Font::boldSystemFont(15), gfx::Color::rgb255(79, 79, 79));
    descriptionTitle_->setText("群介绍");
    view()->addSubview(descriptionTitle_);
    descriptionLabel_ =
        groupPageLabel(gfx::Rect(20, 200, w - 40, 60), gfx::Font::systemFont(14), gfx::Color::rgb255(100, 100, 100));
    descriptionLabel_->setNumberOfLines(3);
    view()->addSubview(descriptionLabel_);

    chatButton_ = ui::Button::create(gfx::Rect(20, 276, w - 40, 43));
    chatButton_->setTitle(std::string(kChatTitle));
    chatButton_->setTitleColor(gfx::Color::whiteColor());
    chatButton_->titleLabel()->setFont(gfx::Font::systemFont(17));
    chatButton_->setBackgroundImage(
        UIImageKNAdditions::middleStretchableImageWithOutSupportSkin("setting_chatbtn_normal"));
    chatButton_->setBackgroundImage(
        UIImageKNAdditions::middleStretchableImageWithOutSupportSkin("setting_chatbtn_hover"),
        ui::ControlStateHighlighted);
    chatButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { goChat(); });
    chatButton_->setHidden(true);
    view()->addSubview(chatButton_);
    view()->bringSubviewToFront(navBar());
}

void KNGroupMainProfileViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    const std::weak_ptr<KNGroupMainProfileViewController> weak =
        std::static_pointer_cast<KNGroupMainProfileViewController>(shared_from_this());
    groupItem_ = KNGroupManager::sharedInstance()->getGroupProfile(
        params_,
        [weak](const KNGroupItemPtr& group) {
            if (const auto self = weak.lock()) {
                self->groupItem_ = group;
                self->showGroup();
            }
        },
        [weak](const KNGroupResultCommonItem& result) {
            if (const auto self = weak.lock()) {
                self->showSimpleHUD(result.resultMessage);
            }
        });
    showGroup();
}

void KNGroupMainProfileViewController::showGroup() {
    if (!groupItem_ || !nameLabel_) {
        return;
    }
    const auto& group = *groupItem_;
    headView_->setImageWithResetURL(group.groupImageHeadUrl, gfx::Size(90, 90),
                                    KCResManager::getInstance()->imageForKey("lbs_group_head_default"));
    nameLabel_->setText(group.groupName.empty() ? "群" + std::to_string(group.groupId) : group.groupName);
    numberLabel_->setText(group.groupNumber.empty() ? std::string() : "群号 " + group.groupNumber);
    memberLabel_->setText(group.groupMemberCount > 0
                              ? std::to_string(group.groupMemberCount) + "/" + std::to_string(group.groupMemberCapacity)
                              : std::string());
    placeLabel_->setText(group.poiName);
    descriptionLabel_->setText(group.groupDescription);
    // Only a member talks in the group's room.
    chatButton_->setHidden(!group.hasAlreadyJoined);
}

void KNGroupMainProfileViewController::goChat() {
    if (!groupItem_) {
        return;
    }
    ChatRoutes::kDialogue.pushOn(navigationController(),
                                 {std::to_string(static_cast<uint32_t>(groupItem_->groupId)), groupItem_->groupName,
                                  "YES", ChatRoutes::Dialogue::talkDomain()});
}
