/*
 * Lays out and animates the views of the shake screen in code, at fixed point positions and with
 * pictures taken by key from the skin. Each setData call on a card builds a new card picture
 * first, then hangs the name block, the head and, on the matched card, the buttons in it. Taps on
 * the matched card end in report, which hands an action number to a weakly held delegate. The
 * search overlay stores a wanted status at once but swaps its content only when the fade of the
 * old one ends. Pictures that swing need their pivot set before the swing turns them.
 */
#include "KNClasses/Places/KNMotionShakeViews.h"

#include "KNClasses/Floors/Heads/KNUserHead.h"

#include "KCCommon/KCUser.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"

#include <numbers>

namespace {

// Pi / 8 is 22.5 degrees to one side, so one pass from side to side turns the picture by 45
// degrees.
constexpr double kSwing = std::numbers::pi / 8;
// Seconds for one pass; with the autoreverse a full there-and-back takes 0.8 s.
constexpr double kSwingDuration = 0.4;
// These two tags are looked up below detailView_ only, so they need to differ from each other but
// not from the tags of the action bar.
constexpr int kNameTag = 1;
constexpr int kSecondLineTag = 2;

gfx::ImagePtr shakeSkinImage(std::string_view key) {
    return KCResManager::sharedInstance()->imageForKey(key);
}

// The cards measure themselves by the screen, while the prompt labels around them use the bounds
// of their view; the two agree only when the view is as wide as the screen.
double shakeScreenWidth() {
    return gfx::Screen::size().width;
}

// A positive shadowY drops the shadow below the text, as on the intro and the cards; the overlay
// passes -1 to put it above. Callers that pass a frame of size 0 have to call sizeToFit
// afterwards.
std::shared_ptr<ui::Label> shakeLabel(const gfx::Rect& frame, std::string text, gfx::Font font, gfx::Color color,
                                      double shadowY) {
    auto label = ui::Label::create(frame);
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setFont(font);
    label->setTextColor(color);
    label->setShadowColor(gfx::Color::blackColor().withAlpha(0.55));
    label->setShadowOffset({0, shadowY});
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setText(std::move(text));
    return label;
}

// Turns the view about a point of its own picture, where that point stays.
void shakePivot(const ui::ViewPtr& view, gfx::Point point) {
    // The frame is read before the anchor moves, because a new anchor shifts the view about its
    // fixed layer position; setting the old frame again undoes that shift. The view must have a
    // size other than zero and must not be rotated yet, since the frame of a rotated view is only
    // its bounding box.
    const gfx::Rect frame = view->frame();
    // The anchor is a fraction of the size: point (90, 170) in the 200 x 200 intro picture becomes
    // (0.45, 0.85), low in the picture, so that its top swings widest.
    view->layer()->setAnchorPoint({point.x / frame.width(), point.y / frame.height()});
    view->setFrame(frame);
}

// Swings the view between +22.5 and -22.5 degrees (the other way round when mirrored), for ever.
void shakeSwing(const ui::ViewPtr& view, bool mirrored) {
    const double from = mirrored ? -kSwing : kSwing;
    // The start angle is set outside the animation, which then runs to the opposite angle; without
    // it the swing would go from upright to one side only.
    view->setTransform(gfx::AffineTransform::makeRotation(from));
    ui::View::animate(kSwingDuration, 0,
                      ui::AnimationOptionCurveLinear | ui::AnimationOptionRepeat | ui::AnimationOptionAutoreverse |
                          ui::AnimationOptionAllowUserInteraction,
                      [view, from] { view->setTransform(gfx::AffineTransform::makeRotation(-from)); });
}

} // namespace

// --- The intro

std::shared_ptr<KNMotionShakePreView> KNMotionShakePreView::create(const gfx::Rect& frame) {
    auto view = std::make_shared<KNMotionShakePreView>(frame);
    view->setBackgroundColor(gfx::Color::clearColor());
    auto light = ui::ImageView::create({0, 0, frame.width(), frame.height()});
    light->setImage(shakeSkinImage("motion_shake_light"));
    view->addSubview(light);
    // Centred: in a frame 320 wide the picture starts at x = 60.
    view->shakeImageView_ = ui::ImageView::create({(frame.width() - 200) / 2, 44, 200, 200});
    view->shakeImageView_->setImage(shakeSkinImage("motion_shake_icon"));
    view->addSubview(view->shakeImageView_);
    view->promptLabel_ = shakeLabel({0, 286, frame.width(), 30}, "都面对面了，还不是好友？",
                                    gfx::Font::boldSystemFont(24), gfx::Color::whiteColor(), 1);
    view->addSubview(view->promptLabel_);
    view->promptDetailLabel_ = shakeLabel({0, 316, frame.width(), 30}, "赶紧一起摇一下吧！",
                                          gfx::Font::boldSystemFont(18), gfx::Color::white(219.0 / 255), 1);
    view->addSubview(view->promptDetailLabel_);
    // Has to come after the picture is created and placed, as the pivot is worked out from its
    // frame.
    view->startShake();
    return view;
}

