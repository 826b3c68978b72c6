/*
 * Builds and runs the card that asks the member to confirm sharing a feed item into a chat, with a
 * field for an optional comment. The constructor stacks the contents from top to bottom, and
 * height_ is the shared cursor saying where the next piece goes. Buttons are queued in blocks_
 * before show(), which lays them out, fixes the card's final height and drops it in from above the
 * window. A tap on the second button copies what is needed into a Job and sends it from a worker
 * queue, while the card slides away on the main thread. The shared item goes out first, and a
 * comment that isn't blank follows as a message of its own.
 */
#include "KNClasses/Chat/Dialogue/KSChatNewsFeedAlert.h"

#include "KNClasses/Chat/Dialogue/KSTextCell.h"
#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Components/Alert/KVPanelSkin.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/KSToolHelper.h"
#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatController.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/MainThread.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>
#include <cmath>

namespace {

// These tables steer the layout by message type, and one type may be in several. For example, 110
// gets the video icon and has its text beside the picture, while 104 shows no message text at all.
constexpr int kKSChatNewsFeedAlertLinkTypes[] = {103, 107, 701, 2004, 2005, 2036, 2038, 8024, 8025};
constexpr int kKSChatNewsFeedAlertVideoTypes[] = {110, 2006};
constexpr int kKSChatNewsFeedAlertBesideTypes[] = {103, 107, 110, 701, 2004, 2005, 2006, 2036, 2038, 8025};
constexpr int kKSChatNewsFeedAlertAlbumTypes[] = {709, 2013};
constexpr int kKSChatNewsFeedAlertSilentTypes[] = {104, 2009, 2035};

template <size_t N> bool KSChatNewsFeedAlertIn(const int (&types)[N], int type) {
    return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

// A skin that doesn't define the key gets the fallback, so callers need no check of their own.
gfx::Color KSChatNewsFeedAlertColor(std::string_view key, gfx::Color fallback) {
    return KCResManager::sharedInstance()->colorForKey(key).value_or(fallback);
}

gfx::ImagePtr KSChatNewsFeedAlertBackground() {
    const auto picture = KVPanelSkin::panelImage("feed_to_talk_alert");
    // A picture narrower than the card is a small stretchable one: it grows from its middle.
    if (picture->size().width < KVAlertView::kMinimumPanelSize.width) {
        // The caps are half the picture's size: a 20 by 20 picture is cut at 10 and 10, so its
        // corners keep their shape when it is drawn at card size.
        return picture->stretchable(static_cast<int>(picture->size().width / 2),
                                    static_cast<int>(picture->size().height / 2));
    }
    return KVPanelSkin::stretchedPanel(picture, 0, 38);
}

// The card is the background picture's size, but never smaller than the alerts' panel: a skin may ship a
// small stretchable picture.
gfx::Size KSChatNewsFeedAlertCardSize() {
    const gfx::Size picture = KSChatNewsFeedAlertBackground()->size();
    return {std::max(picture.width, KVAlertView::kMinimumPanelSize.width),
            std::max(picture.height, KVAlertView::kMinimumPanelSize.height)};
}

// The width the title takes at the button font, shrunk if needed down to size 10. That is the same
// minimum show() gives the button's label, so the measurement agrees with what is drawn.
double KSChatNewsFeedAlertTitleWidth(const std::string& title, double width) {
    return gfx::TextMeasure::shrinkToFit(title, KSChatNewsFeedAlert::buttonFont(), width, 10, gfx::LineBreakMode::Clip)
        .size.width;
}

std::shared_ptr<ui::StyledLabel> KSChatNewsFeedAlertStyled(const gfx::Rect& frame, const std::string& text,
                                                           std::string_view colorKey) {
    auto label = ui::StyledLabel::create(frame);
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setTextColor(KSChatNewsFeedAlertColor(colorKey, gfx::Color::blackColor()));
    label->setStyledText(KSTextCell::styledTextForContent(text, true));
    return label;
}

} // namespace

// The order of the two calls matters: cancel becomes tag 1 and send becomes tag 2, and
// buttonClicked() sends on tag 2. Both blocks are empty, since sending doesn't go through them.
std::shared_ptr<KSChatNewsFeedAlert> KSChatNewsFeedAlert::alertViewWith(const std::string& title,
                                                                        const std::optional<std::string>& messageTitle,
                                                                        const std::optional<std::string>& message,
                                                                        const std::optional<std::string>& imageUrl,
                                                                        int type) {
    auto alert = std::make_shared<KSChatNewsFeedAlert>(title, messageTitle, message, imageUrl, type);
    alert->setCancelButtonWithTitle("取消", {});
    alert->setDestructiveButtonWithTitle("发送", {});
    return alert;
}

// Builds everything but the buttons and the backdrop, which wait for show() because they depend on
// the queued blocks and the final height. Each section is placed at height_ and then moves it down
// by its own height plus a gap, so sections can't be reordered without changing what sits below
// them.
KSChatNewsFeedAlert::KSChatNewsFeedAlert(const std::string& title, const std::optional<std::string>& messageTitle,
                                         const std::optional<std::string>& message,
                                         const std::optional<std::string>& imageUrl, int type) {
    const auto window = BlockBackground::sharedInstance();
    const gfx::Rect bounds = window->bounds();
    const gfx::Size background = KSChatNewsFeedAlertCardSize();
    // The card is centred across the window and for now as tall as the window, because its real
    // height isn't known yet. show() replaces this frame.
    view_ = ui::View::create(
        {{std::floor((bounds.width() - background.width) / 2), bounds.y()}, {background.width, bounds.height()}});
    window->addToMainWindow(view_);
    const double width = background.width;
    const double inner = width - 2 * kSideMargin;

    titleLabel_ =
        KSChatNewsFeedAlertStyled({{kSideMargin, height_}, {inner, kTitleHeight}}, title, "newsFeedAlertTitleLabel");
    titleLabel_->setFont(gfx::Font::systemFont(16));
    view_->addSubview(titleLabel_);
    height_ += kTitleHeight + 14;
    addCutLine();
    height_ += 15;

    // A title made of blanks counts as missing: no label is created and the cursor stays where it
    // is.
    const std::string name = messageTitle ? base::text::trim(*messageTitle) : std::string();
    if (!name.empty()) {
        nameLabel_ = ui::Label::create({{kSideMargin, height_}, {inner, kNameHeight}});
        nameLabel_->setText(name);
        nameLabel_->setTextColor(gfx::Color::rgb255(58, 147, 221));
        nameLabel_->setBackgroundColor(gfx::Color::clearColor());
        nameLabel_->setFont(gfx::Font::systemFont(15));
        view_->addSubview(nameLabel_);
        height_ += kNameHeight + 5;
    }

    // Beside a picture the text starts at its top and right; without one, at the left margin.
    double besideX = 12;
    double besideWidth = 0;
    double besideHeight = -5;
    if (imageUrl) {
        pictureView_ = ui::ImageView::create({{kSideMargin, height_}, {kPictureSide, kPictureSide}});
        pictureView_->setContentMode(ui::ContentMode::ScaleAspectFill);
        pictureView_->setClipsToBounds(true);
        UIImageViewWebCache::setImageWithURL(pictureView_, *imageUrl,
                                             KCResManager::sharedInstance()->imageForKey("feed_to_talk_default"));
        view_->addSubview(pictureView_);
        // The cursor passes the picture here, so text placed beside it must take its top from the
        // picture's frame and not from height_.
        height_ += kPictureSide + 15;
        addIcon(pictureView_->frame(), type);
        // Text beside the picture starts 12 points after it. Its width is inner less the picture
        // side, less 10, less another 12, so it ends 10 points before the right margin.
        besideWidth = kPictureSide + 10;
        besideX = pictureView_->frame().maxX() + 12;
        besideHeight = kPictureSide - 5;
    }

    if (message && !KSChatNewsFeedAlertIn(kKSChatNewsFeedAlertSilentTypes, type)) {
        if (KSChatNewsFeedAlertIn(kKSChatNewsFeedAlertAlbumTypes, type)) {
            // The album's count over the picture, so it shows only with one.
            const gfx::Size measured = KSToolHelper::sharedInstance().calculateSize(*message, 100, 15);
            // Text that measures as nothing still gets a badge 45 points wide.
            const double countWidth = measured.width == 0 && measured.height == 0 ? 45 : measured.width;
            descriptionLabel_ =
                KSChatNewsFeedAlertStyled({{0, 0}, {countWidth, 20}}, *message, "newsFeedAlertAlbumCount");
            descriptionLabel_->setBackgroundColor(gfx::Color::blackColor().withAlpha(0.6));
            descriptionLabel_->layer()->setCornerRadius(5);
            descriptionLabel_->setTextAlignment(gfx::TextAlignment::Center);
            if (pictureView_) {
                // The badge is a subview of the picture, so it is centred in the picture's bounds,
                // not in its frame, which is in the card's coordinates.
                descriptionLabel_->setCenter(pictureView_->bounds().center());
                pictureView_->addSubview(descriptionLabel_);
            }
        } else {
            const double top = pictureView_ ? pictureView_->frame().y() : height_;
            gfx::Rect frame{{kSideMargin, top}, {inner, kTextBlockHeight}};
            if (KSChatNewsFeedAlertIn(kKSChatNewsFeedAlertBesideTypes, type)) {
                frame = {{besideX, top}, {inner - besideWidth - 12, besideHeight}};
            }
            descriptionLabel_ = KSChatNewsFeedAlertStyled(frame, *message, "newsFeedAlertDescriptionLabel");
            view_->addSubview(descriptionLabel_);
            // With a picture the cursor has already moved past the whole row, and adding the
            // text's height as well would leave a gap above the comment field.
            if (!pictureView_) {
                height_ += descriptionLabel_->frame().height() + 12;
            }
        }
    }

    chatText_ = ui::TextField::create({{kSideMargin, height_}, {inner, kCommentHeight}});
    chatText_->setReturnKeyType(ui::ReturnKeyType::Done);
    chatText_->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    chatText_->setTextColor(KSChatNewsFeedAlertColor("newsFeedAlertChatTextPreView", gfx::Color::white(0.5)));
    chatText_->setPlaceholder(std::string(kPlaceholder));
    chatText_->setAdjustsFontSizeToFitWidth(true);
    chatText_->setFont(gfx::Font::systemFont(16));
    chatText_->setBorderStyle(ui::TextBorderStyle::None);
    // The field has no border of its own, so an empty view 10 points wide keeps the text off the
    // edge of the background picture.
    chatText_->setLeftView(ui::View::create({{0, 0}, {10, kCommentHeight}}));
    chatText_->setLeftViewMode(ui::TextFieldViewMode::Always);
    chatText_->setBackground(KCResManager::sharedInstance()->imageForKey("feed_to_talk_alert_input"));
    view_->addSubview(chatText_);
    height_ += kCommentHeight + 11;
    addCutLine();
    height_ += 12;
}

// The constructor already put the card on the shared window, so an alert destroyed without being
// shown still has a card to hand over here.
KSChatNewsFeedAlert::~KSChatNewsFeedAlert() {
    BlockBackground::dropOrphan(view_);
}

// Draws the line at the cursor without moving it. The caller adds the gap below, and that gap has
// to cover the line's 3 points.
void KSChatNewsFeedAlert::addCutLine() {
    auto line = ui::ImageView::create({{3, height_}, {view_->frame().width() - 6, 3}});
    line->setImage(KCResManager::sharedInstance()->imageForKey("feed_to_talk_alert_cutline"));
    view_->addSubview(line);
}

// Marks the picture as a link or a video; other types get no icon. The link image reaches 2 points
// beyond the picture on each side, while the video image is 60 points square, set 20 points in
// from the top left. The icon is added to the card after the picture, so it lies over it.
void KSChatNewsFeedAlert::addIcon(const gfx::Rect& picture, int type) {
    if (KSChatNewsFeedAlertIn(kKSChatNewsFeedAlertLinkTypes, type)) {
        iconView_ = ui::ImageView::create(picture.insetBy(-2, -2));
        iconView_->setImage(KCResManager::sharedInstance()->imageForKey("feed_to_talk_link"));
    } else if (KSChatNewsFeedAlertIn(kKSChatNewsFeedAlertVideoTypes, type)) {
        iconView_ = ui::ImageView::create({{picture.x() + 20, picture.y() + 20}, {60, 60}});
        iconView_->setImage(KCResManager::sharedInstance()->imageForKey("feed_to_talk_video"));
    } else {
        return;
    }
    iconView_->setBackgroundColor(gfx::Color::clearColor());
    view_->addSubview(iconView_);
}

// The position in blocks_ decides the button's place, its tag (index + 1) and its title colour.
// The color text merely completes the name of the background image. Buttons have to be added
// before show(), which lays them out once.
void KSChatNewsFeedAlert::addButtonWithTitle(std::string title, std::string color, Block block) {
    base::assertMainThread();
    blocks_.push_back({std::move(block), std::move(title), std::move(color)});
}

void KSChatNewsFeedAlert::setCancelButtonWithTitle(std::string title, Block block) {
    base::assertMainThread();
    addButtonWithTitle(std::move(title), "cancel", std::move(block));
}

void KSChatNewsFeedAlert::setDestructiveButtonWithTitle(std::string title, Block block) {
    base::assertMainThread();
    addButtonWithTitle(std::move(title), "ok", std::move(block));
}

void KSChatNewsFeedAlert::show() {
    base::assertMainThread();
    // A second call would add the buttons and the backdrop again, so it does nothing.
    if (!view_ || shown_) {
        return;
    }
    shown_ = true;
    const double width = view_->frame().width();
    const double full = width - 2 * kSideMargin;
    // Width of a button that shares its row. On a card 300 wide it is floor(258 / 2) = 129, and
    // the right-hand button starts at 129 + 33 = 162 and ends at 291.
    const double half = std::floor((width - 42) / 2);
    bool leftTaken = false;
    for (size_t i = 0; i < blocks_.size(); ++i) {
        const auto& entry = blocks_[i];
        gfx::Rect frame{{kSideMargin, height_}, {full, kButtonHeight}};
        bool takesLeft = false;
        // The second of a pair takes the right half unconditionally, as its title was measured
        // when the first was placed.
        if (leftTaken) {
            frame.origin.x = half + 28 + 5;
            frame.size.width = half;
            // Two neighbours share a row when both titles are narrower than half - 14, which is
            // 115 on a card 300 wide. Titles are measured against the full width, so a long one
            // shows its real need instead of being shrunk to half. With three short titles, the
            // first two pair up and the third, having no neighbour left, gets a full row.
            leftTaken = false;
        } else if (i + 1 < blocks_.size() && KSChatNewsFeedAlertTitleWidth(entry.title, full) < half - 14 &&
                   KSChatNewsFeedAlertTitleWidth(blocks_[i + 1].title, full) < half - 14) {
            frame.size.width = half;
            takesLeft = leftTaken = true;
        }
        auto button = ui::Button::create(frame);
        button->titleLabel()->setFont(buttonFont());
        button->titleLabel()->setMinimumFontSize(10);
        button->titleLabel()->setTextAlignment(gfx::TextAlignment::Center);
        button->setBackgroundColor(gfx::Color::clearColor());
        // Tags count from 1, so the index into blocks_ is tag - 1.
        button->setTag(static_cast<int>(i) + 1);
        if (const auto image = KCResManager::sharedInstance()->imageForKey("feed_to_talk_button_" + entry.color)) {
            // The cast comes before the division, so this is integer arithmetic: a width of 9
            // gives 10 / 2 = 5, and a width of 8 gives 9 / 2 = 4.
            button->setBackgroundImage(image->stretchable(static_cast<int>(image->size().width + 1) / 2, 0));
        }
        button->setTitle(entry.title);
        if (i == 0) {
            button->setTitleColor(
                KSChatNewsFeedAlertColor("newsFeedAlertCancelButtonTextView", gfx::Color::white(0.3)));
        } else {
            button->setTitleColor(KSChatNewsFeedAlertColor("newsFeedAlertOKButtonTextView", gfx::Color::whiteColor()));
            button->titleLabel()->setShadowOffset({0, -1});
        }
        // The alert owns the card, and the card its buttons, so a strong pointer in the handler
        // would form a cycle and keep the alert alive for good.
        std::weak_ptr<KSChatNewsFeedAlert> weak = shared_from_this();
        button->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(weak, [tag = static_cast<int>(i) + 1](KSChatNewsFeedAlert& alert, ui::Control&) {
                alert.buttonClicked(tag);
            }));
        view_->addSubview(button);
        // The left button of a pair leaves the cursor alone so that its partner lands on the same
        // row; the partner then moves it down.
        if (!takesLeft) {
            height_ += kButtonRow;
        }
    }

