/*
 * Draws voice rows and keeps their icon, label and spinner in step with the audio element's state.
 * The subclass constructors pick the side's pictures through applyLook; each layout then places
 * the icon and label, lets the subclass settle its spinner and its mark or button, and ends in
 * layoutPlayState, which starts or stops the animation through virtual calls. A tap changes
 * nothing in the row itself: it is passed to the delegate, and the row follows the element's state
 * at its next layout.
 */
#include "KNClasses/Chat/Dialogue/KSAudioCell.h"

#include "KNClasses/Chat/Dialogue/KSChatDialogueMessageGroup.h"

#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/Text.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace {

// Both kinds share this and pass their own rowHeight. The name label is not counted, and an object
// that is no message row gets the height of an empty cell instead of failing.
double KSAudioCellRowHeight(const KSObjectPtr& object, double (*height)(const KSChatMessage&, bool)) {
    const auto row = std::dynamic_pointer_cast<KSChatMessageRow>(object);
    return row && row->message() ? height(*row->message(), false) : KSBaseCell::cellHeight({}, {}, false);
}

gfx::ImagePtr KSAudioCellImage(std::string_view key) {
    return KCResManager::sharedInstance()->imageForKey(key);
}

} // namespace

// The width grows quickly up to 10 s and slowly from 11 s on, in whole points. Durations outside 1
// to 60 are clamped first, so 0 counts as 1 and 90 as 60. On a 320-point screen 1 s gives 64; 2 s
// gives 64 + 7.8, cut to 71, less 4 = 67; 10 s gives 134 - 4 = 130; 60 s gives 185 - 4 = 181. The
// 4 points come off after the cut, and not at all for 1 s.
int KSAudioCell::widthForDuration(int seconds, double screenWidth) {
    const double s = screenWidth;
    const int d = std::clamp(seconds, 1, 60);
    if (d == 1) {
        return static_cast<int>(0.2 * s);
    }
    if (d <= 10) {
        return static_cast<int>(0.2 * s + (0.22 * s / 9) * (d - 1)) - 4;
    }
    if (d == 11) {
        return static_cast<int>(0.425 * s) - 4;
    }
    return static_cast<int>(0.425 * s + (0.155 * s / 49) * (d - 11)) - 4;
}

// Uses the screen's width rather than a cell's, so a size can be worked out before any cell
// exists. A message whose first element is not audio is sized like a 1 s voice.
gfx::Size KSAudioCell::internalContentSizeForMessage(const KSChatMessage& message) {
    const auto audio = std::dynamic_pointer_cast<KSAudioElement>(message.firstElement());
    const int seconds = audio ? audio->audioDuration() : 1;
    return {static_cast<double>(widthForDuration(seconds, gfx::Screen::bounds().size.width)), kContentHeight};
}

std::string KSAudioCell::remainingText(const KSAudioElement& element) {
    const int left = std::max(1, element.audioDuration() - static_cast<int>(std::floor(element.timePlayed())));
    return std::to_string(left) + "''";
}

// The side is not known here, so no pictures are set; each subclass constructor has to call
// applyLook.
KSAudioCell::KSAudioCell(ui::TableViewCellStyle /*style*/, const std::string& reuseIdentifier)
    : KSBaseCell(ui::TableViewCellStyle::Default, reuseIdentifier), detailMsgLabel_(ui::Label::create()),
      previewImgV_(ui::ImageView::create()) {
    detailMsgLabel_->setFont(gfx::Font::systemFont(16));
    detailMsgLabel_->setBackgroundColor(gfx::Color::clearColor());
    detailMsgLabel_->setTextAlignment(gfx::TextAlignment::Center);
    internalContentView()->addSubview(detailMsgLabel_);
    internalContentView()->addSubview(previewImgV_);
    internalContentView()->setUserInteractionEnabled(true);
    // The recogniser lives in the cell's own view; the destructor takes it away.
    internalContentView()->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::TapGestureRecognizer&) { togglePlay(); }));
}

// The tap callback holds a bare pointer to the cell, so it must not stay on a view that somebody
// else may still own. The loop walks its own copy of the list because removing a recogniser
// changes the view's list.
KSAudioCell::~KSAudioCell() {
    const auto recognizers = internalContentView()->gestureRecognizers();
    for (const auto& recognizer : recognizers) {
        internalContentView()->removeGestureRecognizer(recognizer);
    }
}

