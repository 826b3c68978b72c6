/*
 * Passes callbacks from the chat controller, the rows, the input bar, the recorder, the pickers
 * and the viewers to the screen's parts, and holds almost no logic of its own. News from the chat
 * controller goes through onMain, which posts it to the main queue, and forSession drops what
 * belongs to another conversation. View callbacks go through with, which runs the work before
 * returning, so locals can be captured by reference and an answer handed back. If the screen is
 * gone the work does not run and the default answer stands.
 */
#include "KNClasses/Chat/Dialogue/KSChatDialogueListeners.h"

#include "KNClasses/Chat/Dialogue/KSChatMucDialogueViewController.h"

#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatController.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/WeakCallback.h"

void KSChatDialogueListener::onMain(std::function<void(KSChatMucDialogueViewController&)> work) const {
    // Posted even when the caller is already on the main thread, so the work runs after the caller
    // has returned. It must therefore capture by value.
    base::postWeak(base::mainQueue(), screen_, std::move(work));
}

// --- The chat controller

void KSChatDialogueChatNews::forSession(const KSChatSessionPtr& session,
                                        std::function<void(KSChatMucDialogueViewController&)> work) const {
    onMain([session, work = std::move(work)](KSChatMucDialogueViewController& screen) {
        // Compared by target id, not by pointer, so another session object for the same
        // conversation passes; a null session is dropped. The test runs inside the posted work,
        // against the session the screen has at that moment.
        if (session && session->targetUserId == screen.currentSession()->targetUserId) {
            work(screen);
        }
    });
}

void KSChatDialogueChatNews::chatControllerDidReceiveNewMessage(const KSChatMessagePtr& message) {
    // No session comes with the message, so forSession cannot filter it here, and a message of
    // another conversation would reach newMessageArrived as well.
    onMain([message](KSChatMucDialogueViewController& screen) { screen.newMessageArrived(message); });
}

void KSChatDialogueChatNews::chatControllerDidReceiveLatestMessages(
    const std::optional<std::vector<KSChatMessagePtr>>& messages, const KSChatSessionPtr& session) {
    forSession(session, [messages](KSChatMucDialogueViewController& screen) {
        // Read reports go out even when the answer holds no messages, and before the rows are
        // added.
        if (const auto member = KCUserSession::current()) {
            member->chatController().sendReadReports(*screen.currentSession());
        }
        screen.paging().endPullToRefresh(true);
        // A missing list becomes an empty one, so receivedNewMessages runs in either case and
        // needs no test for absence.
        screen.receivedNewMessages(messages.value_or(std::vector<KSChatMessagePtr>{}), true);
    });
}

void KSChatDialogueChatNews::chatControllerDidReceiveHistoryMessages(
    const std::optional<std::vector<KSChatMessagePtr>>& messages, const KSChatSessionPtr& session) {
    forSession(session, [messages](KSChatMucDialogueViewController& screen) {
        // Missing and empty history mean the same: nothing to insert, so the pull is ended here.
        // With messages the paging part takes over, and this listener does not end the pull
        // itself.
        if (messages && !messages->empty()) {
            screen.paging().receivedHistoryMessages(*messages);
        } else {
            screen.paging().endPullToRefresh(true);
        }
    });
}

void KSChatDialogueChatNews::chatControllerDidStartToSendMessage(const KSChatMessagePtr& message) {
    onMain([message](KSChatMucDialogueViewController& screen) { screen.sendStarted(message); });
}

void KSChatDialogueChatNews::chatControllerSuccessfullySentMessage(uint64_t localId) {
    // Only the local id comes back, so the screen has to find the row by it; the same goes for a
    // failure.
    onMain([localId](KSChatMucDialogueViewController& screen) { screen.sendSucceeded(localId); });
}

void KSChatDialogueChatNews::chatControllerFailedToSendMessage(uint64_t localId) {
    onMain([localId](KSChatMucDialogueViewController& screen) { screen.sendFailed(localId); });
}

void KSChatDialogueChatNews::chatControllerDidUpdateMessage(const KSChatMessagePtr& message) {
    onMain([message](KSChatMucDialogueViewController& screen) { screen.updateCellWithMessage(message); });
}

void KSChatDialogueChatNews::chatControllerDidGetPushStatus(bool pushOn, const KSChatSessionPtr& session) {
    // Filtered by session, since another conversation's push setting would otherwise be shown as
    // this one's.
    forSession(session, [pushOn](KSChatMucDialogueViewController& screen) { screen.pushStatusChanged(pushOn); });
}

// --- Rows