    const auto background = KSChatNewsFeedAlertBackground();
    const double minimum = KSChatNewsFeedAlertCardSize().height;
    // A card shorter than the minimum grows to it, and its buttons move down by the difference to
    // stay at the bottom. If the cursor ends at 200 and the minimum is 230, each button moves 30
    // points; the contents above stay put.
    if (height_ < minimum) {
        const double shift = minimum - height_;
        for (size_t tag = 1; tag <= blocks_.size(); ++tag) {
            if (const auto button = view_->viewWithTag(static_cast<int>(tag))) {
                button->setFrame(button->frame().offsetBy(0, shift));
            }
        }
        height_ = minimum;
    }
    // The card now gets its real height and waits just above the window's top edge. The backdrop
    // takes its size from the card's bounds, so it must come after this.
    view_->setFrame({{view_->frame().x(), -height_}, {width, height_}});
    auto backdrop = ui::ImageView::create(view_->bounds());
    backdrop->setImage(background);
    backdrop->setContentMode(ui::ContentMode::ScaleToFill);
    // Index 0 puts the backdrop beneath the contents. changeSkin() also relies on finding it as
    // the first subview.
    view_->insertSubview(backdrop, 0);

    // The button handlers hold the alert weakly, so the shared window is given a strong pointer
    // for the time the card is up.
    BlockBackground::sharedInstance()->keepAlive(shared_from_this());
    dropToMiddle();
}

