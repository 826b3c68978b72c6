/*
 * Moves text, emoticons and name cards from the bar to the chat controller, and keeps the
 * conversation's draft between openings. For the wall account activityID_ is the shared state:
 * setWall or restore settles it, sendText reads it anew from each sent text, and checkInputText
 * turns it into a tag and a caret position. setWall has to come before restore, which decides by
 * it what becomes of the saved text. A name card takes two steps: selectFriend stores the choice
 * and asks, and the card goes out only from the alert's answer.
 */
#include "KNClasses/Chat/Dialogue/KSChatDialogueInputBar.h"

#include "KNClasses/Chat/Dialogue/KNChatMucBottomToolBar.h"
#include "KNClasses/Chat/Dialogue/KNChatMucInputState.h"
#include "KNClasses/Chat/Pickers/KNChatCardMucFriendsViewController.h"
#include "KNClasses/Floors/Components/Table/KSBaseTableView.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatController.h"
#include "KCCommon/SocketCenter/KSChatPublicAccountManager.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/MainThread.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"

#include <algorithm>

namespace {

// The confirmation alert: the answer is whether the member chose the other button.
class KSChatDialogueConfirmation final : public ui::AlertViewDelegate {
public:
    explicit KSChatDialogueConfirmation(std::function<void(bool)> answer) : answer_(std::move(answer)) {}
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override {
        // Every index but the cancel button's counts as yes, so an alert with several other
        // buttons could not tell them apart through this answer.
        answer_(index != alert.cancelButtonIndex());
    }

private:
    std::function<void(bool)> answer_;
};

} // namespace

std::shared_ptr<ui::AlertViewDelegate> KSChatDialogueInputBar::confirmation(std::function<void(bool)> answer) {
    return std::make_shared<KSChatDialogueConfirmation>(std::move(answer));
}

void KSChatDialogueInputBar::setWall(bool isKelvorWall, std::string activityID) {
    base::assertMainThread();
    isKelvorWall_ = isKelvorWall;
    // Off the wall the id is dropped, so a non-empty activityID_ implies isKelvorWall_.
    activityID_ = isKelvorWall ? std::move(activityID) : std::string();
}

void KSChatDialogueInputBar::restore() {
    base::assertMainThread();
    auto saved = KNChatMucInputStateManager::sharedInstance()->inputStateForSessionId(host_.targetUserID());
    if (isKelvorWall_ && saved) {
        if (!activityID_.empty()) {
            // The route's activity outranks the draft: the text is blanked before the bar gets it,
            // so a tag of another activity does not come back with it.
            saved->setInputText("");
        } else {
            // With no activity from the route the draft's own id is adopted; when it holds none,
            // the id stays empty and the tag becomes "##".
            activityID_ = KSChatPublicAccountManager::searchForActivityIdInText(saved->inputText()).value_or("");
        }
    }
    host_.bottomToolBar()->restoreStateFromSavedInputState(saved);
}

void KSChatDialogueInputBar::save() {
    base::assertMainThread();
    if (const auto& bar = host_.bottomToolBar()) {
        const auto state = bar->inputState();
        KNChatMucInputStateManager::sharedInstance()->saveInputStateForSessionId(
            host_.targetUserID(), state->inputType(), state->inputText());
    }
}

void KSChatDialogueInputBar::barWillChangeFrame(const gfx::Rect& frame) {
    base::assertMainThread();
    const auto table = host_.tableView();
    if (!table) {
        return;
    }
    ui::View::animate(KNChatMucBottomToolBar::kAnimationDuration, [this, table, frame] {
        gfx::EdgeInsets inset = table->contentInset();
        const gfx::Rect tableFrame = table->frame();
        // The bottom inset is the part of the table that the bar and what lies below it cover. A
        // table from y 64 with height 416 ends at 480; a bar whose top is at 264 gives 216, and
        // one at 480 or lower gives 0. Both frames must be in the same coordinates.
        inset.bottom = std::max(0.0, tableFrame.origin.y + tableFrame.size.height - frame.origin.y);
        inset.left = inset.right = 0;
        table->setContentInset(inset);
        // Scrolled after the inset is set, since the inset decides where the bottom is, and
        // without an animation of its own because the surrounding block already animates.
        host_.scrollToBottom(false);
    });
}