void KNMotionShakePreView::startShake() {
    shakePivot(shakeImageView_, {90, 170});
    shakeSwing(shakeImageView_, false);
}

// --- The cards

std::shared_ptr<ui::Label> KNMotionShakeCardBase::nameLabelOfCard() const {
    // Null until buildDetail has run for the first time.
    return detailView_ ? std::dynamic_pointer_cast<ui::Label>(detailView_->viewWithTag(kNameTag)) : nullptr;
}

// Also null when the card was built with an empty second line, because no label is added then.
std::shared_ptr<ui::Label> KNMotionShakeCardBase::detailLineOfCard() const {
    return detailView_ ? std::dynamic_pointer_cast<ui::Label>(detailView_->viewWithTag(kSecondLineTag)) : nullptr;
}

// Must run before buildDetail and buildHead, which add their views to cardView_. Each call makes a
// new cover view, so whatever was set on the previous one is not carried over.
void KNMotionShakeCardBase::buildCard(bool takesTouches) {
    const double width = shakeScreenWidth();
    // Taking the old card out takes its whole content along: cover, name block, head, strip and
    // buttons. Without this a second setData would stack two cards.
    if (cardView_) {
        cardView_->removeFromSuperview();
    }
    cardView_ = ui::ImageView::create({0, 51, width, 223});
    cardView_->setImage(shakeSkinImage("motion_card_bg"));
    cardView_->setClipsToBounds(true);
    // The matched card passes true because its buttons lie inside this image view and get no
    // touches when it takes none; the own card has no buttons.
    cardView_->setUserInteractionEnabled(takesTouches);
    addSubview(cardView_);
    maskView_ = ui::View::create({10, 10, width - 20, 151});
    maskView_->setClipsToBounds(true);
    cardView_->addSubview(maskView_);
    // The cover is 231 high and starts 48 above a mask 151 high, so the mask shows its rows 48 to
    // 199 and cuts 32 off the bottom.
    coverView_ = KVUICover::create({0, -48, width - 20, 231});
    coverView_->setBackgroundColor(gfx::Color::patternImage(shakeSkinImage("cover_heard")));
    maskView_->addSubview(coverView_);
}

void KNMotionShakeCardBase::buildDetail(const std::string& name, const std::string& second, double nameTop) {
    const double width = shakeScreenWidth();
    detailView_ = ui::View::create({10, 160, width - 20, 53});
    detailView_->setBackgroundColor(gfx::Color::clearColor());
    detailView_->setClipsToBounds(true);
    const gfx::Color ink = gfx::Color::rgb255(66, 70, 77);
    auto nameLabel = ui::Label::create({98.5, nameTop, 0, 0});
    nameLabel->setTag(kNameTag);
    nameLabel->setBackgroundColor(gfx::Color::clearColor());
    nameLabel->setFont(gfx::Font::boldSystemFont(17));
    nameLabel->setTextColor(ink);
    nameLabel->setText(name);
    // The label starts with no size; it must be fitted before its lower edge is used to place the
    // second line.
    nameLabel->sizeToFit();
    detailView_->addSubview(nameLabel);
    if (!second.empty()) {
        // The line begins at 98.5, right of the head, and its width brings it exactly to the edge
        // of the block: 98.5 + (width - 118.5) = width - 20.
        auto line = ui::Label::create({98.5, nameLabel->frame().maxY(), width - 118.5, 20});
        line->setTag(kSecondLineTag);
        line->setBackgroundColor(gfx::Color::clearColor());
        line->setFont(gfx::Font::boldSystemFont(11));
        line->setTextColor(ink);
        line->setText(second);
        detailView_->addSubview(line);
    }
    cardView_->addSubview(detailView_);
}