// Moves the card to kBounce below the window's middle, then back up by kBounce. In a window 480
// high the centre goes to 240 + kBounce and settles at 240. The target doesn't depend on the
// card's current height on screen, so the same move serves the first appearance and the return
// from editing.
void KSChatNewsFeedAlert::dropToMiddle() {
    const auto window = BlockBackground::sharedInstance();
    const auto card = view_;
    const gfx::Point target{card->center().x, std::floor(window->bounds().height() / 2) + kBounce};
    // The first block borrows the local variables by reference, so it relies on animate() running
    // it before returning. The completion runs later and therefore holds the card itself, weakly.
    ui::View::animate(
        0.4, 0, ui::AnimationOptionCurveEaseOut,
        [&] {
            window->setAlpha(1.0);
            card->setCenter(target);
        },
        [weak = std::weak_ptr<ui::View>(card)](bool) {
            ui::View::animate(0.1, base::bindWeak(weak, [](ui::View& card) {
                                  card.setCenter({card.center().x, card.center().y - kBounce});
                              }));
        });
}

void KSChatNewsFeedAlert::resumeView() {
    base::assertMainThread();
    if (view_) {
        dropToMiddle();
    }
}

// Starts the send for tag 2, then closes the card for whichever button was tapped. Dismissal
// empties blocks_, so another tap while the card slides away neither sends again nor restarts the
// closing.
void KSChatNewsFeedAlert::buttonClicked(int tag) {
    base::assertMainThread();
    const auto self = shared_from_this();
    if (tag == 2 && !blocks_.empty()) {
        // The comment is read here, on the main thread, before the job leaves it.
        Job job{chatMessage_, chatText_ ? chatText_->text() : std::string(), newsFeedDelegate_};
        // The job captures self, so the alert outlives its card until the worker has finished.
        base::DispatchQueue::global().async([self, job] { self->send(job); });
    }
    dismissWithClickedButtonIndex(tag - 1, true);
}