// Null for an empty cell or when the last element is not audio, so callers check before use.
std::shared_ptr<KSAudioElement> KSAudioCell::element() const {
    const auto message = item();
    return message ? std::dynamic_pointer_cast<KSAudioElement>(message->lastElement()) : nullptr;
}

// Remembers the side for layoutSubviews and loads everything that depends on it, which is why a
// skin change runs it again. Missing pictures are tolerated: a missing bubble becomes null, a
// missing frame is left out of the animation, and a missing colour keeps the label's present one.
void KSAudioCell::applyLook(bool outgoing) {
    outgoing_ = outgoing;
    const std::string side = outgoing ? "send" : "receive";
    const auto normal = KSAudioCellImage("chat_cell_" + side);
    const auto pressed = KSAudioCellImage("chat_cell_" + side + "_press");
    bubbleImageView()->setImage(normal ? normal->stretchable(18, 29) : nullptr);
    bubbleImageView()->setHighlightedImage(pressed ? pressed->stretchable(18, 29) : nullptr);
    std::vector<gfx::ImagePtr> frames;
    for (int i = 1; i <= 3; ++i) {
        if (auto frame = KSAudioCellImage("chat_cell_animation_" + side + "_" + std::to_string(i))) {
            frames.push_back(std::move(frame));
        }
    }
    previewImgV_->setAnimationImages(std::move(frames));
    previewImgV_->setAnimationDuration(1.0);
    previewImgV_->setImage(KSAudioCellImage("chat_audio_stopped_" + side));
    if (const auto color =
            KCResManager::sharedInstance()->colorForKey(outgoing ? "colorOfChatSendCell" : "colorOfChatReceiveCell")) {
        detailMsgLabel_->setTextColor(*color);
    }
}

void KSAudioCell::layoutSubviews() {
    KSBaseCell::layoutSubviews();
    const auto audio = element();
    detailMsgLabel_->setText(audio ? remainingText(*audio) : std::string("1''"));
    detailMsgLabel_->sizeToFit();
    previewImgV_->sizeToFit();
    const gfx::Rect content = internalContentView()->bounds();
    const gfx::Size icon = previewImgV_->frame().size;
    const gfx::Size label = detailMsgLabel_->frame().size;
    // The two sides mirror each other: the icon sits 15 points from the edge nearer the middle of
    // the screen, the label 10 points from the portrait side. In an outgoing bubble with 67 points
    // of content, a label 20 wide starts at 67 - 10 - 20 = 37.
    if (outgoing_) {
        previewImgV_->setFrame({{15, content.size.height / 2 - icon.height / 2}, icon});
        detailMsgLabel_->setTextAlignment(gfx::TextAlignment::Left);
        detailMsgLabel_->setFrame(
            {{content.size.width - 10 - label.width, content.size.height / 2 - label.height / 2}, label});
    } else {
        previewImgV_->setFrame(
            {{content.size.width - 15 - icon.width, content.size.height / 2 - icon.height / 2}, icon});
        detailMsgLabel_->setFrame({{10, content.size.height / 2 - label.height / 2}, label});
    }
}

// State 0 stops, 1 shows the spinner and 2 plays; a row without audio counts as 0, and other
// values change nothing. The spinner is only started here, so the subclass layout must have
// stopped it beforehand where it is not wanted.
void KSAudioCell::layoutPlayState() {
    const auto audio = element();
    const int state = audio ? audio->audioState() : 0;
    if (state == 0) {
        stopPlayingAnimation();
    } else if (state == 1) {
        startActivityViewAnimation();
    } else if (state == 2) {
        startPlayingAnimation();
    }
}

void KSAudioCell::togglePlay() {
    const auto audio = element();
    if (audio) {
        tellDelegate([&](KSBaseCellDelegate& d) { d.messageCellRequestToToggleAudioPlaying(*this, audio); });
    }
}

void KSAudioCell::startPlayingAnimation() {
    // Layout comes here again and again during playback; the check leaves a running animation
    // alone.
    if (!previewImgV_->isAnimating()) {
        previewImgV_->startAnimating();
    }
}