// Called last by both cards so that the head lies above the mask and the name block; it reaches
// from y = 123 to 205 and so crosses the cover's lower edge at 161.
void KNMotionShakeCardBase::buildHead(const std::string& url, gfx::Point headAt) {
    headImageView_ = ui::ImageView::create({15, 123, 82, 82});
    headImageView_->setImage(shakeSkinImage("motion_defaulthead_icon"));
    // The head of 67 sits in a frame picture of 82, which leaves about 7.5 on each side.
    auto head = KNUserHead::create({headAt.x, headAt.y, 67, 67});
    UIImageViewWebCache::setImageWithURL(head, url);
    headImageView_->addSubview(head);
    cardView_->addSubview(headImageView_);
}

std::shared_ptr<KNMotionShakeProfileView> KNMotionShakeProfileView::create(const gfx::Rect& frame) {
    auto view = std::make_shared<KNMotionShakeProfileView>(frame);
    view->setBackgroundColor(gfx::Color::clearColor());
    return view;
}

void KNMotionShakeProfileView::setData(const KNMotionShakeData& data) {
    const double width = bounds().width();
    // The prompts are children of the view, not of the card, so buildCard does not remove them and
    // they have to go here. Both are null on the first call.
    for (const auto& old : {promptLabel_, promptDetailLabel_}) {
        if (old) {
            old->removeFromSuperview();
        }
    }
    promptLabel_ = shakeLabel({0, 296, width, 25}, "都面对面了，还不是好友？", gfx::Font::boldSystemFont(24),
                              gfx::Color::whiteColor(), 1);
    promptDetailLabel_ = shakeLabel({0, 326, width, 20}, "赶紧一起摇一下吧！", gfx::Font::boldSystemFont(18),
                                    gfx::Color::white(219.0 / 255), 1);
    addSubview(promptLabel_);
    addSubview(promptDetailLabel_);
    buildCard(false);
    // One line only, the first that is there: work place, then school, then home town. With no
    // work place but both others set, the school is shown. If none is set, or the home town is set
    // but empty, second stays empty and the card gets no second line.
    std::string second;
    if (!data.workPlace.empty()) {
        second = data.workPlace;
    } else if (!data.schoolInfo.empty()) {
        second = data.schoolInfo;
    } else if (data.homeTown) {
        second = *data.homeTown;
    }
    buildDetail(data.userName, second, 10);
    buildHead(data.headURL, {7, 7.5});
}

// --- The card of the person found

std::shared_ptr<KNMotionShakeTargetView> KNMotionShakeTargetView::create(const gfx::Rect& frame) {
    auto view = std::make_shared<KNMotionShakeTargetView>(frame);
    view->setBackgroundColor(gfx::Color::clearColor());
    return view;
}

// Can be called again for the next match. Views outside the card (title and shake hint) are
// removed one by one, those inside go with the old card, and the members that do not apply to the
// new person are reset to null.
void KNMotionShakeTargetView::setData(const KNMotionShakeData& data) {
    const double width = bounds().width();
    if (nameLabel_) {
        nameLabel_->removeFromSuperview();
    }
    nameLabel_ = shakeLabel({0, 0, width, 51}, "发现" + data.userName + "的名片", gfx::Font::boldSystemFont(18),
                            gfx::Color::white(245.0 / 255), 1);
    addSubview(nameLabel_);
    createShakeView();
    buildCard(true);
    buildDetail(data.userName, data.networkName, 3);
    // The old strip has left with the old card; the reset makes friendStrip() null for somebody
    // who is not a friend.
    strip_.reset();
    if (data.isFriend) {
        strip_ = ui::ImageView::create(UIImageKNAdditions::middleStretchableImageWithKey("motion_shake_detail_bg"));
        // Ends at y = 161, where the mask ends, and so lies over the lowest 25 points of the
        // cover.
        strip_->setFrame({10, 136, shakeScreenWidth() - 20, 25});
        cardView_->addSubview(strip_);
    }
    // Must be stored before createProcessView, which picks the text of the focus button from it.
    isFocus_ = data.isFocus;
    if (processView_) {
        processView_->removeFromSuperview();
        processView_.reset();
    }
    if (addFriendButton_) {
        addFriendButton_->removeFromSuperview();
        addFriendButton_.reset();
    }
    // Exactly one of the two is built, so at most one of processView() and addFriendButton() is
    // set after this call.
    if (data.isFriend) {
        createProcessView(data.uid);
    } else {
        createAddFriendButton();
    }
    buildHead(data.headURL, {7, 7});
}