// Runs on a worker queue and reads the Job instead of the alert's fields. Whatever touches the
// chat controller, the delegate or chatTextMessage_ is passed on to the main queue.
void KSChatNewsFeedAlert::send(const Job& job) {
    const auto& element = job.element;
    // A missing element or one of another body type ends the send here, and a typed comment isn't
    // sent either.
    if (!element || element->richBodyType() != std::optional<std::string_view>("feed_to_talk")) {
        return;
    }
    auto shared = std::make_shared<KSChatNewsFeedMessage>();
    shared->initWithChatMessage(*element);
    shared->setIsSend(true);
    element->setIsSend(true);
    shared->setMessageType(element->messageType());
    shared->setTelType(element->telType());
    shared->setTargetType(element->targetType());
    shared->addContentElement(std::dynamic_pointer_cast<KSMessageContentElement>(element));
    // The member's own message: the session shows it without counting it unread.
    if (const auto member = KCUserSession::current()) {
        member->chatSessions().updateSessionWithChatMessage(element, false);
    }
    // The chat controller lives on the main thread; this runs on the share's worker.
    base::mainQueue().async([shared] {
        if (const auto member = KCUserSession::current()) {
            member->chatController().forwardNewsFeedElement(shared);
        }
    });
    // The id is read here so that the block needn't hold the message. The main queue runs its
    // blocks in order, so the delegate hears of the id after the forward above has been called.
    const uint64_t sharedId = shared->objectId();
    base::mainQueue().async([weak = job.delegate, sharedId] {
        if (const auto delegate = weak.lock()) {
            delegate->newsFeedNativeViewObserveSendingStatus(sharedId);
        }
    });

    const std::string comment = base::text::trim(job.comment);
    // With nothing but blanks in the field, the shared item goes out alone.
    if (comment.empty()) {
        return;
    }
    auto text = std::make_shared<KSTextElement>();
    text->setTargetUserId(element->targetUserId());
    text->setTargetUserName(element->targetUserName());
    text->setToDomain(element->toDomain());
    // The comment carries the key of the last valid message with this person. It falls back to "0"
    // when there is no session, no such message, or a message whose key is empty.
    std::string key = "0";
    if (const auto member = KCUserSession::current()) {
        if (const auto last = member->messages().getLastValidMessageWithTargetUserId(element->targetUserId())) {
            key = last->msgKey().empty() ? "0" : last->msgKey();
        }
    }
    text->setMsgKey(key);
    text->setObjectId(KSNetControlCenter::GetNewMsgID());
    text->setTimeStamp(base::Clock::currentNow());
    // The type fields are copied from the shared element, as are the target's id, name and domain,
    // so the comment goes to the same conversation.
    text->setMessageType(element->messageType());
    text->setTelType(element->telType());
    text->setTargetType(element->targetType());
    text->setMessageState(KSMessageState::Sending);
    text->setIsSend(true);
    // Without a signed-in user id the sender becomes "0".
    const std::string me = std::to_string(KCMainUser::sharedInstance()->userId().value_or(0));
    text->setFromUserId(me);
    text->setUserId(me);
    text->setText(comment);
    auto dialogue = std::make_shared<KSChatDialogueMessage>();
    dialogue->initWithChatMessage(*text);
    dialogue->setIsSend(true);
    dialogue->addContentElement(text);

    // Capturing self keeps the alert alive until its chatTextMessage_ is set on the main thread.
    // The delegate and the session learn of the comment at once, before it is sent.
    base::mainQueue().async([self = shared_from_this(), weak = job.delegate, dialogue] {
        self->chatTextMessage_ = dialogue;
        if (const auto delegate = weak.lock()) {
            delegate->newsFeedNativeViewObserveSendingStatus(dialogue->objectId());
        }
        if (const auto member = KCUserSession::current()) {
            member->chatSessions().updateSessionWithChatMessage(dialogue, false);
        }
        // The wait keeps the comment behind the shared item, whose forward was queued earlier. The
        // session is looked up again when the delay ends, so if no member is signed in by then the
        // comment isn't forwarded.
        base::RunLoop::main().performAfterDelay(kCommentDelay, [dialogue] {
            if (const auto member = KCUserSession::current()) {
                member->chatController().forwardNewsFeedElement(dialogue);
            }
        });
    });
}

