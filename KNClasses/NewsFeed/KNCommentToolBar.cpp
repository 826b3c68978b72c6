/*
 * Draws the strip of like, comment, count, share and more buttons and carries out the like itself.
 * Style and black flag together choose images, colours and sizes; setToolBarStyle ends in
 * setIsBlackStyle, so one call dresses the whole strip again. Changes ask for a layout pass, where
 * layoutSubviews places the buttons and reads the like state from the shared like object. Taps end
 * in buttonAction, which reports the button's type to the delegate; a like first updates the
 * object and sends its request.
 */
#include "KNClasses/NewsFeed/KNCommentToolBar.h"

#include "KNClasses/Floors/NewsFeedModel/Parts/KNCommentToolBarAnimation.h"
#include "KNClasses/Floors/Shell/Screens/UIViewKNAdditions.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>

namespace {

constexpr std::string_view kLikeTitleColorKey = "_newsFeed_User_Operation_Button_Like_Color";

// An empty name means no image and skips the look-up.
gfx::ImagePtr toolBarImage(std::string_view name) {
    return name.empty() ? nullptr : KCResManager::sharedInstance()->imageForKey(name);
}

} // namespace

std::shared_ptr<KNCommentToolBar> KNCommentToolBar::create(const gfx::Rect& frame,
                                                           std::shared_ptr<KNLikeObject> likeObject) {
    auto toolBar = KNView::make<KNCommentToolBar>(frame);
    toolBar->likeObject_ = std::move(likeObject);
    // Actions hold the toolbar weakly, so they are attached once it is owned.
    auto weak = std::weak_ptr<KNCommentToolBar>(toolBar);
    // The like button has a handler of its own, which does the like and then reports through
    // buttonAction as the other buttons do.
    toolBar->likeButton_->addTarget(
        toolBar.get(), ui::ControlEventTouchUpInside,
        base::bindWeak(weak, [](KNCommentToolBar& self, ui::Control&) { self.clickLikeButton(); }));
    for (const auto& button :
         {toolBar->commentButton_, toolBar->commentCountButton_, toolBar->moreButton_, toolBar->shareButton_}) {
        button->addTarget(toolBar.get(), ui::ControlEventTouchUpInside,
                          base::bindWeak(weak, [](KNCommentToolBar& self, ui::Control& sender) {
                              // The cast holds because this handler is attached to the four
                              // buttons of the list above, each a KNCommentToolBarButton.
                              self.buttonAction(static_cast<const KNCommentToolBarButton&>(sender));
                          }));
    }
    // The constructor ran before likeObject_ was set, so the count title is written here with the
    // real number of likes.
    toolBar->updateCommentCountButton();
    return toolBar;
}

KNCommentToolBar::KNCommentToolBar(const gfx::Rect& frame) : KNView(frame) {
    setBackgroundColor(gfx::Color::clearColor());
    // Added first, so the background lies beneath the buttons.
    bgImageView_ = ui::ImageView::create(bounds());
    bgImageView_->setBackgroundColor(gfx::Color::clearColor());
    addSubview(bgImageView_);
    likeRequest_ = KNLikeRequest::create();

    likeButton_ = makeButton(KNCommentToolBarButtonType::Like, 70);
    commentButton_ = makeButton(KNCommentToolBarButtonType::Comment, 70);
    commentButton_->setContentEdgeInsets({0, 1.5, 0, 0});
    commentCountButton_ = makeButton(KNCommentToolBarButtonType::Count, kCountButtonWidth);
    moreButton_ = makeButton(KNCommentToolBarButtonType::More, 70);
    shareButton_ = makeButton(KNCommentToolBarButtonType::Share, 70);

    lineView_ = ui::ImageView::create();
    lineView_->setImage(toolBarImage("commenttoolbar_div_line"));
    lineView_->sizeToFit();
    UIViewKNAdditions::setLeft(*lineView_, 0);
    UIViewKNAdditions::setTop(*lineView_, 0);
    addSubview(lineView_);

    // Must come after all buttons and the line exist, since it touches every one of them.
    setToolBarStyle(0);
    setIsBlackStyle(false);
}