void KNMotionShakeTargetView::createShakeView() {
    if (shakeView_) {
        shakeView_->removeFromSuperview();
    }
    const double width = bounds().width();
    // Starts at the foot of the card, 51 + 223 = 274, and takes the height that is left: 206 in a
    // view 480 high, and 0 rather than a negative height in one shorter than 274.
    shakeView_ = ui::View::create({0, 274, width, std::max(0.0, bounds().height() - 274)});
    auto icon = ui::ImageView::create({54, 13, 75, 75});
    icon->setImage(shakeSkinImage("motion_shake_small_icon"));
    shakeView_->addSubview(icon);
    const gfx::Color ink = gfx::Color::rgb255(225, 226, 226);
    auto ask = shakeLabel({120, 31, 0, 0}, "不是你要找的人？", gfx::Font::boldSystemFont(17), ink, 1);
    ask->setNumberOfLines(0);
    ask->sizeToFit();
    shakeView_->addSubview(ask);
    // Takes its place and size from the first line, which therefore has to be fitted before.
    auto again = shakeLabel({120, ask->frame().maxY() + 5, ask->frame().width(), ask->frame().height()}, "再摇一下吧～",
                            gfx::Font::boldSystemFont(17), ink, 1);
    again->setNumberOfLines(0);
    shakeView_->addSubview(again);
    addSubview(shakeView_);
}

void KNMotionShakeTargetView::createAddFriendButton() {
    addFriendButton_ = ui::Button::create({229, 178, 77, 30});
    addFriendButton_->setTitle("加为好友");
    // Falls back to the system font of the same size where the named font is not found.
    addFriendButton_->titleLabel()->setFont(
        gfx::Font::fontWithName("STHeitiSC-Light", 13).value_or(gfx::Font::systemFont(13)));
    addFriendButton_->setTitleColor(gfx::Color::whiteColor());
    addFriendButton_->setTitleShadowColor(gfx::Color::blackColor().withAlpha(0.2));
    addFriendButton_->titleLabel()->setShadowOffset({0, -1});
    addFriendButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30"));
    addFriendButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30_hl"),
                                         ui::ControlStateHighlighted);
    // Bound weakly because the card owns the button; a strong handler would make the two keep each
    // other alive.
    addFriendButton_->addTarget(this, ui::ControlEventTouchUpInside,
                                base::bindWeak(this, [](KNMotionShakeTargetView& card, ui::Control&) {
                                    card.report(KNMotionShakeTargetViewDelegate::AddFriend);
                                }));
    cardView_->addSubview(addFriendButton_);
}

// Builds the friend's bar of three buttons from the table below. The uid serves only to choose the
// wording of the home button.
void KNMotionShakeTargetView::createProcessView(int64_t uid) {
    processView_ = ui::View::create({0, 187, shakeScreenWidth(), 25});
    processView_->setBackgroundColor(gfx::Color::clearColor());
    struct Entry {
        gfx::Rect frame;
        int tag;
        std::string_view icon;
        std::string label;
        double labelWidth;
    };
    const Entry entries[] = {
        {{94, 0, 93, 25}, kFocusTag, "motion_focus_icon", isFocus_ ? "取消特别关注" : "加为特别关注", 68},
        {{187, 0, 63, 25}, kChatTag, "motion_chat_icon", "聊天", 38},
        {{243, 0, 63, 25}, kHomeTag, "motion_profile_icon", KCUser::isPageUser(uid) ? "进入主页" : "个人主页", 48},
    };
    for (const Entry& entry : entries) {
        auto button = ui::Button::create(entry.frame);
        // Lookup by tag runs in two steps, the button in the bar and then the icon or label in the
        // button, so the icon and label tags can repeat from button to button.
        button->setTag(entry.tag);
        auto icon = ui::ImageView::create({0, 0, 25, 25});
        icon->setTag(kIconTag);
        icon->setImage(shakeSkinImage(entry.icon));
        button->addSubview(icon);
        auto label = ui::Label::create({25, 0, entry.labelWidth, 25});
        label->setTag(kLabelTag);
        label->setBackgroundColor(gfx::Color::clearColor());
        label->setFont(gfx::Font::boldSystemFont(9));
        label->setTextColor(gfx::Color::whiteColor());
        label->setShadowColor(gfx::Color::blackColor().withAlpha(0.5));
        label->setShadowOffset({0, 1});
        label->setText(entry.label);
        button->addSubview(label);
        // Kept as an owning string in each handler, which adds "_hl" to it for the pressed
        // picture: motion_chat_icon becomes motion_chat_icon_hl.
        const std::string iconKey(entry.icon);
        const int tag = entry.tag;
        button->addTarget(this, ui::ControlEventTouchDown,
                          base::bindWeak(this, [iconKey](KNMotionShakeTargetView&, ui::Control& control) {
                              if (auto image =
                                      std::dynamic_pointer_cast<ui::ImageView>(control.viewWithTag(kIconTag))) {
                                  image->setImage(shakeSkinImage(iconKey + "_hl"));
                              }
                          }));
        // The focus button gets its icon back on a cancelled touch, the others on a touch that left them.
        button->addTarget(this, tag == kFocusTag ? ui::ControlEventTouchCancel : ui::ControlEventTouchUpOutside,
                          base::bindWeak(this, [iconKey](KNMotionShakeTargetView&, ui::Control& control) {
                              if (auto image =
                                      std::dynamic_pointer_cast<ui::ImageView>(control.viewWithTag(kIconTag))) {
                                  image->setImage(shakeSkinImage(iconKey));
                              }
                          }));
        // A release inside the button restores the icon in processButtonUp, so the handlers above
        // deal only with touches that end in another way.
        button->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(this, [tag](KNMotionShakeTargetView& card, ui::Control&) { card.processButtonUp(tag); }));
        processView_->addSubview(button);
    }
    cardView_->addSubview(processView_);
}