// Runs the button's block, forgets the buttons and takes the card away, at once or with a small
// dip followed by a slide off the top.
void KSChatNewsFeedAlert::dismissWithClickedButtonIndex(int index, bool animated) {
    base::assertMainThread();
    // After the first dismissal blocks_ is empty, so any index fails this test and a repeated call
    // returns without effect.
    if (index < 0 || static_cast<size_t>(index) >= blocks_.size()) {
        return;
    }
    const auto self = shared_from_this();
    // The block is copied out, so it stays valid while running even if blocks_ changes. An empty
    // one, as alertViewWith() sets, is skipped.
    if (const Block block = blocks_[static_cast<size_t>(index)].block) {
        block();
    }
    blocks_.clear();
    if (!view_) {
        return;
    }
    if (!animated) {
        cleanUp();
        return;
    }
    // The card is held strongly so that both stages have a view to move. The alert is held weakly,
    // and cleanUp() runs at the end if it still exists.
    const auto card = view_;
    std::weak_ptr<KSChatNewsFeedAlert> weak = self;
    ui::View::animate(
        0.1, 0, ui::AnimationOptionNone,
        [&] {
            card->setCenter({card->center().x, card->center().y + kBounce});
        },
        [weak, card](bool) {
            ui::View::animate(
                0.4, 0, ui::AnimationOptionCurveEaseIn,
                [&] {
                    // A y of minus its own height puts the card wholly above the window, the same
                    // place show() starts it from.
                    card->setFrame({{card->frame().x(), -card->frame().height()}, card->frame().size});
                    BlockBackground::sharedInstance()->reduceAlphaIfEmpty();
                },
                base::bindWeak(weak, [](KSChatNewsFeedAlert& alert, bool) { alert.cleanUp(); }));
        });
}

