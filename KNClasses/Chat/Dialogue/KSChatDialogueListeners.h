#pragma once
// The conversation screen's listeners: each takes one delegate interface that another object calls (the chat
// controller, the rows, the input bar, the recorder, the pickers, viewers and editor) and hands the call to the
// screen or to the part that does the work. They hold the screen weakly: a call after it went does nothing.
//
// Main thread, except the chat controller's news, which the listener moves to the main queue itself.

#include "KNClasses/Chat/Dialogue/KNChatMucBottomToolBar.h"
#include "KNClasses/Chat/Dialogue/KSBaseCell.h"
#include "KNClasses/Chat/Dialogue/KSChatMucDialogueTopHintView.h"
#include "KNClasses/Chat/Dialogue/KSChatMucPhotoViewController.h"
#include "KNClasses/Chat/Dialogue/KSMapPositionViewController.h"
#include "KNClasses/Chat/Dialogue/KSPrivatePictureEditViewController.h"
#include "KNClasses/Chat/Dialogue/KSPrivatePictureView.h"
#include "KNClasses/Chat/Pickers/KNChatCardMucFriendsViewController.h"
#include "KNClasses/Floors/Audio/KSChatRecordManager.h"

#include "KCCommon/SocketCenter/KSChatController.h"

#include <functional>
#include <memory>

class KSChatMucDialogueViewController;

// What every listener shares: the screen, held weakly.
class KSChatDialogueListener {
public:
    explicit KSChatDialogueListener(std::weak_ptr<KSChatMucDialogueViewController> screen)
        : screen_(std::move(screen)) {}

protected:
    // The work with the screen, while it lives.
    template <class F> void with(F&& work) const {
        if (const auto screen = screen_.lock()) {
            work(*screen);
        }
    }
    // The work on the next main-queue turn, while the screen lives.
    void onMain(std::function<void(KSChatMucDialogueViewController&)> work) const;
    std::weak_ptr<KSChatMucDialogueViewController> screen_;
};

// The chat controller's news of this conversation.
class KSChatDialogueChatNews final : public KSChatControllerDelegate, public KSChatDialogueListener {
public:
    using KSChatDialogueListener::KSChatDialogueListener;
    void chatControllerDidReceiveNewMessage(const KSChatMessagePtr& message) override;
    void chatControllerDidReceiveLatestMessages(const std::optional<std::vector<KSChatMessagePtr>>& messages,
                                                const KSChatSessionPtr& session) override;
    void chatControllerDidReceiveHistoryMessages(const std::optional<std::vector<KSChatMessagePtr>>& messages,
                                                 const KSChatSessionPtr& session) override;
    void chatControllerDidStartToSendMessage(const KSChatMessagePtr& message) override;
    void chatControllerSuccessfullySentMessage(uint64_t localId) override;
    void chatControllerFailedToSendMessage(uint64_t localId) override;
    void chatControllerDidUpdateMessage(const KSChatMessagePtr& message) override;
    void chatControllerDidGetPushStatus(bool pushOn, const KSChatSessionPtr& session) override;

private:
    // The work on the main queue, when the news is of this conversation's session.
    void forSession(const KSChatSessionPtr& session, std::function<void(KSChatMucDialogueViewController&)> work) const;
};

// The rows' requests.
class KSChatDialogueCells final : public KSBaseCellDelegate, public KSChatDialogueListener {
public:
    using KSChatDialogueListener::KSChatDialogueListener;
    void messageCellRequestToResendMessage(KSBaseCell& cell) override;
    void messageCellRequestToForwardMessage(KSBaseCell& cell) override;
    void messageCellRequestToCopyMessage(KSBaseCell& cell) override;
    void messageCellRequestToShowUserProfile(KSBaseCell& cell) override;
    void messageCellRequestToHeadViewLongPress(KSBaseCell& cell) override;
    void messageCellRequestToToggleAudioPlaying(KSBaseCell& cell,
                                                const std::shared_ptr<KSAudioElement>& element) override;
    void messageCellLinkClicked(KSBaseCell& cell, const std::string& link) override;
    void messageCellRequestToShowFullGifEmotion(KSBaseCell& cell) override;
    void messageCellRequestToShowLargePhoto(KSBaseCell& cell, const std::shared_ptr<KSPhotoElement>& element) override;
    bool messageCellShouldShowGroupAdministratorHat(KSBaseCell& cell) override;
    bool messageCellShouldShowNameLabel(KSBaseCell& cell) override;
    void messageCellRequestToShowMap(KSBaseCell& cell) override;
    void messageCellRequestToShowGroupInfo(KSBaseCell& cell) override;
    void messageCellRequestToNameCardClick(KSBaseCell& cell) override;
    void messageCellRequestToBlogController(int64_t uid, int64_t blogId, const std::string& userName,
                                            int feedType) override;
    void messageCellRequestToCommentListController(const base::Value& dictionary) override;
    std::shared_ptr<KNGifImage> messageCellGetGifImageView(KSBaseCell& cell, const std::string& file,
                                                           const std::string& elementId) override;
    void messageCellRequestToViewPrivatePhoto(KSBaseCell& cell) override;
    void messageCellRequestToHidePrivatePhoto(KSBaseCell& cell) override;

private:
    // The work with the screen and the row's message, when the row has one.
    template <class F> void withMessage(KSBaseCell& cell, F&& work) const;
};