template <class F> void KSChatDialogueCells::withMessage(KSBaseCell& cell, F&& work) const {
    const auto message = cell.item();
    // A row without a message is skipped, so work may dereference the message. Handlers that call
    // with directly and pass cell.item() on have no such guard: what they call may get null.
    if (!message) {
        return;
    }
    with([&](KSChatMucDialogueViewController& screen) { work(screen, message); });
}

void KSChatDialogueCells::messageCellRequestToResendMessage(KSBaseCell& cell) {
    withMessage(cell, [this](KSChatMucDialogueViewController&, const KSChatMessagePtr& message) {
        if (const auto member = KCUserSession::current()) {
            member->chatController().resendMessage(message);
        }
        // The resend goes first and the row is updated on a later main-queue turn, also when
        // nobody is signed in. The message is captured by value because this call is over by then.
        onMain([message](KSChatMucDialogueViewController& screen) { screen.updateCellWithMessage(message); });
    });
}

bool KSChatDialogueCells::messageCellShouldShowNameLabel(KSBaseCell& cell) {
    // False is the answer when the row has no message or the screen is gone.
    bool show = false;
    withMessage(cell, [&](KSChatMucDialogueViewController& screen, const KSChatMessagePtr& message) {
        // Both must hold: the screen wants names shown and the message was received. The member's
        // own rows stay without a name.
        show = screen.shouldShowNameLabel() && !message->isSend();
    });
    return show;
}

void KSChatDialogueCells::messageCellRequestToForwardMessage(KSBaseCell& cell) {
    with([&](KSChatMucDialogueViewController& screen) { screen.forwardSelectedMessage(cell.item()); });
}

void KSChatDialogueCells::messageCellRequestToCopyMessage(KSBaseCell& cell) {
    withMessage(cell, [](KSChatMucDialogueViewController& screen, const KSChatMessagePtr& message) {
        screen.inputBar().copyMessage(*message);
    });
}

void KSChatDialogueCells::messageCellRequestToShowUserProfile(KSBaseCell& cell) {
    withMessage(cell, [](KSChatMucDialogueViewController& screen, const KSChatMessagePtr& message) {
        // While the pictures part forbids it, a tap on a head is ignored altogether, for public
        // accounts too.
        if (!screen.pictures().shouldForbidShowUserHome()) {
            // The kind decides and the row actions carry it out: for a public account with a
            // record, a sender equal to the account's id gives true, and other kinds give false.
            screen.rowActions().showSender(*message, screen.kind().senderOpensSettings(message->fromUserId()));
        }
    });
}

void KSChatDialogueCells::messageCellRequestToHeadViewLongPress(KSBaseCell& cell) {
    withMessage(cell, [](KSChatMucDialogueViewController& screen, const KSChatMessagePtr& message) {
        screen.inputBar().mentionSender(*message);
    });
}

void KSChatDialogueCells::messageCellRequestToToggleAudioPlaying(KSBaseCell& cell,
                                                                 const std::shared_ptr<KSAudioElement>& /*element*/) {
    // The element is not passed on; the voice part works from the row's message alone.
    with([&](KSChatMucDialogueViewController& screen) { screen.voice().toggleAudioPlaying(cell.item()); });
}

void KSChatDialogueCells::messageCellLinkClicked(KSBaseCell& /*cell*/, const std::string& link) {
    with([&](KSChatMucDialogueViewController& screen) { screen.rowActions().openLink(link); });
}

void KSChatDialogueCells::messageCellRequestToShowFullGifEmotion(KSBaseCell& cell) {
    withMessage(cell, [](KSChatMucDialogueViewController& screen, const KSChatMessagePtr& message) {
        screen.emoticons().showFull(*message);
    });
}

std::shared_ptr<KNGifImage> KSChatDialogueCells::messageCellGetGifImageView(KSBaseCell& cell, const std::string& file,
                                                                            const std::string& elementId) {
    // The row needs the image in this same call, so it cannot go through onMain; null is returned
    // when there is no screen to ask.
    std::shared_ptr<KNGifImage> image;
    with([&](KSChatMucDialogueViewController& screen) {
        image = screen.emoticons().gifImage(cell.item(), file, elementId);
    });
    return image;
}

void KSChatDialogueCells::messageCellRequestToShowLargePhoto(KSBaseCell& /*cell*/,
                                                             const std::shared_ptr<KSPhotoElement>& element) {
    with([&](KSChatMucDialogueViewController& screen) { screen.pictures().showLargePhoto(element); });
}