void KSChatDialogueInputBar::sendText(const std::string& text) {
    base::assertMainThread();
    // With nobody signed in nothing is sent, yet the wall's tag below is still brought up to date.
    // The session is dereferenced, so it must exist by now.
    if (const auto member = KCUserSession::current()) {
        member->chatController().sendTextMessage(text, *host_.currentSession());
    }
    if (isKelvorWall_) {
        // A sent text without an activity clears the id, so the next tag is the empty "##" and not
        // the previous activity's.
        activityID_ = KSChatPublicAccountManager::searchForActivityIdInText(text).value_or("");
        checkInputText();
    }
}

void KSChatDialogueInputBar::sendGifEmotion(const std::string& code) {
    base::assertMainThread();
    if (const auto member = KCUserSession::current()) {
        member->chatController().sendGifEmotionMessage(code, *host_.currentSession());
    }
}

void KSChatDialogueInputBar::checkInputText() {
    base::assertMainThread();
    const auto& bar = host_.bottomToolBar();
    if (!isKelvorWall_ || !bar) {
        return;
    }
    const std::string tag = activityID_.empty() ? "##" : "#" + activityID_ + "#";
    // Activity "12" gives the tag "#12#" and caret 4, ready for the text after it; no activity
    // gives "##" and caret 1, between the marks for the id to be typed. The length is counted in
    // UTF-16 units, not in the string's bytes.
    const size_t caret = activityID_.empty() ? 1 : base::text::utf16Length(tag);
    const auto& field = bar->textView();
    if (field->text().empty()) {
        field->setText(tag);
    }
    // A field that begins with anything else keeps its text, focus and caret.
    if (field->text().starts_with(tag)) {
        // On first showing the field is not on the window yet: it takes the keyboard on the next turn.
        const bool editing = field->becomeFirstResponder();
        // Held weakly, so a field that is gone by the next turn is left alone.
        std::weak_ptr<ui::TextView> weak = field;
        base::postWeak(base::mainQueue(), weak, [caret, editing](ui::TextView& text) {
            if (!editing) {
                text.becomeFirstResponder();
            }
            text.setSelectedRange({caret, 0});
        });
    }
}

void KSChatDialogueInputBar::pickCard(std::weak_ptr<KNChatCardMucFriendsViewControllerDelegate> listener) {
    base::assertMainThread();
    const auto navigation = host_.navigation();
    if (!navigation) {
        return;
    }
    auto picker = KNBaseViewController::make<KNChatCardMucFriendsViewController>();
    const auto user = KCMainUser::sharedInstance();
    picker->initWithRoomId(std::to_string(user->userId().value_or(0)), user->userName().value_or(""), true);
    picker->setDelegate(std::move(listener));
    navigation->pushViewController(picker, true);
}

void KSChatDialogueInputBar::selectFriend(const KCFriendItem& item) {
    base::assertMainThread();
    // Kept as a member because the answer comes after this call has returned; a new choice
    // replaces both the item and the listener.
    curFriendItem_ = item;
    cardListener_ = confirmation(base::bindWeak(this, [](KSChatDialogueInputBar& self, bool send) {
        if (!send || !self.curFriendItem_) {
            return;
        }
        const auto& card = *self.curFriendItem_;
        if (const auto member = KCUserSession::current()) {
            member->chatController().sendNameCard(
                KSNameCardPerson{card.userName, card.headURL, card.uid, card.networkName},
                *self.host_.currentSession());
        }
    }));
    // The name goes in by plain replacement, not through a format call, so percent signs in it are
    // not read as format directives.
    const std::string question = base::text::replaceAll(kNameCardQuestion, "%s", item.userName);
    ui::AlertView::create("", question, cardListener_, std::string("取消"), {"确定"})->show();
}

void KSChatDialogueInputBar::copyMessage(const KSChatMessage& message) {
    base::assertMainThread();
    const std::string summary = message.summary();
    // A message without a summary leaves the pasteboard as it was.
    if (!summary.empty()) {
        // Whole characters: a cut never splits a pair of UTF-16 units.
        ui::Pasteboard::general().setString(
            base::text::prefixUtf16(summary, KNChatMucBottomToolBar::kMaxInputCharLength));
    }
}

void KSChatDialogueInputBar::mentionSender(const KSChatMessage& message) {
    base::assertMainThread();
    const auto& bar = host_.bottomToolBar();
    if (message.fromUserName().empty() || !bar) {
        return;
    }
    bar->addSpecialIntext("@" + message.fromUserName());
    bar->textView()->becomeFirstResponder();
}