// The input bar's requests.
class KSChatDialogueBarListener final : public KNChatMucBottomToolBarDelegate, public KSChatDialogueListener {
public:
    using KSChatDialogueListener::KSChatDialogueListener;
    void bottomBarWillChangeFrame(KNChatMucBottomToolBar& bar, const gfx::Rect& frame) override;
    std::optional<bool> bottomBarSendTextMessage(KNChatMucBottomToolBar& bar, const std::string& text) override;
    void bottomBarSendGifEmotionMessage(KNChatMucBottomToolBar& bar, const std::string& code) override;
    void bottomBarDidSelectPicture(KNChatMucBottomToolBar& bar, int sourceType) override;
    void bottomBarDidSelectPirvatePicture(KNChatMucBottomToolBar& bar, int sourceType) override;
    void bottomBarDidSelectCard() override;
    void bottomBarDidSelectPosition() override;
};

// The voice recorder's news.
class KSChatDialogueRecorderListener final : public KSChatRecordManagerDelegate, public KSChatDialogueListener {
public:
    using KSChatDialogueListener::KSChatDialogueListener;
    std::optional<gfx::Rect> recordManagerGetViewBounds(KSChatRecordManager& manager) override;
    void recordManagerCompleteRecord(KSChatRecordManager& manager, bool success) override;
    void recordManagerShowViewOnParentView(KSChatRecordManager& manager,
                                           const std::vector<ui::ViewPtr>& views) override;
    void recordVoiceAlarmViewShow() override;
    void recordVoiceViewWillShow() override;
    void recordVoiceViewDidDismiss() override;
};

// The name card picker's choice.
class KSChatDialogueCardListener final : public KNChatCardMucFriendsViewControllerDelegate,
                                         public KSChatDialogueListener {
public:
    using KSChatDialogueListener::KSChatDialogueListener;
    void selectFriend(const KCFriendItem& item) override;
};

// The tip bar's taps.
class KSChatDialogueHintListener final : public KSChatMucDialogueTopHintViewDelegate, public KSChatDialogueListener {
public:
    using KSChatDialogueListener::KSChatDialogueListener;
    void topHintViewCloseButtonTouchUp(KSChatMucDialogueTopHintView& view) override;
    void topHintViewTapped(KSChatMucDialogueTopHintView& view) override;
};

// The map screen's picked place.
class KSChatDialogueMapListener final : public KSMapPositionViewControllerDelegate, public KSChatDialogueListener {
public:
    using KSChatDialogueListener::KSChatDialogueListener;
    void sendPosition(const MapItem& item) override;
};

// The pictures' viewers and the private picture's editor.
class KSChatDialoguePhotoViewerListener final : public KSChatMucPhotoViewControllerDelegate,
                                                public KSChatDialogueListener {
public:
    using KSChatDialogueListener::KSChatDialogueListener;
    void photoViewControllerForwardItem(KSChatMucPhotoViewController& viewer,
                                        const std::shared_ptr<KSPhotoElement>& element) override;
};

class KSChatDialoguePrivateViewerListener final : public KSPrivatePictureViewDelegate, public KSChatDialogueListener {
public:
    using KSChatDialogueListener::KSChatDialogueListener;
    void privatePictureViewDidStartToShowPicture(KSPrivatePictureView& view, const KSChatMessagePtr& message) override;
};

class KSChatDialoguePrivateEditorListener final : public KSPrivatePictureEditDelegate, public KSChatDialogueListener {
public:
    using KSChatDialogueListener::KSChatDialogueListener;
    void privatePictureEditViewControllerDidFinished(KSPrivatePictureEditViewController& editor,
                                                     const gfx::ImagePtr& image,
                                                     const std::string& watermarkText) override;
};

// The tap on the list closes the keyboard and the panels and lets the touch go on.
class KSChatDialogueTapListener final : public ui::GestureRecognizerDelegate {
public:
    explicit KSChatDialogueTapListener(std::weak_ptr<KNChatMucBottomToolBar> bar) : bar_(std::move(bar)) {}
    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;

private:
    std::weak_ptr<KNChatMucBottomToolBar> bar_;
};
