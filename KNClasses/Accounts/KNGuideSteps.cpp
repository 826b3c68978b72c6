#include "KNClasses/Accounts/KNGuideSteps.h"

#include "KNClasses/Accounts/KNCompleteInfoController.h"
#include "KNClasses/Accounts/KNUserGuideMgr.h"
#include "KNClasses/Settings/KNActionLogManager.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <any>

namespace {

// "跳过" on the bar's right, running `skip`.
template <class Screen, class F> void addSkipButton(Screen& screen, F skip) {
    const auto& bar = screen.navBar();
    bar->setRightButtonEnable(true);
    const auto& button = bar->rightButton();
    button->setFrame({button->frame().x(), button->frame().y(), 45, 44});
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("navigationbar_btn_bg"));
    button->setTitle(std::string("跳过"));
    KCResManager::getInstance()->setButton(button.get(), "3NavigationBarTitleButton", false);
    button->addTarget(&screen, ui::ControlEventTouchUpInside,
                      base::bindWeak(&screen, [skip](Screen& self, ui::Control&) { skip(self); }));
    bar->layoutIfNeeded();
}

void pushNext(ui::ViewController& screen, std::shared_ptr<ui::ViewController> next) {
    if (const auto navigation = screen.navigationController()) {
        navigation->pushViewController(std::move(next), true);
    }
}

} // namespace

std::shared_ptr<ui::ViewController> KNGuideSteps::firstStep(std::vector<base::Value> senders) {
    if (senders.empty()) {
        return KNMatchForGuideController::create();
    }
    return KNFriendsRequestForGuideController::create(std::move(senders));
}

// --- Friend requests

std::shared_ptr<KNFriendsRequestForGuideController>
KNFriendsRequestForGuideController::create(std::vector<base::Value> requests) {
    return make<KNFriendsRequestForGuideController>(std::move(requests));
}

KNFriendsRequestForGuideController::KNFriendsRequestForGuideController(std::vector<base::Value> requests)
    : requests_(std::move(requests)) {
    for (const auto& request : requests_) {
        friendItems_.push_back(KNUserGuideItem::initWithDic(request));
    }
}

void KNFriendsRequestForGuideController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    view()->setBackgroundColor(gfx::Color::rgb255(245, 245, 245));
    navBar()->setBackButtonEnable(false);
    addSkipButton(*this, [](KNFriendsRequestForGuideController& self) { self.steptoNextView(); });
    const gfx::Rect bounds = view()->bounds();
    contentView_ = KNMultiSelectView::create({0, 44, bounds.width(), bounds.height() - 44 - kBottomHeight});
    contentView_->setMarkDelegate(std::static_pointer_cast<KNFriendsRequestForGuideController>(shared_from_this()));
    std::vector<std::any> items(requests_.begin(), requests_.end());
    contentView_->resetWithCellItems(std::move(items), kGridType);
    view()->addSubview(contentView_);
    if (!friendItems_.empty()) {
        initBottomView();
    }
}

void KNFriendsRequestForGuideController::initBottomView() {
    if (bottomView_) {
        return;
    }
    const gfx::Rect bounds = view()->bounds();
    bottomView_ = ui::View::create({0, bounds.height() - kBottomHeight, 320, kBottomHeight});
    auto background = ui::ImageView::create(bottomView_->bounds());
    background->setImage(KCResManager::getInstance()->imageForKey("sync_bottom_bg"));
    bottomView_->addSubview(background);
    const auto makeButton = [this](const gfx::Rect& frame, const char* title, std::string_view image,
                                   gfx::Color titleColor) {
        auto button = ui::Button::create(frame);
        button->setTitle(std::string(title));
        button->titleLabel()->setFont(gfx::Font::systemFont(15));
        button->setTitleColor(titleColor);
        button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey(image));
        bottomView_->addSubview(button);
        return button;
    };
    ignoreBtn_ = makeButton({7, 14, 147, 41}, "忽略", "btn_white_41", gfx::Color::rgb255(40, 135, 214));
    agreeBtn_ = makeButton({166, 14, 147, 41}, "接受", "btn_blue_41", gfx::Color::whiteColor());
    view()->addSubview(bottomView_);
}