bool KSChatDialogueCells::messageCellShouldShowGroupAdministratorHat(KSBaseCell& cell) {
    // The same pattern as the name label: no hat unless the screen is there and the hints part
    // says so for this message.
    bool hat = false;
    withMessage(cell, [&](KSChatMucDialogueViewController& screen, const KSChatMessagePtr& message) {
        hat = screen.hints().showsAdministratorHat(*message);
    });
    return hat;
}

void KSChatDialogueCells::messageCellRequestToShowMap(KSBaseCell& cell) {
    withMessage(cell, [](KSChatMucDialogueViewController& screen, const KSChatMessagePtr& message) {
        screen.map().showPlaceOf(*message);
    });
}

void KSChatDialogueCells::messageCellRequestToShowGroupInfo(KSBaseCell& cell) {
    withMessage(cell, [](KSChatMucDialogueViewController& screen, const KSChatMessagePtr& message) {
        screen.rowActions().showGroupInvitation(*message);
    });
}

void KSChatDialogueCells::messageCellRequestToNameCardClick(KSBaseCell& cell) {
    withMessage(cell, [](KSChatMucDialogueViewController& screen, const KSChatMessagePtr& message) {
        screen.rowActions().showNameCard(*message);
    });
}

void KSChatDialogueCells::messageCellRequestToBlogController(int64_t uid, int64_t blogId, const std::string& userName,
                                                             int feedType) {
    // No row comes with this request, only the ids, so there is no message to check first.
    with([&](KSChatMucDialogueViewController& screen) {
        screen.rowActions().showFeedItem(uid, blogId, userName, feedType);
    });
}

void KSChatDialogueCells::messageCellRequestToCommentListController(const base::Value& dictionary) {
    with([&](KSChatMucDialogueViewController& screen) { screen.rowActions().showComments(dictionary); });
}

void KSChatDialogueCells::messageCellRequestToViewPrivatePhoto(KSBaseCell& cell) {
    // The pictures part gets the row itself and not just its message, unlike the handlers above.
    with([&](KSChatMucDialogueViewController& screen) { screen.pictures().viewPrivatePhoto(cell); });
}

void KSChatDialogueCells::messageCellRequestToHidePrivatePhoto(KSBaseCell& /*cell*/) {
    with([](KSChatMucDialogueViewController& screen) { screen.pictures().hidePrivatePhoto(); });
}

// --- The input bar and the recorder

void KSChatDialogueBarListener::bottomBarWillChangeFrame(KNChatMucBottomToolBar& /*bar*/, const gfx::Rect& frame) {
    with([&](KSChatMucDialogueViewController& screen) { screen.inputBar().barWillChangeFrame(frame); });
}

std::optional<bool> KSChatDialogueBarListener::bottomBarSendTextMessage(KNChatMucBottomToolBar& /*bar*/,
                                                                        const std::string& text) {
    // Empty means that no screen took the text. True means only that it was handed to sendText,
    // which also returns normally when nobody is signed in, so it is no proof of sending.
    std::optional<bool> sent;
    with([&](KSChatMucDialogueViewController& screen) {
        screen.inputBar().sendText(text);
        sent = true;
    });
    return sent;
}

void KSChatDialogueBarListener::bottomBarSendGifEmotionMessage(KNChatMucBottomToolBar& /*bar*/,
                                                               const std::string& code) {
    with([&](KSChatMucDialogueViewController& screen) { screen.inputBar().sendGifEmotion(code); });
}

void KSChatDialogueBarListener::bottomBarDidSelectPicture(KNChatMucBottomToolBar& /*bar*/, int sourceType) {
    with([&](KSChatMucDialogueViewController& screen) { screen.pictures().pickAndSendPhoto(sourceType); });
}

void KSChatDialogueBarListener::bottomBarDidSelectPirvatePicture(KNChatMucBottomToolBar& /*bar*/, int /*sourceType*/) {
    // The source type is dropped here, whereas the ordinary picture request above passes it on.
    with([](KSChatMucDialogueViewController& screen) { screen.pictures().pickPrivatePicture(); });
}

void KSChatDialogueBarListener::bottomBarDidSelectCard() {
    // The screen supplies the listener and the picker gets it as a weak pointer, so something else
    // has to keep it alive until a friend is chosen. The choice comes back through
    // KSChatDialogueCardListener.
    with([](KSChatMucDialogueViewController& screen) { screen.inputBar().pickCard(screen.cardListenerRef()); });
}

void KSChatDialogueBarListener::bottomBarDidSelectPosition() {
    with([](KSChatMucDialogueViewController& screen) { screen.map().pickPosition(); });
}