// Null when the card shows no friend, as there is no bar then.
std::shared_ptr<ui::Label> KNMotionShakeTargetView::processLabel(int tag) const {
    if (!processView_) {
        return nullptr;
    }
    const auto button = processView_->viewWithTag(tag);
    return button ? std::dynamic_pointer_cast<ui::Label>(button->viewWithTag(kLabelTag)) : nullptr;
}

// Puts the normal icon back and then reports the tap. It leaves isFocus_ and the button text
// alone; those change through changeFocusButtonText or the next setData. Without a bar or a button
// of that tag nothing is reported.
void KNMotionShakeTargetView::processButtonUp(int tag) {
    const auto button = processView_ ? processView_->viewWithTag(tag) : nullptr;
    if (!button) {
        return;
    }
    static constexpr std::pair<int, std::string_view> kIcons[] = {
        {kFocusTag, "motion_focus_icon"}, {kChatTag, "motion_chat_icon"}, {kHomeTag, "motion_profile_icon"}};
    for (const auto& [known, icon] : kIcons) {
        if (known == tag) {
            if (auto image = std::dynamic_pointer_cast<ui::ImageView>(button->viewWithTag(kIconTag))) {
                image->setImage(shakeSkinImage(icon));
            }
        }
    }
    using Action = KNMotionShakeTargetViewDelegate::Action;
    // Tag 10 gives Focus (1) and tag 11 gives Chat (2); what remains is taken as Home (3).
    report(tag == kFocusTag ? Action::Focus : tag == kChatTag ? Action::Chat : Action::Home);
}

void KNMotionShakeTargetView::report(int action) {
    // The lock keeps the delegate alive during the call; once it is gone, taps do nothing.
    if (const auto delegate = delegate_.lock()) {
        delegate->processAction(action);
    }
}

// The text names what the next tap will do, not the present state: with focus true it offers to
// cancel. The flag is stored even without a bar, but the next setData overwrites it.
void KNMotionShakeTargetView::changeFocusButtonText(bool focus) {
    isFocus_ = focus;
    if (const auto label = processLabel(kFocusTag)) {
        label->setText(focus ? "取消特别关注" : "加为特别关注");
    }
}

// --- The search overlay

std::shared_ptr<KNMotionShakeLookingView> KNMotionShakeLookingView::create(const gfx::Rect& frame) {
    auto view = std::make_shared<KNMotionShakeLookingView>(frame);
    // Matches the initial type_, so asking a fresh overlay for Looking changes nothing.
    view->statusView_ = view->createLookingView();
    view->addSubview(view->statusView_);
    return view;
}