void KNFriendsRequestForGuideController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    KNUserGuideMgr::getInstance().setState(2);
    if (ignoreBtn_) {
        ignoreBtn_->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(this, [](KNFriendsRequestForGuideController& self, ui::Control&) { self.denyAction(); }));
        agreeBtn_->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(this, [](KNFriendsRequestForGuideController& self, ui::Control&) { self.agreeAction(); }));
    }
}

void KNFriendsRequestForGuideController::kelvorViewDidUnload() {
    contentView_.reset();
    bottomView_.reset();
    ignoreBtn_.reset();
    agreeBtn_.reset();
    KNNavigationViewController::kelvorViewDidUnload();
}

void KNFriendsRequestForGuideController::agreeAction() {
    answer(true);
}
void KNFriendsRequestForGuideController::denyAction() {
    answer(false);
}

void KNFriendsRequestForGuideController::answer(bool accept) {
    const std::vector<int> dealed = contentView_->getSelectedItems();
    if (dealed.empty()) {
        return;
    }
    KNUserGuideMgr::HeldLists ids;
    auto& list = accept ? ids.acceptRequests : ids.denyRequests;
    for (const int index : dealed) {
        if (index >= 0 && static_cast<size_t>(index) < friendItems_.size() && friendItems_[size_t(index)].userId) {
            list.push_back(*friendItems_[size_t(index)].userId);
        }
    }
    KNUserGuideMgr::getInstance().persistWithState(2, ids, true);
    // updateWithDealedItems: the grid, the records and the entries lose the handled indexes.
    contentView_->updateForDealedItems(dealed);
    std::vector<int> sorted = dealed;
    std::sort(sorted.rbegin(), sorted.rend());
    for (const int index : sorted) {
        if (index >= 0 && static_cast<size_t>(index) < friendItems_.size()) {
            friendItems_.erase(friendItems_.begin() + index);
            requests_.erase(requests_.begin() + index);
        }
    }
    if (friendItems_.empty()) {
        bottomView_->setHidden(true);
        steptoNextView();
    }
}

void KNFriendsRequestForGuideController::changeMarkedState(bool noneMarked) {
    if (agreeBtn_) {
        agreeBtn_->setEnabled(!noneMarked);
        ignoreBtn_->setEnabled(!noneMarked);
    }
}

void KNFriendsRequestForGuideController::steptoNextView() {
    KNActionLogManager::getInstance()->addAnActionWithHtf("10541");
    pushNext(*this, KNMatchForGuideController::create());
}

// --- Address book

void KNMatchForGuideController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    view()->setBackgroundColor(gfx::Color::rgb255(245, 245, 245));
    navBar()->setBackButtonEnable(false);
    addSkipButton(*this, [](KNMatchForGuideController& self) { self.navBarRightBtnAction(); });
    const double width = view()->bounds().width();
    auto picture = ui::ImageView::create({0, 90, width, 125});
    picture->setImage(KCResManager::getInstance()->imageForKey("overlay_empty"));
    picture->setContentMode(ui::ContentMode::Center);
    view()->addSubview(picture);
    auto label = ui::Label::create({30, 225, width - 60, 44});
    label->setText(std::string(kExplanation));
    label->setFont(gfx::Font::systemFont(14));
    label->setTextColor(gfx::Color::rgb255(110, 110, 110));
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setNumberOfLines(2);
    label->setBackgroundColor(gfx::Color::clearColor());
    view()->addSubview(label);
}

void KNMatchForGuideController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    // A guide resumed later starts here.
    KNUserGuideMgr::getInstance().persistWithStateOnly(1);
}

void KNMatchForGuideController::navBarRightBtnAction() {
    // The recommendation steps come with the friends screens; the guide goes on to the profile.
    pushNext(*this, KNCompleteInfoController::create());
}
