/*
 * Shows one public account and leads from it to a conversation. The parameters are resolved to an
 * account first, loadView then builds the views and calls show to fill them, and later parameters
 * go through refreshWithParams, which fills the same views again. Everything hangs on the optional
 * account_: while it is empty, neither show nor sendMessage does anything.
 */
#include "KNClasses/Chat/PublicAccount/KNPublicPlatformViewController.h"

#include "KNClasses/Floors/Heads/KNUserHead.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"

#include <typeinfo>

namespace {

// Stretched from its middle: the skin's pictures are smaller than the caps of the original artwork.
gfx::ImagePtr stretchedFromMiddle(std::string_view key) {
    const auto image = KCResManager::sharedInstance()->imageForKey(key);
    if (!image) {
        // Callers hand this null on as the picture, so a skin lacking the key leaves that view
        // without one.
        return nullptr;
    }
    const auto size = image->size();
    return image->stretchable(static_cast<int>(size.width / 2), static_cast<int>(size.height / 2));
}

gfx::ImagePtr sectionBackground() {
    return stretchedFromMiddle("profile_section_bg");
}

} // namespace

void KNPublicPlatformViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNPublicPlatformViewController>(std::string(kClassName)));
}

void KNPublicPlatformViewController::initWithParams(const base::Value& params) {
    // The account is looked up once, here; a later change in the manager's list reaches the page
    // through refreshWithParams. A missing id is looked up as the empty text.
    account_ = KSChatPublicAccountManager::sharedInstance()->getPublicAccountWithId(
        params["publicAccountId"].asString().value_or(""));
}

void KNPublicPlatformViewController::refreshWithParams(const base::Value& params) {
    initWithParams(params);
    // Before loadView has run, the head and labels are still null. Nothing is lost by skipping,
    // since loadView ends with show and picks up the new account then.
    if (isViewLoaded()) {
        show();
    }
}

void KNPublicPlatformViewController::loadView() {
    // The base class comes first, because the title and the root view are used right after it.
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    const auto manager = KCResManager::sharedInstance();
    const auto& root = view();
    // A skin without this colour leaves the root view's background as it was.
    if (const auto color = manager->colorForKey("_comment_cell_bg_color")) {
        root->setBackgroundColor(*color);
    }

    auto headFrame = ui::ImageView::create(gfx::Rect(8, 53, 60, 60));
    headFrame->setImage(sectionBackground());
    root->addSubview(headFrame);
    // Measured inside the frame picture: (5, 4) in a frame at (8, 53) puts the head at (13, 57) on
    // the page.
    head_ = KNUserHead::create(gfx::Rect(5, 4, 50, 50));
    headFrame->addSubview(head_);

    nameLabel_ = ui::Label::create(gfx::Rect(76, 62, 224, 16));
    nameLabel_->setFont(gfx::Font::boldSystemFont(16));
    nameLabel_->setTextColor(gfx::Color::blackColor());
    nameLabel_->setBackgroundColor(gfx::Color::clearColor());
    nameLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    root->addSubview(nameLabel_);

    auto caption = ui::Label::create(gfx::Rect(10, 129, 40, 14));
    caption->setFont(gfx::Font::systemFont(14));
    caption->setTextColor(gfx::Color::rgb255(185, 185, 185));
    caption->setBackgroundColor(gfx::Color::clearColor());
    caption->setText("介绍");
    root->addSubview(caption);

    auto descriptionFrame = ui::ImageView::create(gfx::Rect(8, 148, 304, 110));
    descriptionFrame->setImage(sectionBackground());
    // The text view sits inside this image view and gets touches, for scrolling long descriptions,
    // through it.
    descriptionFrame->setUserInteractionEnabled(true);
    root->addSubview(descriptionFrame);
    descriptionView_ = ui::TextView::create(gfx::Rect(2, 1, 300, 100));
    descriptionView_->setEditable(false);
    descriptionView_->setFont(gfx::Font::systemFont(14));
    descriptionView_->setBackgroundColor(gfx::Color::clearColor());
    descriptionFrame->addSubview(descriptionView_);

    messageButton_ = ui::Button::create(gfx::Rect(10, 269, 300, 50));
    messageButton_->setTitle(std::string("发消息"));
    messageButton_->setTitleColor(gfx::Color::white(1));
    // The system font of the same size stands in where the named font is not available.
    messageButton_->titleLabel()->setFont(gfx::Font::fontWithName("Heiti SC", 18).value_or(gfx::Font::systemFont(18)));
    messageButton_->setBackgroundImage(stretchedFromMiddle("lbs_item_cell_blue_button"), ui::ControlStateNormal);
    messageButton_->setBackgroundImage(stretchedFromMiddle("lbs_item_cell_blue_button_hl"),
                                       ui::ControlStateHighlighted);
    // The screen owns the button and the button owns this handler, so a strong pointer here would
    // keep the screen alive for good. Taking it from sharedFromThis requires the screen to be held
    // by a shared pointer before its view loads.
    const std::weak_ptr<KNPublicPlatformViewController> weak =
        std::dynamic_pointer_cast<KNPublicPlatformViewController>(sharedFromThis());
    messageButton_->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto screen = weak.lock()) {
            screen->sendMessage();
        }
    });
    root->addSubview(messageButton_);
    show();
}

void KNPublicPlatformViewController::show() {
    // Returns before touching any view, so what was shown before stays.
    if (!account_) {
        return;
    }
    head_->setImageWithResetURL(account_->headUrl, gfx::Size(50, 50),
                                KCResManager::sharedInstance()->imageForKey("chat_main_head_profile"));
    nameLabel_->setText(account_->userName);
    descriptionView_->setText(account_->accountDescription);
}

void KNPublicPlatformViewController::sendMessage() {
    if (!account_) {
        return;
    }
    if (const auto navigation = navigationController()) {
        for (const auto& screen : navigation->viewControllers()) {
            // The class is recognised by its run-time type name, without including its header.
            // That name may be mangled with extra characters around the class name, hence a search
            // for a part rather than an exact comparison.
            if (screen && std::string_view(typeid(*screen).name()).find("KSChatMucDialogueViewController") !=
                              std::string_view::npos) {
                navigation->popViewControllerAnimated(true);
                return;
            }
        }
    }
    // Reached when the stack holds no conversation screen, and also when there is no navigation
    // controller. The group flag travels as the text "NO", not as a boolean.
    KNNavigation::pushFromNavWithPath(
        std::string(kDialogueRoute),
        base::Dictionary{{"uid", base::Value(account_->userId)},
                         {"name", base::Value(account_->userName)},
                         {"group", base::Value("NO")},
                         {"domain", base::Value(KCConfig::globalConfig()->talkServerAddr())}});
}