void KNMotionShakeLookingView::changeStatus(int status) {
    // Compares with the status last asked for, which may still be waiting for its fade to end.
    if (status == type_) {
        return;
    }
    // Stored before the fade, so type() runs ahead of statusView() and statusText() for up to a
    // second. If NoneFound is asked for and TimedOut half a second later, the first fade to end
    // already builds the TimedOut view, and the second replaces it with another of the same kind.
    type_ = status;
    const auto old = statusView_;
    ui::View::animate(
        kFadeDuration, [old] { old->setAlpha(0); }, base::bindWeak(this, [](KNMotionShakeLookingView& overlay, bool) {
            // Whatever fade ends last leaves the status stored by then.
            if (overlay.statusView_) {
                overlay.statusView_->removeFromSuperview();
            }
            // Null for a status outside the enum; the overlay then stays empty and statusText()
            // returns an empty string.
            overlay.statusView_ = overlay.makeStatusView(overlay.type_);
            if (overlay.statusView_) {
                overlay.addSubview(overlay.statusView_);
            }
        }));
}

std::string KNMotionShakeLookingView::statusText() const {
    if (!statusView_) {
        return {};
    }
    // Returns the first label among the direct children; each status view built here has just one.
    for (const auto& child : statusView_->subviews()) {
        if (const auto label = std::dynamic_pointer_cast<ui::Label>(child)) {
            return label->text();
        }
    }
    return {};
}

std::shared_ptr<ui::View> KNMotionShakeLookingView::makeStatusView(int status) {
    switch (status) {
    case Looking:
        return createLookingView();
    case NoneFound:
        return createEmptyView("motion_find_none", "没有找到周围的好友，请稍后重试");
    case TimedOut:
        return createEmptyView("motion_network_error", "网络连接超时，请稍后重试");
    default:
        return nullptr;
    }
}

std::shared_ptr<ui::View> KNMotionShakeLookingView::createLookingView() {
    const double width = shakeScreenWidth();
    auto view = ui::View::create({0, 0, bounds().width(), bounds().height()});
    // Starts invisible, and the animation below brings it in as the second half of the change of
    // status.
    view->setAlpha(0);
    auto label = shakeLabel({107, 79, 106, 25}, "正在查找...", gfx::Font::systemFont(17), gfx::Color::whiteColor(), -1);
    view->addSubview(label);
    // Both pictures start just outside the screen, one ending at x = 0 and the other beginning at
    // its right edge.
    auto left = ui::ImageView::create({-107, 34, 107, 111});
    left->setTag(10);
    left->setImage(shakeSkinImage("motion_looking_left"));
    view->addSubview(left);
    auto right = ui::ImageView::create({width, 34, 107, 111});
    right->setTag(11);
    right->setImage(shakeSkinImage("motion_looking_right"));
    view->addSubview(right);
    // Pivot, slide and swing have to stay in this order: the first two read and set frames, which
    // only works while the pictures are not rotated.
    shakePivot(left, {58, 98});
    shakePivot(right, {58, 100});
    ui::View::animate(1.0, [view, left, right] {
        view->setAlpha(1);
        gfx::Rect leftFrame = left->frame();
        leftFrame.origin.x = 0;
        left->setFrame(leftFrame);
        gfx::Rect rightFrame = right->frame();
        // On a screen 320 wide the right picture ends flush with the edge, 213 + 107 = 320, and
        // the label fills the gap from 107 to 213 between the two.
        rightFrame.origin.x = 213;
        right->setFrame(rightFrame);
    });
    shakeSwing(left, false);
    // Mirrored start angles make the pictures swing against each other, in step because both
    // passes last equally long.
    shakeSwing(right, true);
    return view;
}

// Shared by the two failed outcomes, which differ only in picture and text. The text at y = 127
// sits just under the picture, which ends at 20 + 105 = 125.
std::shared_ptr<ui::View> KNMotionShakeLookingView::createEmptyView(std::string_view image, std::string_view text) {
    const double width = shakeScreenWidth();
    auto view = ui::View::create({0, 0, bounds().width(), bounds().height()});
    view->setAlpha(0);
    auto label =
        shakeLabel({0, 127, width, 25}, std::string(text), gfx::Font::systemFont(17), gfx::Color::whiteColor(), -1);
    view->addSubview(label);
    auto picture = ui::ImageView::create({103, 20, 115, 105});
    picture->setImage(shakeSkinImage(image));
    view->addSubview(picture);
    ui::View::animate(1.0, [view] { view->setAlpha(1); });
    return view;
}