std::shared_ptr<KNCommentToolBarButton> KNCommentToolBar::makeButton(KNCommentToolBarButtonType type, double width) {
    auto button = std::make_shared<KNCommentToolBarButton>(type);
    // A provisional frame: setToolBarStyle sets the final size, and layoutSubviews sets the
    // position.
    button->setFrame({0, 8.5, width, 27});
    configButton(*button);
    addSubview(button);
    return button;
}

gfx::Color KNCommentToolBar::buttonLabelColor() const {
    return isTranslucentStyle() ? gfx::Color::whiteColor() : gfx::Color(149 / 255.0, 149 / 255.0, 149 / 255.0, 1);
}

// The translucent style wins over the black flag: with both on, the translucent name is returned,
// and the flag decides between the other two names otherwise.
std::string KNCommentToolBar::imageName(std::string_view translucent, std::string_view dark,
                                        std::string_view normal) const {
    if (isTranslucentStyle()) {
        return std::string(translucent);
    }
    return std::string(isBlackStyle_ ? dark : normal);
}

// Sets the look shared by all buttons, including a 15 point font, so a button's own deviations
// must be applied after this call.
void KNCommentToolBar::configButton(KNCommentToolBarButton& button) {
    button.setTitleColor(buttonLabelColor(), ui::ControlStateNormal);
    button.titleLabel()->setFont(gfx::Font::systemFont(15));
    button.setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Center);
    button.setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    const auto background =
        toolBarImage(imageName("", "bl_minipub_commentbar_button_bg", "minipub_commentbar_button_bg"));
    button.setBackgroundImage(background, ui::ControlStateNormal);
    // This covers the state in which both flags are set, as when a selected button is pressed.
    button.setBackgroundImage(background, ui::ControlStateHighlighted | ui::ControlStateSelected);
    if (button.toolBarButtonType() == KNCommentToolBarButtonType::Like) {
        const auto liked = KCResManager::sharedInstance()->colorForKey(kLikeTitleColorKey);
        button.setTitleColor(liked, ui::ControlStateHighlighted);
        button.setTitleColor(liked, ui::ControlStateSelected);
    }
}

void KNCommentToolBar::setToolBarStyle(int32_t style) {
    toolBarStyle_ = style;
    for (const auto& view :
         {std::static_pointer_cast<ui::View>(moreButton_), std::static_pointer_cast<ui::View>(shareButton_),
          std::static_pointer_cast<ui::View>(lineView_)}) {
        // Style 0 is the plain strip without share, more and the dividing line; any other style
        // shows them.
        view->setHidden(style == 0);
    }
    if (style == 1) {
        bgImageView_->setImage(nullptr);
        for (const auto& button : {likeButton_, commentButton_}) {
            // Style 1 shows icons alone, so the titles go and the insets that made room for them
            // return to zero.
            button->setTitle(std::nullopt, ui::ControlStateNormal);
            button->setImageEdgeInsets({});
            button->setTitleEdgeInsets({});
        }
        // Zero means no line limit; the count title of the translucent look holds a line break and
        // would otherwise be cut to one line.
        commentCountButton_->titleLabel()->setNumberOfLines(0);
        commentCountButton_->titleLabel()->setLineBreakMode(gfx::LineBreakMode::WordWrap);
        commentCountButton_->titleLabel()->setTextAlignment(gfx::TextAlignment::Center);
    } else {
        likeButton_->setTitle("赞", ui::ControlStateNormal);
        commentButton_->setTitle("评论", ui::ControlStateNormal);
        for (const auto& button : {likeButton_, commentButton_}) {
            // The opposite insets move the icon left and the title right, which widens the space
            // between them.
            button->setImageEdgeInsets({0, -7.5, 0, 0});
            button->setTitleEdgeInsets({0, 0, 0, -7.5});
        }
    }
    for (const auto& button : {commentButton_, likeButton_, shareButton_, moreButton_}) {
        UIViewKNAdditions::setSize(*button, {buttonLittleWidth(), buttonHeight()});
    }
    UIViewKNAdditions::setSize(*commentCountButton_, {kCountButtonWidth, buttonHeight()});
    // The flag keeps its value; the call loads images and colours again for the style just set.
    setIsBlackStyle(isBlackStyle_);
    setNeedsLayout();
}