void KSChatNewsFeedAlert::cleanUp() {
    BlockBackground::sharedInstance()->finishPanel(view_, this);
}

// Editing moves the card to the window's top, leaving the lower part free for the keyboard, and
// changes the text from its preview colour to the typing colour.
bool KSChatNewsFeedAlert::textFieldShouldBeginEditing(ui::TextField& textField) {
    base::assertMainThread();
    // The field's window has to be the key window to receive typing, so it is made key first if it
    // isn't.
    if (const auto window = textField.window(); window && !window->isKeyWindow()) {
        window->makeKeyAndVisible();
    }
    const auto card = view_;
    if (card) {
        ui::View::animate(0.3, [card] { card->setFrame({{card->frame().x(), 0}, card->frame().size}); });
    }
    textField.setTextColor(KSChatNewsFeedAlertColor("newsFeedAlertChatTextView", gfx::Color::blackColor()));
    return true;
}

// Done closes the keyboard and drops the card back to the middle, undoing the move made when
// editing began.
bool KSChatNewsFeedAlert::textFieldShouldReturn(ui::TextField& textField) {
    base::assertMainThread();
    textField.resignFirstResponder();
    resumeView();
    return true;
}

bool KSChatNewsFeedAlert::shouldChangeCharactersInRange(ui::TextField& /*textField*/, base::text::Range range,
                                                        std::string_view /*replacement*/) {
    base::assertMainThread();
    // An edit is judged by where it starts: positions below kMaxCommentLength are accepted, and
    // from that position on the edit is refused.
    return range.location < kMaxCommentLength;
}

// Fetches pictures and colours again for a card that already exists. Sizes aren't worked out anew,
// so the new background is stretched to the height show() settled on.
void KSChatNewsFeedAlert::changeSkin() {
    base::assertMainThread();
    if (view_ && !view_->subviews().empty()) {
        // Before show() the first subview is the title label, not a backdrop, so both the cast and
        // shown_ must hold before the picture is replaced.
        if (const auto backdrop = std::dynamic_pointer_cast<ui::ImageView>(view_->subviews().front());
            backdrop && shown_) {
            backdrop->setImage(KSChatNewsFeedAlertBackground());
        }
    }
    if (titleLabel_) {
        titleLabel_->setTextColor(KSChatNewsFeedAlertColor("newsFeedAlertTitleLabel", gfx::Color::blackColor()));
    }
    if (descriptionLabel_) {
        descriptionLabel_->setTextColor(
            KSChatNewsFeedAlertColor("newsFeedAlertDescriptionLabel", gfx::Color::blackColor()));
    }
    if (chatText_) {
        chatText_->setTextColor(KSChatNewsFeedAlertColor("newsFeedAlertChatTextView", gfx::Color::blackColor()));
    }
}