void KSAudioCell::stopPlayingAnimation() {
    const auto audio = element();
    // A stopped voice shows its whole length again, not the time left.
    detailMsgLabel_->setText(std::to_string(std::max(1, audio ? audio->audioDuration() : 1)) + "''");
    previewImgV_->stopAnimating();
}

// --- Incoming

double KSAudioReceiveCell::tableViewRowHeightForObject(ui::TableView& /*tableView*/, const KSObjectPtr& object) {
    return KSAudioCellRowHeight(object, &rowHeight);
}

KSAudioReceiveCell::KSAudioReceiveCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSAudioCell(style, reuseIdentifier), readFlagView_(ui::ImageView::create()) {
    applyLook(false);
    readFlagView_->setImage(KSAudioCellImage("chat_cell_readflag"));
    contentView()->addSubview(readFlagView_);
}

// The spinner and the unread mark share one spot, 10 points right of the bubble, so the mark is
// hidden whenever the spinner runs. The base layout must come first because it sets the bubble's
// frame. The play state comes last: it restarts the spinner for a loading voice after the message
// state has stopped it.
void KSAudioReceiveCell::layoutSubviews() {
    KSAudioCell::layoutSubviews();
    const gfx::Rect bubble = bubbleImageView()->frame();
    const gfx::Point beside{bubble.origin.x + bubble.size.width + 10, bubble.origin.y + bubble.size.height / 2};
    readFlagView_->sizeToFit();
    readFlagView_->setCenter(beside);
    activityView()->setCenter(beside);
    const auto message = item();
    if (message && message->messageState() == static_cast<uint32_t>(KSMessageState::Sending)) {
        startActivityViewAnimation();
        readFlagView_->setHidden(true);
    } else {
        stopActivityViewAnimation();
        readFlagView_->setHidden(!message || message->readStatus() == 1);
    }
    const auto audio = element();
    if (audio && audio->audioState() == 1) {
        readFlagView_->setHidden(true);
    }
    layoutPlayState();
}

void KSAudioReceiveCell::startPlayingAnimation() {
    KSAudioCell::startPlayingAnimation();
    // The status is written to the message, not just to the view; otherwise the next layout would
    // bring the mark back.
    if (const auto message = item()) {
        message->setReadStatus(1);
    }
    readFlagView_->setHidden(true);
}

void KSAudioReceiveCell::stopPlayingAnimation() {
    KSAudioCell::stopPlayingAnimation();
    previewImgV()->setImage(KSAudioCellImage("chat_audio_stopped_receive"));
}

void KSAudioReceiveCell::changeSkinAction(KCResManager& manager) {
    KSAudioCell::changeSkinAction(manager);
    applyLook(false);
    // applyLook does not cover the mark, so its picture is reloaded separately.
    readFlagView_->setImage(KSAudioCellImage("chat_cell_readflag"));
}

// --- Outgoing

double KSAudioSendCell::tableViewRowHeightForObject(ui::TableView& /*tableView*/, const KSObjectPtr& object) {
    return KSAudioCellRowHeight(object, &rowHeight);
}

KSAudioSendCell::KSAudioSendCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSAudioCell(style, reuseIdentifier) {
    applyLook(true);
    // The button must exist before the first layout, which uses it without a null check.
    resendButton_ = loadResendButton();
}

// The message state decides first, then a loading voice overrides it: even after a failed send the
// spinner takes the button's place while the audio loads.
void KSAudioSendCell::layoutSubviews() {
    KSAudioCell::layoutSubviews();
    layoutSendState();
    const auto audio = element();
    if (audio && audio->audioState() == 1) {
        startActivityViewAnimation();
        resendButton_->setHidden(true);
    }
    layoutPlayState();
}

void KSAudioSendCell::stopPlayingAnimation() {
    KSAudioCell::stopPlayingAnimation();
    previewImgV()->setImage(KSAudioCellImage("chat_audio_stopped_send"));
}

// Reached from a tap on the resend button. It only opens the question; the delegate is asked to
// resend once "重试" is chosen.
void KSAudioSendCell::reSend() {
    askToResend(std::string(kResendTitle));
}

void KSAudioSendCell::changeSkinAction(KCResManager& manager) {
    KSAudioCell::changeSkinAction(manager);
    applyLook(true);
}