void KNCommentToolBar::setIsBlackStyle(bool black) {
    isBlackStyle_ = black;
    bgImageView_->setImage(toolBarImage(imageName("commenttoolbar_translucent_bg", "bl_minipub_bg", "minipub_bg")));

    configButton(*likeButton_);
    likeButton_->setImage(
        toolBarImage(imageName("commenttoolbar_like_icon", "user_operation_praise_icon", "user_operation_praise_icon")),
        ui::ControlStateNormal);
    // The same picture serves the selected and the pressed state, so a press already shows the
    // liked icon.
    const auto liked = toolBarImage(
        imageName("commenttoolbar_liked_icon", "minipub_commentbar_liked_icon", "minipub_commentbar_liked_icon"));
    likeButton_->setImage(liked, ui::ControlStateSelected);
    likeButton_->setImage(liked, ui::ControlStateHighlighted);

    configButton(*commentButton_);
    commentButton_->setImage(toolBarImage(imageName("commenttoolbar_comment_icon", "user_operation_comment_icon",
                                                    "user_operation_comment_icon")),
                             ui::ControlStateNormal);

    configButton(*commentCountButton_);
    // configButton has just put the font back to 15 points, so the smaller one has to be set after
    // it.
    if (isBlackStyle_) {
        commentCountButton_->titleLabel()->setFont(gfx::Font::systemFont(12));
    }
    configButton(*shareButton_);
    shareButton_->setImage(toolBarImage("commenttoolbar_share_icon"), ui::ControlStateNormal);
    configButton(*moreButton_);
    moreButton_->setImage(toolBarImage("commenttoolbar_more_icon"), ui::ControlStateNormal);
    setNeedsLayout();
}

void KNCommentToolBar::setShowCommentAndLikeCount(bool show) {
    showCommentAndLikeCount_ = show;
    setNeedsLayout();
}

void KNCommentToolBar::setCommentCount(uint32_t count) {
    commentCount_ = count;
    updateCommentCountButton();
}

void KNCommentToolBar::updateCommentCountButton() {
    // Without a like object the title counts zero likes.
    const int64_t likes = likeObject_ ? likeObject_->likeCounts() : 0;
    const std::string likePart = "赞" + NSStringEx::formatStringWithCountNum(likes).value_or("0");
    // The comment number is capped in the title alone: 99 gives "评论99", 100 gives "评论99+", and
    // commentCount_ keeps the true value.
    const std::string commentPart =
        commentCount_ > 99 ? std::string("评论99+") : "评论" + std::to_string(commentCount_);
    if (isTranslucentStyle()) {
        commentCountButton_->setTitle(likePart + "\n" + commentPart, ui::ControlStateNormal);
        return;
    }
    const std::string title = likePart + " " + commentPart;
    // The spaces on both sides are measured as padding but not shown. The measured width replaces
    // kCountButtonWidth only when it is larger, so a short title does not shrink the button.
    const gfx::Size measured = gfx::TextMeasure::size("  " + title + "  ", commentCountButton_->titleLabel()->font(),
                                                      {kCountButtonMaxWidth, 27});
    UIViewKNAdditions::setWidth(*commentCountButton_, std::max(kCountButtonWidth, measured.width));
    commentCountButton_->setTitle(title, ui::ControlStateNormal);
}

