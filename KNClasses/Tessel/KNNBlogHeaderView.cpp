/*
 * Builds the header of a blog post from top to bottom: each piece is placed below the measured one
 * above it, and the view's height is then cut to the divider at the bottom. create() is the way
 * in, since construction alone stores the texts and leaves the subviews null. All colours come
 * from applySkin, which runs at build time, on each layout and on a skin change. A tap on the head
 * picture finds the navigation controller around the view and pushes the author's home.
 */
#include "KNClasses/Tessel/KNNBlogHeaderView.h"

#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"

#include "KCCommon/KCUser.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/ui/TapGestureRecognizer.h"

KNNBlogHeaderView::KNNBlogHeaderView(const gfx::Rect& frame, std::string headUrl, std::string description,
                                     std::string blogName, int64_t userID)
    : KNView(frame), headUrl_(std::move(headUrl)), description_(std::move(description)), blogName_(std::move(blogName)),
      userID_(userID) {}

std::shared_ptr<KNNBlogHeaderView> KNNBlogHeaderView::create(const gfx::Rect& frame, std::string headUrl,
                                                             std::string description, std::string blogName,
                                                             int64_t userID) {
    auto header =
        KNView::make<KNNBlogHeaderView>(frame, std::move(headUrl), std::move(description), std::move(blogName), userID);
    // A separate step because build() calls shared_from_this(), which works only once a shared_ptr
    // owns the view; the constructor is too early for it.
    header->build();
    return header;
}

void KNNBlogHeaderView::build() {
    const double width = UIDeviceIdentifierAddition::screenWidth();
    const auto skin = KCResManager::sharedInstance();
    headImageView_ = ui::ImageView::create({5, 6, 35, 35});
    UIImageViewWebCache::setImageWithURL(headImageView_, headUrl_, skin->imageForKey("main_head_profile"));
    headImageView_->setUserInteractionEnabled(true);
    // Weak, because the header owns the picture and the picture's recognizer owns the callback; a
    // strong pointer would close that circle.
    const std::weak_ptr<KNNBlogHeaderView> weak = std::static_pointer_cast<KNNBlogHeaderView>(shared_from_this());
    headImageView_->addGestureRecognizer(ui::TapGestureRecognizer::create(
        base::bindWeak(weak, [](KNNBlogHeaderView& self, ui::TapGestureRecognizer&) { self.userHeadClick(); })));
    addSubview(headImageView_);

    blogNameLabel_ = ui::Label::create();
    blogNameLabel_->setFont(gfx::Font::boldSystemFont(20));
    blogNameLabel_->setNumberOfLines(0);
    blogNameLabel_->setText(blogName_);
    blogNameLabel_->setBackgroundColor(gfx::Color::clearColor());
    // The title may wrap over many lines, so its height is measured first, at the width left of
    // the text column: on a 320-point screen 320 - 46 - 10 = 264.
    const gfx::Size title = blogNameLabel_->sizeThatFits({width - kTitleLeft - 10, 10000});
    blogNameLabel_->setFrame({kTitleLeft, 7, title.width, title.height});
    addSubview(blogNameLabel_);

    // Placed from the title's measured height. A title 24 points high puts this line at y 39 and
    // its bottom at 51, the divider at 58, and so makes the header 59 high.
    blogDescriptionLabel_ = ui::Label::create({kTitleLeft, 7 + title.height + 8, width - kTitleLeft, 12});
    blogDescriptionLabel_->setTextAlignment(gfx::TextAlignment::Left);
    blogDescriptionLabel_->setText(description_);
    blogDescriptionLabel_->setNumberOfLines(1);
    blogDescriptionLabel_->setBackgroundColor(gfx::Color::clearColor());
    addSubview(blogDescriptionLabel_);

    const gfx::Rect description = blogDescriptionLabel_->frame();
    gapLine_ = ui::ImageView::create({0, description.y() + description.height() + 8 - 1, width, 1});
    addSubview(gapLine_);
    // Needs the labels and the divider to exist, as applySkin dereferences them unchecked.
    applySkin(*skin);
    const gfx::Rect frame = this->frame();
    // Replaces the caller's height with the fitted one; position and width stay as given.
    setFrame({frame.x(), frame.y(), frame.width(), gapLine_->frame().y() + 1});
}

void KNNBlogHeaderView::applySkin(KCResManager& manager) {
    if (const auto colour = manager.colorForKey("_newsFeedDivider")) {
        gapLine_->setBackgroundColor(*colour);
    }
    if (const auto colour = manager.colorForKey("_comment_feed_bg_color")) {
        setBackgroundColor(*colour);
    }
    manager.setLabel(blogDescriptionLabel_.get(), "_newsFeedCommentTime");
    // Set after the skin has styled the label, so that 12 points, which the 12-point frame is made
    // for, holds whatever the style brings.
    blogDescriptionLabel_->setFont(gfx::Font::systemFont(12));
    if (const auto colour = manager.colorForKey("_newsFeedShareTargetBlogTitle")) {
        blogNameLabel_->setTextColor(*colour);
    }
}

void KNNBlogHeaderView::layoutSubviews() {
    KNView::layoutSubviews();
    // The divider is the last subview build() creates, so when it exists the labels do too. A
    // layout or skin change before that is passed over.
    if (gapLine_) {
        applySkin(*KCResManager::sharedInstance());
    }
}

void KNNBlogHeaderView::changeSkinAction(KCResManager& manager) {
    if (gapLine_) {
        applySkin(manager);
    }
}

void KNNBlogHeaderView::userHeadClick() {
    const auto navigation = KNNavigation::navigationControllerForSource(*this);
    if (!navigation) {
        return;
    }
    std::shared_ptr<ui::ViewController> screen;
    // A page's home takes the bare id, while a user's home takes a dictionary that also carries
    // the head picture's address.
    if (KCUser::isPageUser(userID_)) {
        if (const KNControllerClass* page = KNControllerFactory::classNamed("KNNPublicPageHomeViewController")) {
            screen = KNControllerFactory::invoke(*page, "initWithPageId:", {base::Value(userID_)});
        }
    } else if (const KNControllerClass* home = KNControllerFactory::classNamed("KNNUserHomeViewController")) {
        base::Dictionary info{{"id", base::Value(userID_)}, {"head_url", base::Value(headUrl_)}};
        screen = KNControllerFactory::invoke(*home, "initWithUserInfo:", {base::Value(std::move(info))});
    }
    if (screen) {
        navigation->pushViewController(std::move(screen), true);
    }
}