std::optional<gfx::Rect> KSChatDialogueRecorderListener::recordManagerGetViewBounds(KSChatRecordManager&) {
    // Stays empty without a screen, so the recorder can tell missing bounds from an empty
    // rectangle.
    std::optional<gfx::Rect> bounds;
    with([&](KSChatMucDialogueViewController& screen) { bounds = screen.voice().recorderBounds(); });
    return bounds;
}

void KSChatDialogueRecorderListener::recordManagerCompleteRecord(KSChatRecordManager& manager, bool success) {
    // Failed recordings are passed on as well; the voice part has to look at success before using
    // the result.
    with([&](KSChatMucDialogueViewController& screen) { screen.voice().recordFinished(manager, success); });
}

void KSChatDialogueRecorderListener::recordManagerShowViewOnParentView(KSChatRecordManager&,
                                                                       const std::vector<ui::ViewPtr>& views) {
    with([&](KSChatMucDialogueViewController& screen) { screen.voice().showRecorderViews(views); });
}

void KSChatDialogueRecorderListener::recordVoiceAlarmViewShow() {
    // The recorder's notices go straight to the bar, which is dereferenced at once, so it must be
    // built before the recorder can report. The same holds for the two below.
    with([](KSChatMucDialogueViewController& screen) { screen.bottomToolBar()->recordVoiceAlarmViewShow(); });
}

void KSChatDialogueRecorderListener::recordVoiceViewWillShow() {
    with([](KSChatMucDialogueViewController& screen) { screen.bottomToolBar()->recordVoiceViewWillShow(); });
}

void KSChatDialogueRecorderListener::recordVoiceViewDidDismiss() {
    with([](KSChatMucDialogueViewController& screen) { screen.bottomToolBar()->recordVoiceViewDidDismiss(); });
}

// --- Pickers, viewers and the tip bar

void KSChatDialogueCardListener::selectFriend(const KCFriendItem& item) {
    // Nothing is sent at this point: the input bar stores the friend and asks the member first.
    with([&](KSChatMucDialogueViewController& screen) { screen.inputBar().selectFriend(item); });
}

void KSChatDialogueHintListener::topHintViewCloseButtonTouchUp(KSChatMucDialogueTopHintView& view) {
    // Closing touches only the view, so it works without the screen, and the hints part is not
    // told.
    view.setMessageTip(KSChatMucDialogueTopHintView::kTipNone);
}

void KSChatDialogueHintListener::topHintViewTapped(KSChatMucDialogueTopHintView& view) {
    with([&](KSChatMucDialogueViewController& screen) { screen.hints().tapped(view); });
}

void KSChatDialogueMapListener::sendPosition(const MapItem& item) {
    with([&](KSChatMucDialogueViewController& screen) { screen.map().sendPosition(item); });
}

void KSChatDialoguePhotoViewerListener::photoViewControllerForwardItem(KSChatMucPhotoViewController& viewer,
                                                                       const std::shared_ptr<KSPhotoElement>& element) {
    with([&](KSChatMucDialogueViewController& screen) { screen.pictures().forwardFromViewer(viewer, element); });
}

void KSChatDialoguePrivateViewerListener::privatePictureViewDidStartToShowPicture(KSPrivatePictureView& /*view*/,
                                                                                  const KSChatMessagePtr& message) {
    with([&](KSChatMucDialogueViewController& screen) { screen.pictures().privatePictureShown(message); });
}

void KSChatDialoguePrivateEditorListener::privatePictureEditViewControllerDidFinished(
    KSPrivatePictureEditViewController& editor, const gfx::ImagePtr& image, const std::string& watermarkText) {
    with([&](KSChatMucDialogueViewController& screen) {
        // The watermark text goes along beside the image and is not drawn here. The editor is
        // passed too, as this listener does nothing to it itself.
        screen.pictures().sendPrivatePicture(editor, image, watermarkText);
    });
}

bool KSChatDialogueTapListener::shouldReceiveTouch(ui::GestureRecognizer& /*recognizer*/, const ui::Touch& /*touch*/) {
    // Used as a hook on the touch, not to recognise a gesture: the input is put away as a side
    // effect while the recognizer decides. Only the bar is needed, held weakly, so a touch after
    // it is gone does nothing.
    if (const auto bar = bar_.lock()) {
        bar->textView()->resignFirstResponder();
        bar->pullBackInput();
    }
    // Always false, so the recognizer never claims the touch and the row or button under the
    // finger still gets it. Returning true could let it swallow taps on links and pictures.
    return false;
}