void KNCommentToolBar::layoutSubviews() {
    bgImageView_->setFrame(bounds());
    commentCountButton_->setHidden(!showCommentAndLikeCount_);
    // The like object is the source of the selected state, so a change made to it elsewhere shows
    // after the next layout.
    likeButton_->setSelected(likeObject_ && likeObject_->isLike() != 0);

    const double likeInset = isTranslucentStyle() ? 3 : 11.5;
    const double countInset = isTranslucentStyle() ? 0 : 11.5;
    // With counts, the buttons run from the left edge and the count sits at the right: on a strip
    // 320 wide outside the translucent style, like starts at 11.5 and the count ends at 308.5.
    // Without counts, like and comment stand on either side of the middle, 160, each gap() away
    // from it.
    if (showCommentAndLikeCount_) {
        UIViewKNAdditions::setLeft(*likeButton_, likeInset);
        UIViewKNAdditions::setLeft(*commentButton_, likeButton_->frame().maxX() + gap());
        UIViewKNAdditions::setRight(*commentCountButton_, bounds().width() - countInset);
    } else {
        const double centre = bounds().width() / 2;
        UIViewKNAdditions::setRight(*likeButton_, centre - gap());
        UIViewKNAdditions::setLeft(*commentButton_, centre + gap());
    }
    if (showCommentAndLikeCount_) {
        if (!shareButton_->isHidden()) {
            UIViewKNAdditions::setLeft(*shareButton_, commentButton_->frame().maxX() + gap());
        }
        if (!moreButton_->isHidden()) {
            // More follows the last visible button, so a hidden share leaves no hole.
            const auto& before = shareButton_->isHidden() ? commentButton_ : shareButton_;
            UIViewKNAdditions::setLeft(*moreButton_, before->frame().maxX() + gap());
        }
    } else {
        // Share and more keep clear of the centred pair: they follow the comment button.
        UIViewKNAdditions::setLeft(*shareButton_, commentButton_->frame().maxX() + gap());
        UIViewKNAdditions::setLeft(*moreButton_, shareButton_->frame().maxX() + gap());
    }
    if (!lineView_->isHidden()) {
        UIViewKNAdditions::setRight(*lineView_, commentCountButton_->frame().x() - 1);
        UIViewKNAdditions::setTop(*lineView_, (50 - lineView_->frame().height()) / 2);
    }
    for (const auto& button : {likeButton_, commentButton_, commentCountButton_, shareButton_, moreButton_}) {
        UIViewKNAdditions::setTop(*button, buttonTop());
    }
    updateCommentCountButton();
    KNView::layoutSubviews();
}

// Shows the new state at once, without waiting for the request. From not liked with 4 likes, a tap
// gives 5, selects the button and sends addLike; the next tap cancels that request if still
// running, returns to 4 and sends removeLike. With no like object or an empty gidStr() nothing is
// sent, but the icon still bounces and the delegate still hears of the tap.
void KNCommentToolBar::clickLikeButton() {
    likeRequest_->cancelRequest();
    likeRequest_ = KNLikeRequest::create();
    if (likeObject_ && !likeObject_->gidStr().empty()) {
        // The object's state decides, also on a strip not laid out yet (hidden under an open bar).
        likeButton_->setSelected(likeObject_->isLike() != 0);
        const std::string owner = likeObject_->ownerId();
        if (likeButton_->isSelected()) {
            // Keeps the count from going below zero when the object says liked but counts no
            // likes.
            if (likeObject_->likeCounts() > 0) {
                likeObject_->setLikeCounts(likeObject_->likeCounts() - 1);
            }
            likeButton_->setSelected(false);
            likeRequest_->removeLike(likeObject_->gidStr(), owner);
        } else {
            likeObject_->setLikeCounts(likeObject_->likeCounts() + 1);
            likeButton_->setSelected(true);
            likeRequest_->addLike(likeObject_->gidStr(), owner);
        }
    }
    likeButton_->imageView()->layer()->addAnimation(KNCommentToolBarAnimation::animationForLikeIcon(),
                                                    std::string(KNCommentToolBarAnimation::kAnimationKey));
    if (likeObject_) {
        // Written before buttonAction, so a delegate that asks for the like state on being told
        // gets the new one.
        likeObject_->setIsLike(likeButton_->isSelected() ? 1 : 0);
    }
    updateCommentCountButton();
    buttonAction(*likeButton_);
}

void KNCommentToolBar::buttonAction(const KNCommentToolBarButton& button) {
    // The delegate is held weakly; once it is gone, taps go unreported.
    if (auto delegate = delegate_.lock()) {
        delegate->rncommentToolBar(*this, button.toolBarButtonType());
    }
}

void KNCommentToolBar::changeSkinAction(KCResManager& manager) {
    (void)manager;
    // Applying the current style again fetches the images and colours from the new skin and asks
    // for a layout.
    setToolBarStyle(toolBarStyle_);
}
