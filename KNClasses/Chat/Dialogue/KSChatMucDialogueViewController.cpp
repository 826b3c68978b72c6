#include "KNClasses/Chat/Dialogue/KSChatMucDialogueViewController.h"
#include "KNClasses/Chat/Notice/KCPlaySounds.h"

#include "KNClasses/Audio/AudioManager.h"
#include "KNClasses/Audio/KSAudioPlayListManager.h"
#include "KNClasses/Chat/Dialogue/KNChatMucInputState.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueMessageGroup.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueStrangerNotice.h"
#include "KNClasses/Chat/Dialogue/KSGifEmotionCell.h"
#include "KNClasses/Chat/Dialogue/KSGifEmotionViewController.h"
#include "KNClasses/Chat/Dialogue/KVChatMoreTableItemCell.h"
#include "KNClasses/Chat/Pickers/KNChatMucFriendsViewController.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucRoom.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"
#include "KNClasses/Components/Alert/KVAlertView.h"
#include "KNClasses/Components/Gif/KNGifImage.h"
#include "KNClasses/Components/Table/KSBaseTableView.h"
#include "KNClasses/RichText/Emoticons/KNEmotionCacheManager.h"
#include "KNClasses/Shell/Main/KNMainViewController.h"
#include "KNClasses/Shell/Main/KNNavigation.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Shell/Screens/KNNavigationController.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPhotosUpload.h"
#include "KCCommon/KCUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KCPrivateMsgRequest.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatCoreNotifications.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSChatMessageOutQueue.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "KCCommon/SocketCenter/KSPrivatePhotoElements.h"
#include "KCCommon/SocketCenter/KSRichContentElements.h"
#include "KCCommon/SocketCenter/Socket/KSChatReports.h"
#include "core/Picwell/PWImageCache.h"
#include "core/Picwell/PicwellManager.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/Json.h"
#include "platform/base/Lifecycle.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/Text.h"
#include "platform/device/ImagePicker.h"
#include "platform/device/ScreenCapture.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/ImageOps.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/HUD.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <climits>

namespace {

// The tap on the list closes the keyboard and the panels and lets the touch go on.
class KSChatMucDialogueTapListener final : public ui::GestureRecognizerDelegate {
public:
    explicit KSChatMucDialogueTapListener(std::weak_ptr<KNChatMucBottomToolBar> bar) : bar_(std::move(bar)) {}
    bool shouldReceiveTouch(ui::GestureRecognizer& /*recognizer*/, const ui::Touch& /*touch*/) override {
        if (auto bar = bar_.lock()) {
            bar->textView()->resignFirstResponder();
            bar->pullBackInput();
        }
        return false;
    }

private:
    std::weak_ptr<KNChatMucBottomToolBar> bar_;
};

// The confirmation alerts: the answer is whether the member chose the other button.
class KSChatMucDialogueForwardListener final : public ui::AlertViewDelegate {
public:
    explicit KSChatMucDialogueForwardListener(std::function<void(bool)> answer) : answer_(std::move(answer)) {}
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override {
        answer_(index != alert.cancelButtonIndex());
    }

private:
    std::function<void(bool)> answer_;
};

std::shared_ptr<KNChatMucService> KSChatMucDialogueRooms() {
    return KCUserSession::service<KNChatMucService>();
}

KSChatMucDialogueViewController::GroupProfileLoader& KSChatMucDialogueGroupLoader() {
    static base::NoDestructor<KSChatMucDialogueViewController::GroupProfileLoader> loader;
    return *loader;
}

KSChatMessagePtr& KSChatMucDialoguePendingForward() {
    static base::NoDestructor<KSChatMessagePtr> pending;
    return *pending;
}

std::string KSChatMucDialogueMemberId() {
    return std::to_string(KCMainUser::getInstance()->userId().value_or(0));
}

// Picture downloads of the list: one asker for the screen, whose requests go with it.
class KSChatMucDialoguePictures final : public PicwellManagerDelegate {};

// A picture file's image, when the text is a path to an existing file.
gfx::ImagePtr KSChatMucDialogueFileImage(const std::optional<std::string>& url) {
    if (!url || url->empty() || url->front() != '/' || !std::filesystem::exists(*url)) {
        return nullptr;
    }
    const auto bytes = base::AtomicFile::read(*url);
    return bytes ? gfx::ImageDecoder::decode(*bytes) : nullptr;
}

void KSChatMucDialogueShow(KSPhotoElement& photo, const std::string& url, const gfx::ImagePtr& image) {
    photo.setImageUrl(url);
    photo.setImageOriginalSize({image->size().width, image->size().height});
}

} // namespace

void KSChatMucDialogueViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KSChatMucDialogueViewController>(std::string(kClassName)));
}

void KSChatMucDialogueViewController::setGroupProfileLoader(GroupProfileLoader loader) {
    KSChatMucDialogueGroupLoader() = std::move(loader);
}

void KSChatMucDialogueViewController::setPendingForwardMessage(KSChatMessagePtr message) {
    KSChatMucDialoguePendingForward() = std::move(message);
}

KSChatMucDialogueViewController::~KSChatMucDialogueViewController() {
    if (dataSource_) {
        const auto messages = dataSource_->getAllMessages();
        for (const auto& message : messages) {
            const auto secret = std::dynamic_pointer_cast<KSChatSecretMessage>(message);
            const auto photos =
                secret ? secret->allPrivatePhotoElements() : std::vector<std::shared_ptr<KSPrivatePhotoElement>>{};
            if (photos.empty() || photos.back()->privatePhotoState() != 1) {
                continue;
            }
            // Leaving mid-countdown destroys the picture; the sender hears of it as of a finished one.
            const auto& photo = photos.back();
            photo->setPrivatePhotoViewTimer(nullptr);
            photo->setPrivatePhotoState(2);
            photo->setRemainSeconds(0);
            sendPrivatePhotoReport(2, *message, *photo);
        }
        KSChatController::sharedInstance()->saveElementsInMessages(messages);
    }
    if (privatePictureView_) {
        privatePictureView_->deleteFromScreen();
    }
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
    if (bottomToolBar_) {
        bottomToolBar_->setDelegate({});
    }
    if (topHintView_) {
        topHintView_->setDelegate({});
    }
    if (pictureAsker_) {
        PicwellManager::sharedManager()->cancelForDelegate(pictureAsker_);
    }
}

std::shared_ptr<KSChatMucDialogueViewController> KSChatMucDialogueViewController::self() {
    return std::static_pointer_cast<KSChatMucDialogueViewController>(sharedFromThis());
}

void KSChatMucDialogueViewController::onMain(std::function<void(KSChatMucDialogueViewController&)> work) {
    std::weak_ptr<KSChatMucDialogueViewController> weak = self();
    base::mainQueue().async([weak, work = std::move(work)] {
        if (auto screen = weak.lock()) {
            work(*screen);
        }
    });
}

void KSChatMucDialogueViewController::observe(std::string_view name,
                                              std::function<void(const base::Notification&)> handler) {
    std::weak_ptr<KSChatMucDialogueViewController> weak = self();
    tokens_.push_back(base::NotificationCenter::defaultCenter().addObserver(
        name, [weak, handler = std::move(handler)](const base::Notification& notification) {
            if (auto screen = weak.lock()) {
                handler(notification);
            }
        }));
}

// --- Creation

void KSChatMucDialogueViewController::initWithParams(const base::Value& params) {
    initWithDictionary(params);
}

void KSChatMucDialogueViewController::initWithDictionary(const base::Value& params) {
    isFirstShow_ = true;
    targetUserID_ = std::string(params["uid"].asString().value_or(""));
    targetUserName_ = std::string(params["name"].asString().value_or(""));
    targetDomain_ = std::string(params["domain"].asString().value_or(""));
    isGroupChat_ = params["group"].asString().value_or("") == "YES";
    strangerNotice_ = KSChatDialogueStrangerNotice::create(targetUserID_, isGroupChat_);
    forwardedMessage_ = std::move(KSChatMucDialoguePendingForward());
    KSChatMucDialoguePendingForward().reset();
    // A stored message to forward may also come as its local id.
    if (const auto localId = params["forwardMsg"].asInt64(); localId && *localId > 0) {
        if (const auto store = KCUserSession::service<KSMessageService>()) {
            forwardedMessage_ = store->getMessageWithLocalMessageId(static_cast<uint64_t>(*localId));
        }
    }

    const auto manager = KSChatPublicAccountManager::sharedInstance();
    if (KSChatPublicAccountManager::isPublicAccount(static_cast<uint64_t>(base::text::longLongValue(targetUserID_)))) {
        publicAccount_ = manager->getPublicAccountWithId(targetUserID_);
        if (!publicAccount_) {
            manager->loadAllPublicAccounts();
        }
        isKelvorWall_ = KSChatPublicAccountManager::isKelvorWall(targetUserID_);
        if (isKelvorWall_) {
            activityID_ = std::string(params["kelvorwallActivityID"].asString().value_or(""));
        }
    }

    const auto sessions = KCUserSession::service<KSChatSessionService>();
    currentSession_ = sessions ? sessions->getSessionByTargetUserId(targetUserID_) : nullptr;
    if (!currentSession_) {
        currentSession_ = std::make_shared<KSChatSession>();
        currentSession_->targetUserId = targetUserID_;
        currentSession_->targetUserName = targetUserName_;
        currentSession_->domain = targetDomain_;
        currentSession_->telegraphType = isGroupChat_ ? 2 : 1;
    }
    if (publicAccount_) {
        currentSession_->auxChatType = "1000";
    }
    if (isGroupChat_) {
        chatRoom_ = loadRoom();
        if (chatRoom_) {
            targetUserName_ = chatRoom_->roomName();
            if (const auto rooms = KSChatMucDialogueRooms()) {
                chatRoomMembers_ = rooms->loadMucMemebers(targetUserID_);
            }
        }
    }
}

std::shared_ptr<KNChatMucRoom> KSChatMucDialogueViewController::loadRoom() const {
    const auto rooms = KSChatMucDialogueRooms();
    return rooms ? rooms->loadMucRoom(targetUserID_, false) : nullptr;
}

// --- Layout

double KSChatMucDialogueViewController::loadMoreCellHeight() const {
    return KVChatMoreTableItemCell::kRowHeight;
}

void KSChatMucDialogueViewController::loadView() {
    KNNavigationViewController::loadView();
    const auto& root = view();
    // The view reaches under the status bar: what shows is the screen below it.
    gfx::Rect bounds = root->bounds();
    bounds.size.height = std::min(bounds.size.height, gfx::Screen::bounds().size.height - 20);
    const double barHeight = KNNavigationBar::kBarHeight;
    const gfx::Size barSize = KNChatMucBottomToolBar::bottomBarSize();
    const double loadMore = loadMoreCellHeight();

    tableView_ =
        KSBaseTableView::create({{0, barHeight - loadMore},
                                 {bounds.size.width, bounds.size.height - barSize.height + 4 - barHeight + loadMore}},
                                ui::TableViewStyle::Plain);
    tableView_->setBackgroundColor(gfx::Color::clearColor());
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->setScrollsToTop(false);
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    root->addSubview(tableView_);
    tableView_->setContentOffset({0, tableviewOffsetY_});
    tableviewOffsetY_ = 0;

    backgroundView_ = ui::View::create(bounds);
    if (const auto pattern = KCResManager::getInstance()->imageForKey("chat_background")) {
        backgroundView_->setBackgroundColor(gfx::Color::patternImage(pattern));
    }
    root->insertSubviewBelow(backgroundView_, tableView_);
    setBackgroundImage();

    const auto& bar = navBar();
    settingButton_ = ui::Button::create();
    settingButton_->setImage(KCResManager::getInstance()->imageForKey(isGroupChat_ ? "chat_button_group_setting"
                                                                                   : "chat_button_oneoneone_setting"));
    settingButton_->sizeToFit();
    const gfx::Size setting = settingButton_->frame().size;
    settingButton_->setFrame({{bounds.size.width - 14 - (setting.width + 28), 0}, {setting.width + 28, barHeight}});
    settingButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { settingButtonTouchUp(); });
    if (isGroupChat_) {
        if (!chatRoom_) {
            settingButton_->setEnabled(false);
            if (const auto rooms = KSChatMucDialogueRooms()) {
                rooms->queryRooms();
            }
        } else if (chatRoom_->roomType() == KNChatMucRoom::kUnknownType) {
            settingButton_->setEnabled(false);
            if (const auto rooms = KSChatMucDialogueRooms()) {
                rooms->getRoomConfig(targetUserID_);
            }
        }
    }
    bellButton_ = ui::Button::create();
    bellButton_->setImage(KCResManager::getInstance()->imageForKey("chat_pushonicon"));
    bellButton_->sizeToFit();
    const gfx::Size bell = bellButton_->frame().size;
    bellButton_->setFrame(
        {{settingButton_->frame().center().x - 27 - bell.width / 2, barHeight / 2 - bell.height / 2}, bell});
    bellButton_->setAdjustsImageWhenHighlighted(false);
    bellButton_->setHidden(true);
    bar->addExtendButton(bellButton_);
    bar->addExtendButton(settingButton_);

    bottomToolBar_ =
        KNChatMucBottomToolBar::create({{0, bounds.size.height - barSize.height}, {bounds.size.width, barSize.height}});
    bottomToolBar_->setPrivatePicButtonHidden(isGroupChat_);
    bottomToolBar_->setDelegate(std::static_pointer_cast<KNChatMucBottomToolBarDelegate>(self()));
    bottomToolBar_->setRecordManagerDelegate(std::static_pointer_cast<KSChatRecordManagerDelegate>(self()));
    bottomToolBar_->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
    root->addSubview(bottomToolBar_);

    // Under the navigation bar, hidden until a tip is chosen.
    topHintView_ = KSChatMucDialogueTopHintView::create(
        {{0, barHeight}, {bounds.size.width, KSChatMucDialogueTopHintView::kHeight}});
    topHintView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    topHintView_->setHidden(true);
    topHintView_->setDelegate(std::static_pointer_cast<KSChatMucDialogueTopHintViewDelegate>(self()));
    root->addSubview(topHintView_);

    tapListener_ = std::make_shared<KSChatMucDialogueTapListener>(bottomToolBar_);
    auto tap = ui::TapGestureRecognizer::create();
    tap->setDelegate(tapListener_);
    tableView_->addGestureRecognizer(tap);
    longPress_ = ui::LongPressGestureRecognizer::create(
        [this](ui::LongPressGestureRecognizer& recognizer) { longPressAction(recognizer); });
    tableView_->addGestureRecognizer(longPress_);

    setTitle(targetUserName_);
}

void KSChatMucDialogueViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    navBar()->backButton()->removeTarget(nullptr);
    navBar()->backButton()->addTarget(this, ui::ControlEventTouchUpInside,
                                      [this](ui::Control&) { backButtonAction(); });

    auto saved = KNChatMucInputStateManager::sharedInstance()->inputStateForSessionId(targetUserID_);
    if (isKelvorWall_ && saved) {
        if (!activityID_.empty()) {
            saved->setInputText("");
        } else {
            activityID_ = KSChatPublicAccountManager::searchForActivityIdInText(saved->inputText()).value_or("");
        }
    }
    bottomToolBar_->restoreStateFromSavedInputState(saved);
    resetDataSource();

    if (!registeredWithController_) {
        KSChatController::sharedInstance()->addDelegate(std::static_pointer_cast<KSChatControllerDelegate>(self()));
        registeredWithController_ = true;
    }
    observe(kKSChatMessageMsgKeyUpdateNotification, [this](const base::Notification& notification) {
        const auto message = notification.objectAs<KSChatMessage>();
        if (message && message->targetUserId() == targetUserID_) {
            msgKeyUpdated(message->msgKey(), message->timeStamp(), message->objectId());
        }
    });
    for (const std::string_view name :
         {std::string_view("kKNChatMucNotificationDidGetName"), kKNChatMucNotificationOnNameChanged,
          std::string_view("kKNChatMucNotificationDidQueryRoom"), kKNChatMucNotificationDidGetRoomConfig}) {
        observe(name, [this](const base::Notification&) { refreshChatRoomInfo(); });
    }
    observe(KSAudioPlayListManager::KSChatAudioStartPlayNotification, [this](const base::Notification& n) {
        const auto id = n.objectAs<std::string>();
        onMain([id](KSChatMucDialogueViewController& screen) {
            if (id) {
                screen.audioStartPlayNotification(*id);
            }
        });
    });
    observe(KSAudioPlayListManager::KSChatAudioEndPlayNotification, [this](const base::Notification& n) {
        const auto id = n.objectAs<std::string>();
        onMain([id](KSChatMucDialogueViewController& screen) {
            if (id) {
                screen.audioEndPlayNotification(*id);
            }
        });
    });
    observe(device::kUserDidTakeScreenshotNotification, [this](const base::Notification&) { screenCaptured(); });
    observe(kQuitGroupNotification, [this](const base::Notification& n) { groupLeft(n, false); });
    observe(kTransferGroupNotification, [this](const base::Notification& n) { groupLeft(n, true); });
    observe(base::kApplicationDidEnterBackgroundNotification,
            [this](const base::Notification&) { stopPlayingAudio(); });
    observe(kKVNetCenterDeleteAllLocalMessagesNotification, [this](const base::Notification& notification) {
        if (notification.userInfo()["targetId"].asString().value_or("") == targetUserID_) {
            onMain([](KSChatMucDialogueViewController& screen) { screen.resetDataSource(); });
        }
    });
}

void KSChatMucDialogueViewController::kelvorViewDidUnload() {
    bottomToolBar_.reset();
    if (tableView_) {
        tableviewOffsetY_ = tableView_->contentOffset().y;
    }
    navBar()->cleanExtendButtons();
    KNNavigationViewController::kelvorViewDidUnload();
}

void KSChatMucDialogueViewController::setBackgroundImage() {
    if (!backgroundView_ || !tableView_) {
        return;
    }
    // The member's chosen background: a picture of its own or a template by key, tiled or filling the view.
    const base::Value info = KCDataPersistenceAssistant::getChatBackgroundInfo();
    gfx::ImagePtr image;
    bool pattern = true;
    if (info.isDictionary()) {
        pattern = info["isPatternImage"].asBool().value_or(false);
        std::optional<base::Bytes> bytes;
        if (!pattern && !info["isUserDefine"].asBool().value_or(false)) {
            bytes = KCDataPersistenceAssistant::getChatBackgroundImageForKey(info["imageKey"].asString().value_or(""));
        } else if (info["image"].isBytes()) {
            bytes = info["image"].asBytes();
        }
        if (bytes) {
            image = gfx::ImageDecoder::decode(*bytes);
        }
    }
    if (!image) {
        image = KCResManager::getInstance()->imageForKey("chat_background");
        pattern = true;
    }
    if (chosenBackground_) {
        chosenBackground_->removeFromSuperview();
    }
    chosenBackground_ = ui::ImageView::create(view()->bounds());
    chosenBackground_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    if (image && pattern) {
        chosenBackground_->setBackgroundColor(gfx::Color::patternImage(image));
    } else {
        chosenBackground_->setContentMode(ui::ContentMode::ScaleAspectFill);
        chosenBackground_->setImage(image);
    }
    view()->insertSubviewBelow(chosenBackground_, tableView_);
}

void KSChatMucDialogueViewController::changeSkinAction(KCResManager& manager) {
    KNNavigationViewController::changeSkinAction(manager);
    setBackgroundImage();
    if (tableView_) {
        tableView_->reloadData();
    }
    if (bottomToolBar_) {
        bottomToolBar_->changeSkin();
    }
    if (topHintView_) {
        topHintView_->changeSkin();
    }
}

void KSChatMucDialogueViewController::viewDidOutSide() {
    stopPlayingAudio();
    if (bottomToolBar_) {
        bottomToolBar_->pullBackInput();
    }
}

// --- Showing and leaving

void KSChatMucDialogueViewController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    setBackgroundImage();
    endPullToRefresh(false);
    const auto controller = KSChatController::sharedInstance();
    // Reading the conversation clears its unread count; the busy-group tip weighs it as it was.
    if (const auto sessions = KCUserSession::service<KSChatSessionService>()) {
        const auto session = sessions->getSessionByTargetUserId(targetUserID_);
        unreadAtAppearance_ = session ? session->unreadCount : 0;
    }
    // Another conversation may have been on top: hear the controller again.
    controller->addDelegate(std::static_pointer_cast<KSChatControllerDelegate>(self()));
    registeredWithController_ = true;

    if (isFirstShow_) {
        scrollToBottom(false);
        hasSentMessages_ = false;
        isFirstShow_ = false;
        if (publicAccount_) {
            checkInputText();
            KSChatPublicAccountManager::sharedInstance()->sendEnterDialogueCommandForPublicAccount(*publicAccount_);
        } else if (KSChatPublicAccountManager::isPublicAccount(
                       static_cast<uint64_t>(base::text::longLongValue(targetUserID_)))) {
            settingButton_->setEnabled(false);
        }
    } else if (isGroupChat_) {
        const bool show = KCDataPersistenceAssistant::getNameDisplayStatus(base::text::longLongValue(targetUserID_));
        if (show != shouldShowNameLabel_) {
            shouldShowNameLabel_ = show;
            tableView_->reloadData();
        }
    }

    controller->enterSession(*currentSession_);
    controller->sendReadReports(*currentSession_);
    if (strangerNotice_) {
        strangerNotice_->screenWillAppear();
    }
    controller->getPushStatusForSession(currentSession_);
    refreshChatRoomInfo();
    if (chatRoom_ && chatRoom_->roomType() == KNChatMucRoom::kLocationGroupType && !aGroupItem_) {
        requestGroupProfile();
    } else {
        showTopHintView();
    }

    if (const auto sessions = KCUserSession::service<KSChatSessionService>()) {
        sessions->setCurrentChatTargetId(targetUserID_);
    }
    if (const auto store = KCDataPersistenceAssistant::getInstance()) {
        store->removeRedDotValue(targetUserID_, 0);
    }
    enableKeyboardObservers(true);
    stopPlayingAudio();

    if (forwardedMessage_) {
        std::weak_ptr<KSChatMucDialogueViewController> weak = self();
        auto listener = std::make_shared<KSChatMucDialogueForwardListener>([weak](bool forward) {
            auto screen = weak.lock();
            if (!screen) {
                return;
            }
            const auto message = std::move(screen->forwardedMessage_);
            screen->forwardedMessage_.reset();
            if (forward && message) {
                KSChatController::sharedInstance()->forwardMessage(*message, *screen->currentSession_);
            }
        });
        forwardListener_ = listener;
        ui::AlertView::create("", std::string(kForwardQuestion), listener, std::string("否"), {"是"})->show();
    }
    isTopmost_ = true;
    messageCounter_ = 0;
}

void KSChatMucDialogueViewController::viewWillDisappear(bool animated) {
    enableKeyboardObservers(false);
    if (strangerNotice_) {
        strangerNotice_->screenWillDisappear();
    }
    stopPlayingAudio();
    writeSessionSummary();
    if (hasSentMessages_) {
        base::NotificationCenter::defaultCenter().post(kSentMessageNotification);
    }
    if (bottomToolBar_) {
        const auto state = bottomToolBar_->inputState();
        KNChatMucInputStateManager::sharedInstance()->saveInputStateForSessionId(targetUserID_, state->inputType(),
                                                                                 state->inputText());
    }
    if (const auto sessions = KCUserSession::service<KSChatSessionService>()) {
        sessions->setCurrentChatTargetId(std::nullopt);
    }
    if (topHintView_) {
        topHintView_->setMessageTip(KSChatMucDialogueTopHintView::kTipNone);
    }
    isTopmost_ = false;
    KNNavigationViewController::viewWillDisappear(animated);
}

void KSChatMucDialogueViewController::writeSessionSummary() {
    const auto sessions = KCUserSession::service<KSChatSessionService>();
    if (!sessions || !dataSource_) {
        return;
    }
    KSChatMessagePtr last;
    const auto messages = dataSource_->getAllMessages();
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if ((*it)->canShowInSessionList()) {
            last = *it;
            break;
        }
    }
    const auto session = sessions->getSessionByTargetUserId(targetUserID_);
    if (session && !last && session->targetUserId != KSPresenceSnSys::snsysFixedId()) {
        auto empty = std::make_shared<KSChatDialogueMessage>();
        empty->setUserId(KSChatMucDialogueMemberId());
        empty->setTargetUserId(targetUserID_);
        empty->setTargetUserName(targetUserName_);
        empty->setTelType(isGroupChat_ ? 2 : 1);
        empty->setTimeStamp(session->timeStamp);
        last = empty;
    }
    if (!last) {
        return;
    }
    last->setTargetUserName(targetUserName_);
    if (session && session->timeStamp > last->timeStamp()) {
        last->setTimeStamp(session->timeStamp);
    }
    sessions->updateSessionWithChatMessage(last, false);
}

void KSChatMucDialogueViewController::backButtonAction() {
    const auto navigation = navigationController();
    if (!navigation) {
        return;
    }
    navigation->popToRootViewControllerAnimated(true);
    // Back to the chat home: the main view slides to show it.
    const auto& stack = navigation->viewControllers();
    if (!stack.empty() && KNControllerFactory::isKindOfClass(stack.front().get(), "KNInstantMessageViewController")) {
        if (const auto main = KNNavigation::mainViewController()) {
            main->restoreContentViewFromLeft();
        }
    }
}

void KSChatMucDialogueViewController::enableKeyboardObservers(bool enable) {
    if (bottomToolBar_) {
        bottomToolBar_->enableKeyboardObservers(enable);
    }
}

// --- Room, push and settings

void KSChatMucDialogueViewController::refreshChatRoomInfo() {
    if (!isGroupChat_) {
        return;
    }
    chatRoom_ = loadRoom();
    if (!chatRoom_) {
        return;
    }
    targetUserName_ = chatRoom_->roomName();
    setTitle(targetUserName_);
    if (const auto rooms = KSChatMucDialogueRooms()) {
        chatRoomMembers_ = rooms->loadMucMemebers(targetUserID_);
    }
    if (settingButton_) {
        settingButton_->setEnabled(chatRoom_->roomType() != KNChatMucRoom::kUnknownType);
    }
    if (chatRoom_->roomType() == KNChatMucRoom::kLocationGroupType) {
        KCDataPersistenceAssistant::updateOpenNameDisplay(base::text::longLongValue(targetUserID_), true);
    }
}

void KSChatMucDialogueViewController::refreshPushStatus() {
    KSChatController::sharedInstance()->getPushStatusForSession(currentSession_);
}

void KSChatMucDialogueViewController::pushStatusChanged(bool pushOn) {
    isPushOn_ = pushOn;
    onMain([pushOn](KSChatMucDialogueViewController& screen) {
        if (screen.bellButton_) {
            screen.bellButton_->setHidden(pushOn);
        }
    });
}

void KSChatMucDialogueViewController::settingButtonTouchUp() {
    base::Dictionary params;
    const auto oneToOne = [&](std::string_view isGroup) {
        params.set("targetUserId", base::Value(targetUserID_));
        params.set("targetUserName", base::Value(targetUserName_));
        params.set("isGroup", base::Value(std::string(isGroup)));
        KNNavigation::pushFromNavigation(navigationController(), "KNChatMucSettingViewController",
                                         base::Value(std::move(params)));
    };
    if (isGroupChat_) {
        const auto rooms = KSChatMucDialogueRooms();
        if (!chatRoom_) {
            settingButton_->setEnabled(false);
            if (rooms) {
                rooms->queryRooms();
            }
        } else if (chatRoom_->roomType() == 1) {
            oneToOne("YES");
        } else if (chatRoom_->roomType() == KNChatMucRoom::kLocationGroupType) {
            params.set("groupid", base::Value(base::text::longLongValue(targetUserID_)));
            params.set("log_info", base::Value(std::string(R"({"source":"ggp-chat","action":"click"})")));
            KNNavigation::pushFromNavigation(navigationController(), "KNGroupMainProfileViewController",
                                             base::Value(std::move(params)));
        } else {
            settingButton_->setEnabled(false);
            if (chatRoom_->roomType() == KNChatMucRoom::kUnknownType && rooms) {
                rooms->getRoomConfig(targetUserID_);
            }
        }
        return;
    }
    if (publicAccount_) {
        params.set("publicAccountId", base::Value(publicAccount_->userId));
        KNNavigation::pushFromNavigation(navigationController(), "KNPublicPlatformViewController",
                                         base::Value(std::move(params)));
        return;
    }
    oneToOne("NO");
}

// --- The list: first page and filters

void KSChatMucDialogueViewController::markStaleSendsFailed(std::vector<KSChatMessagePtr>& messages) const {
    const auto store = KCUserSession::service<KSMessageService>();
    for (const auto& message : messages) {
        if (message->messageState() == static_cast<uint32_t>(KSMessageState::Sending) &&
            !KSChatMessageOutQueue::sharedInstance().containsMessage(message->objectId())) {
            message->setMessageState(static_cast<uint32_t>(KSMessageState::Failed));
            if (store) {
                store->updateMessageStateForMessageWithLocalMessageId(message->objectId(),
                                                                      static_cast<uint32_t>(KSMessageState::Failed));
            }
        }
    }
}

void KSChatMucDialogueViewController::resetDataSource(Completion completion) {
    dataSource_ = std::make_shared<KSChatDialogueDataSource>();
    dataSource_->setDelegate(std::static_pointer_cast<KSChatDialogueDataSourceDelegate>(self()));
    dataSource_->setCellDelegate(std::static_pointer_cast<KSBaseCellDelegate>(self()));
    const auto store = KCUserSession::service<KSMessageService>();
    std::vector<KSChatMessagePtr> messages;
    if (store) {
        messages = store->getLastMessagesWithUserId(KSChatMucDialogueMemberId(), targetUserID_, kStorePageSize, false);
    }
    markStaleSendsFailed(messages);
    if (tableView_) {
        tableView_->setDataSource(dataSource_);
        tableView_->reloadData();
    }
    if (isGroupChat_) {
        shouldShowNameLabel_ =
            KCDataPersistenceAssistant::getNameDisplayStatus(base::text::longLongValue(targetUserID_));
    }
    std::reverse(messages.begin(), messages.end());
    addChatMessagesWithChatDialogObjects(messages, false, false, false, completion);
}

bool KSChatMucDialogueViewController::shouldDisplayMessage(const KSChatMessage& message) const {
    if (dynamic_cast<const KSChatReadSecretMessage*>(&message)) {
        return false;
    }
    if (dynamic_cast<const KSChatGroupInvitationMessage*>(&message)) {
        return !message.isSend();
    }
    return true;
}

std::string KSChatMucDialogueViewController::getHeadUrlForUserId(std::string_view userId) const {
    const int64_t uid = base::text::longLongValue(userId);
    std::optional<std::string> url;
    if (isGroupChat_) {
        for (auto it = chatRoomMembers_.rbegin(); it != chatRoomMembers_.rend(); ++it) {
            if ((*it)->uid() == uid) {
                url = (*it)->headUrl();
                break;
            }
        }
    } else if (publicAccount_) {
        url = publicAccount_->headUrl;
    } else {
        url = KCDataPersistenceAssistant::loadFriendHeadUrlsWithID(uid);
    }
    if (!url || url->empty()) {
        url = KCMainUser::transFormIDTo100HeadUrl(base::Value(std::string(userId)));
    }
    return url.value_or("");
}

std::vector<KSChatMessagePtr> KSChatMucDialogueViewController::filterMessage(const KSChatMessagePtr& message,
                                                                             bool rejectDuplicates) {
    if (!message || !shouldDisplayMessage(*message)) {
        return {};
    }
    if (rejectDuplicates && dataSource_ && !dataSource_->getMessagesWithMessageId(message->objectId()).empty()) {
        return {};
    }
    if (message->isSend()) {
        message->setHeadUrl(KCMainUser::getInstance()->headurl());
    } else {
        message->setHeadUrl(getHeadUrlForUserId(message->fromUserId()));
    }
    if (const auto audio = message->lastElementAs<KSAudioElement>()) {
        KSAudioPlayListManager::sharedInstance()->cacheAudioOfItem(audio);
    }
    cacheImagesInMessage(message);
    return {message};
}

std::vector<KSChatMessagePtr>
KSChatMucDialogueViewController::filterMessagesForDisplay(const std::vector<KSChatMessagePtr>& messages,
                                                          bool rejectDuplicates) {
    std::vector<KSChatMessagePtr> shown;
    for (const auto& message : messages) {
        // A batch may carry the same message twice.
        if (rejectDuplicates && std::any_of(shown.begin(), shown.end(), [&](const KSChatMessagePtr& taken) {
                return taken->objectId() == message->objectId();
            })) {
            continue;
        }
        for (auto& kept : filterMessage(message, rejectDuplicates)) {
            shown.push_back(std::move(kept));
        }
    }
    return shown;
}

void KSChatMucDialogueViewController::cacheImagesInMessage(const KSChatMessagePtr& message) {
    const auto cache = PWImageCache::sharedImageCache();
    for (const auto& element : message->elements()) {
        const auto photo = std::dynamic_pointer_cast<KSPhotoElement>(element);
        if (!photo) {
            continue;
        }
        const auto large = photo->largeUrl();
        const auto main = photo->mainUrl();
        gfx::ImagePtr largeImage = KSChatMucDialogueFileImage(large);
        if (!largeImage && large && !large->empty() && cache) {
            largeImage = cache->imageFromKey(*large);
        }
        gfx::ImagePtr mainImage = KSChatMucDialogueFileImage(main);
        if (!mainImage && !largeImage && main && !main->empty() && cache) {
            mainImage = cache->imageFromKey(*main);
        }
        if (largeImage) {
            KSChatMucDialogueShow(*photo, *large, largeImage);
            continue;
        }
        if (mainImage) {
            KSChatMucDialogueShow(*photo, *main, mainImage);
            continue;
        }
        if (const auto secret = std::dynamic_pointer_cast<KSPrivatePhotoElement>(photo)) {
            // A received picture never opened: its server information and picture in advance.
            if (!message->isSend() && secret->remainSeconds() < 0) {
                getPrivateMessageFullInfo(secret);
            }
            continue;
        }
        if (!main || main->empty()) {
            continue;
        }
        if (!pictureAsker_) {
            pictureAsker_ = std::make_shared<KSChatMucDialoguePictures>();
        }
        std::weak_ptr<KSChatMucDialogueViewController> weak = self();
        std::weak_ptr<KSPhotoElement> weakPhoto = photo;
        const auto loaded = [weak, weakPhoto](const std::string& url, bool isLarge) {
            return [weak, weakPhoto, url, isLarge](const gfx::ImagePtr& image) {
                const auto screen = weak.lock();
                const auto shown = weakPhoto.lock();
                if (!screen || !shown || !image) {
                    return;
                }
                if (const auto store = PWImageCache::sharedImageCache()) {
                    store->storeImage(image, url);
                }
                // The large picture, once shown, is not replaced by the thumbnail.
                if (!isLarge && shown->imageUrl() && shown->imageUrl() == shown->largeUrl()) {
                    return;
                }
                KSChatMucDialogueShow(*shown, url, image);
                if (const auto row = screen->messageForElement(*shown)) {
                    screen->reloadCellWithMessage(row);
                }
            };
        };
        const auto manager = PicwellManager::sharedManager();
        manager->downloadWithURL(*main, pictureAsker_, PicwellRetryFailed, loaded(*main, false), nullptr);
        if (KCMainSendQueue::sharedMainQueue()->reachabilityStatus() == 2 && large && !large->empty()) {
            manager->downloadWithURL(*large, pictureAsker_, PicwellRetryFailed, loaded(*large, true), nullptr);
        }
    }
}

KSChatMessagePtr KSChatMucDialogueViewController::messageForElement(const KSMessageContentElement& element) const {
    if (!dataSource_) {
        return nullptr;
    }
    const auto copies = dataSource_->getMessagesWithMessageId(element.objectId());
    return copies.empty() ? nullptr : copies.back();
}

// --- Adding

bool KSChatMucDialogueViewController::shouldTableViewScrollToBottomAfterAddingItem() {
    if (ui::MenuController::shared().isMenuVisible()) {
        return false;
    }
    const auto& items = dataSource_->messageSectionItems();
    if (items.size() <= 2 || !tableView_) {
        return true;
    }
    for (size_t i = items.size() - 3; i < items.size(); ++i) {
        const auto path = ui::IndexPath::forRow(static_cast<int>(i), KSChatDialogueDataSource::kMessageSection);
        if (tableView_->cellForRowAtIndexPath(path)) {
            return true;
        }
    }
    return false;
}

void KSChatMucDialogueViewController::scrollToBottom(bool animated) {
    if (!tableView_ || !dataSource_) {
        return;
    }
    const auto& items = dataSource_->messageSectionItems();
    if (items.empty()) {
        return;
    }
    tableView_->scrollToRowAtIndexPath(
        ui::IndexPath::forRow(static_cast<int>(items.size() - 1), KSChatDialogueDataSource::kMessageSection),
        ui::TableViewScrollPosition::Bottom, animated);
}

void KSChatMucDialogueViewController::playReceivingSound(bool voice) {
    if (!isTopmost_ || AudioManager::sharedInstance()->recording()) {
        return;
    }
    ++receiveSoundsPlayed_;
    // The settings' sound switch decides, as for every other chat sound.
    if (voice) {
        KCPlaySounds::sharedInstance().playChatAudioSounds();
    } else {
        KCPlaySounds::sharedInstance().playChatingSounds();
    }
}

void KSChatMucDialogueViewController::addChatMessage(const KSChatMessagePtr& message, bool isSending, bool animated,
                                                     bool isNewMessage, const Completion& completion) {
    if (!message || !dataSource_) {
        if (completion) {
            completion();
        }
        return;
    }
    const bool scroll = isSending || shouldTableViewScrollToBottomAfterAddingItem();
    const auto paths = dataSource_->addItem(message);
    if (tableView_) {
        tableView_->reloadData();
    }
    if (animated && !paths.empty() &&
        dataSource_->messageSectionItems().size() == static_cast<size_t>(paths.back().row) + 1) {
        if (scroll) {
            onMain([](KSChatMucDialogueViewController& screen) { screen.scrollToBottom(true); });
        }
        if (isNewMessage && !message->isSend()) {
            const auto last = message->lastElement();
            if (std::dynamic_pointer_cast<KSAudioElement>(last)) {
                playReceivingSound(true);
            } else if (!std::dynamic_pointer_cast<KSInfoElement>(last)) {
                playReceivingSound(false);
            }
        }
    }
    if (completion) {
        completion();
    }
}

void KSChatMucDialogueViewController::addChatMessages(const std::vector<KSChatMessagePtr>& messages, bool /*isSending*/,
                                                      bool /*isNewMessage*/, const Completion& completion) {
    dataSource_->addItems(messages);
    if (tableView_) {
        tableView_->reloadData();
    }
    if (completion) {
        completion();
    }
}

void KSChatMucDialogueViewController::addChatMessagesWithChatDialogObjects(
    const std::vector<KSChatMessagePtr>& messages, bool isSending, bool animated, bool isNewMessage,
    const Completion& completion) {
    const auto shown = filterMessagesForDisplay(messages, true);
    if (shown.empty()) {
        if (completion) {
            completion();
        }
        return;
    }
    if (animated || shown.size() == 1) {
        for (const auto& message : shown) {
            addChatMessage(message, isSending, animated, isNewMessage, completion);
        }
        return;
    }
    addChatMessages(shown, isSending, isNewMessage, completion);
}

// --- Older messages

void KSChatMucDialogueViewController::triggerPullToRefresh() {
    const auto& loadMore = dataSource_->loadMoreItem();
    if (loadMore->isTriggered()) {
        return;
    }
    if (tableView_) {
        gfx::EdgeInsets inset = tableView_->contentInset();
        if (inset.top != loadMoreCellHeight()) {
            inset.top = loadMoreCellHeight();
            tableView_->setContentInset(inset);
        }
    }
    loadMore->setIsTriggered(true);
    std::string key = std::to_string(UINT64_MAX);
    uint64_t localId = UINT64_MAX;
    if (const auto first = dataSource_->getFirstTableItem()) {
        key = first->msgKey();
        localId = first->objectId();
    }
    std::vector<KSChatMessagePtr> older;
    if (const auto store = KCUserSession::service<KSMessageService>()) {
        older = store->getMessagesBeforeMessageWithTargetUserId(targetUserID_, key, localId, kStorePageSize, false);
    }
    markStaleSendsFailed(older);
    std::reverse(older.begin(), older.end());
    const auto shown = filterMessagesForDisplay(older, true);
    if (!shown.empty()) {
        receivedHistoryTableItems(shown);
        return;
    }
    KSChatController::sharedInstance()->queryHistoryMessagesForSession(
        currentSession_, static_cast<uint64_t>(dataSource_->getMinValidMessageKey()), kServerPageSize);
}

void KSChatMucDialogueViewController::receivedHistoryTableItems(const std::vector<KSChatMessagePtr>& messages) {
    const double before = tableView_ ? tableView_->contentSize().height : 0;
    addChatMessages(messages, false, false, [this, before] {
        if (tableView_) {
            tableView_->layoutIfNeeded();
            const double grown = tableView_->contentSize().height - before;
            if (grown > 0) {
                const gfx::Point offset = tableView_->contentOffset();
                tableView_->setContentOffset({offset.x, offset.y + grown});
            }
        }
        endPullToRefresh(true);
    });
}

void KSChatMucDialogueViewController::receivedHistoryMessages(const std::vector<KSChatMessagePtr>& messages) {
    receivedHistoryTableItems(filterMessagesForDisplay(messages, true));
}

void KSChatMucDialogueViewController::endPullToRefresh(bool animated) {
    if (!tableView_ || !dataSource_ || tableView_->contentInset().top != loadMoreCellHeight()) {
        return;
    }
    gfx::EdgeInsets inset = tableView_->contentInset();
    inset.top = 0;
    gfx::Point offset = tableView_->contentOffset();
    if (tableView_->cellForRowAtIndexPath(ui::IndexPath::forRow(0, KSChatDialogueDataSource::kLoadMoreSection))) {
        offset = {0, 0};
    }
    const auto table = tableView_;
    ui::View::animate(animated ? 0.3 : 0, 0,
                      ui::AnimationOptionBeginFromCurrentState | ui::AnimationOptionAllowUserInteraction,
                      [table, inset, offset] {
                          table->setContentInset(inset);
                          table->setContentOffset(offset);
                      });
    dataSource_->loadMoreItem()->setIsTriggered(false);
}

// --- Table and scrolling

std::optional<double> KSChatMucDialogueViewController::heightForRowAtIndexPath(ui::TableView& tableView,
                                                                               const ui::IndexPath& indexPath) {
    if (!dataSource_) {
        return std::nullopt;
    }
    const auto object = dataSource_->objectForRowAtIndexPath(tableView, indexPath);
    if (const auto row = std::dynamic_pointer_cast<KSChatMessageRow>(object); row && row->message()) {
        return KSChatDialogueDataSource::rowHeightForMessage(*row->message(), shouldShowNameLabel_);
    }
    return dataSource_->cellClassForObject(tableView, object).rowHeightForObject(tableView, object);
}

void KSChatMucDialogueViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) {
    if (dataSource_) {
        didSelectObject(dataSource_->objectForRowAtIndexPath(tableView, indexPath), indexPath);
    }
}

void KSChatMucDialogueViewController::didSelectObject(const KSObjectPtr& object, const ui::IndexPath& /*indexPath*/) {
    if (std::dynamic_pointer_cast<KVChatMoreTableItem>(object)) {
        triggerPullToRefresh();
    }
}

void KSChatMucDialogueViewController::scrollViewWillBeginDragging(ui::ScrollView& scrollView) {
    tableViewContentOffset_ = scrollView.contentOffset();
}

void KSChatMucDialogueViewController::scrollViewWillBeginDecelerating(ui::ScrollView& scrollView) {
    if ((scrollView.isTracking() || scrollView.isDragging()) &&
        scrollView.contentOffset().y < tableViewContentOffset_.y) {
        gfx::EdgeInsets inset = scrollView.contentInset();
        inset.top = loadMoreCellHeight();
        const gfx::Point offset = scrollView.contentOffset();
        ui::View::animate(0.3, 0, ui::AnimationOptionBeginFromCurrentState | ui::AnimationOptionAllowUserInteraction,
                          [&scrollView, inset, offset] {
                              scrollView.setContentInset(inset);
                              scrollView.setContentOffset(offset);
                          });
    }
}

void KSChatMucDialogueViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    KNNavigationViewController::scrollViewDidEndDecelerating(scrollView);
    if (scrollView.isDragging() || scrollView.contentOffset().y >= tableViewContentOffset_.y || !dataSource_) {
        return;
    }
    const auto first = ui::IndexPath::forRow(0, KSChatDialogueDataSource::kLoadMoreSection);
    if (scrollView.contentOffset().y <= 40 &&
        std::dynamic_pointer_cast<KSTableViewLoadMoreItem>(dataSource_->objectForRowAtIndexPath(*tableView_, first))) {
        didSelectObject(dataSource_->loadMoreItem(), first);
    }
    if (!dataSource_->loadMoreItem()->isTriggered()) {
        endPullToRefresh(true);
    }
}

// --- Rows

void KSChatMucDialogueViewController::updateCellWithMessage(const KSChatMessagePtr& message) {
    if (!message || !tableView_ || !dataSource_) {
        return;
    }
    const auto row = dataSource_->rowOfMessage(*message);
    if (!row) {
        return;
    }
    if (const auto path = dataSource_->indexPathForObject(*tableView_, row)) {
        if (const auto cell = tableView_->cellForRowAtIndexPath(*path)) {
            cell->setNeedsLayout();
        }
    }
}

void KSChatMucDialogueViewController::reloadCellWithMessage(const KSChatMessagePtr& message) {
    if (!message || !tableView_ || !dataSource_) {
        return;
    }
    const auto row = dataSource_->rowOfMessage(*message);
    if (!row) {
        return;
    }
    if (const auto path = dataSource_->indexPathForObject(*tableView_, row)) {
        tableView_->beginUpdates();
        tableView_->reloadRowsAtIndexPaths({*path}, ui::TableViewRowAnimation::Automatic);
        tableView_->endUpdates();
    }
}

void KSChatMucDialogueViewController::msgKeyUpdated(const std::string& key, double timeStamp, uint64_t localId) {
    onMain([key, timeStamp, localId](KSChatMucDialogueViewController& screen) {
        if (key.empty() || !screen.dataSource_) {
            return;
        }
        const auto copies = screen.dataSource_->getMessagesWithMessageId(localId);
        if (copies.empty()) {
            return;
        }
        for (const auto& copy : copies) {
            copy->setMsgKey(key);
            copy->setTimeStamp(timeStamp);
            screen.updateCellWithMessage(copy);
        }
        // Placed again, so they sort by their new time.
        screen.dataSource_->deleteItems(copies);
        screen.dataSource_->addItems(copies);
        if (screen.tableView_) {
            screen.tableView_->reloadData();
        }
    });
}

void KSChatMucDialogueViewController::receivedNewMessages(const std::vector<KSChatMessagePtr>& messages,
                                                          bool isRequested) {
    for (const auto& message : messages) {
        if (shouldDisplayMessage(*message)) {
            addChatMessagesWithChatDialogObjects({message}, false, true, !isRequested, {});
        } else if (std::dynamic_pointer_cast<KSChatReadSecretMessage>(message)) {
            applyPrivatePhotoReport(*message);
        }
    }
}

void KSChatMucDialogueViewController::applyPrivatePhotoReport(const KSChatMessage& report) {
    const auto& elements = report.elements();
    const auto reported =
        elements.empty() ? nullptr : std::dynamic_pointer_cast<KSPrivatePhotoReadStateElement>(elements.front());
    const auto store = KCUserSession::service<KSMessageService>();
    if (!reported || !reported->auxMsgKey() || !store) {
        return;
    }
    KSChatMessagePtr picture = store->getMessageByMsgKey(*reported->auxMsgKey());
    if (!picture) {
        return;
    }
    // The listed copy, so the row shows the new state.
    if (dataSource_) {
        if (const auto listed = dataSource_->getMessagesWithMessageId(picture->objectId()); !listed.empty()) {
            picture = listed.back();
        }
    }
    const auto photo = std::dynamic_pointer_cast<KSChatSecretMessage>(picture)
                           ? std::dynamic_pointer_cast<KSPrivatePhotoElement>(picture->lastElement())
                           : nullptr;
    if (!photo) {
        return;
    }
    const uint32_t state = reported->privatePhotoState();
    // A capture stays a capture when the end of the viewing is reported after it.
    if (!(state == 2 && photo->privatePhotoState() == 3)) {
        photo->setPrivatePhotoState(state);
        photo->setRemainSeconds(0);
    }
    picture->updateElement(photo);
    KSChatController::sharedInstance()->saveElementsInMessages({picture});
    reloadCellWithMessage(picture);
}

// --- The chat controller's news

void KSChatMucDialogueViewController::chatControllerDidReceiveNewMessage(const KSChatMessagePtr& message) {
    onMain([message](KSChatMucDialogueViewController& screen) {
        if (message && message->targetUserId() == screen.targetUserID_) {
            screen.countReceivedForHint();
            screen.receivedNewMessages({message}, false);
        }
    });
}

void KSChatMucDialogueViewController::chatControllerDidReceiveLatestMessages(
    const std::optional<std::vector<KSChatMessagePtr>>& messages, const KSChatSessionPtr& session) {
    onMain([messages, session](KSChatMucDialogueViewController& screen) {
        if (!session || session->targetUserId != screen.currentSession_->targetUserId) {
            return;
        }
        KSChatController::sharedInstance()->sendReadReports(*screen.currentSession_);
        screen.endPullToRefresh(true);
        screen.receivedNewMessages(messages.value_or(std::vector<KSChatMessagePtr>{}), true);
    });
}

void KSChatMucDialogueViewController::chatControllerDidReceiveHistoryMessages(
    const std::optional<std::vector<KSChatMessagePtr>>& messages, const KSChatSessionPtr& session) {
    onMain([messages, session](KSChatMucDialogueViewController& screen) {
        if (!session || session->targetUserId != screen.currentSession_->targetUserId) {
            return;
        }
        if (messages && !messages->empty()) {
            screen.receivedHistoryMessages(*messages);
        } else {
            screen.endPullToRefresh(true);
        }
    });
}

void KSChatMucDialogueViewController::chatControllerDidStartToSendMessage(const KSChatMessagePtr& message) {
    onMain([message](KSChatMucDialogueViewController& screen) {
        if (message && message->targetUserId() == screen.targetUserID_) {
            screen.hasSentMessages_ = true;
            screen.addChatMessagesWithChatDialogObjects({message}, true, true, true, {});
        }
    });
}

void KSChatMucDialogueViewController::chatControllerSuccessfullySentMessage(uint64_t localId) {
    onMain([localId](KSChatMucDialogueViewController& screen) {
        if (!screen.dataSource_) {
            return;
        }
        const auto copies = screen.dataSource_->getMessagesWithMessageId(localId);
        if (copies.empty()) {
            return;
        }
        const auto& last = copies.back();
        if (std::dynamic_pointer_cast<KSAudioElement>(last->lastElement())) {
            screen.playReceivingSound(true);
        }
        screen.updateCellWithMessage(last);
    });
}

void KSChatMucDialogueViewController::chatControllerFailedToSendMessage(uint64_t localId) {
    onMain([localId](KSChatMucDialogueViewController& screen) {
        if (!screen.dataSource_) {
            return;
        }
        for (const auto& copy : screen.dataSource_->getMessagesWithMessageId(localId)) {
            screen.updateCellWithMessage(copy);
        }
    });
}

void KSChatMucDialogueViewController::chatControllerDidUpdateMessage(const KSChatMessagePtr& message) {
    onMain([message](KSChatMucDialogueViewController& screen) { screen.updateCellWithMessage(message); });
}

void KSChatMucDialogueViewController::chatControllerDidGetPushStatus(bool pushOn, const KSChatSessionPtr& session) {
    onMain([pushOn, session](KSChatMucDialogueViewController& screen) {
        if (session && session->targetUserId == screen.currentSession_->targetUserId) {
            screen.pushStatusChanged(pushOn);
        }
    });
}

// --- Sending

void KSChatMucDialogueViewController::bottomBarWillChangeFrame(KNChatMucBottomToolBar& /*bar*/,
                                                               const gfx::Rect& frame) {
    if (!tableView_) {
        return;
    }
    const auto table = tableView_;
    ui::View::animate(KNChatMucBottomToolBar::kAnimationDuration, [this, table, frame] {
        gfx::EdgeInsets inset = table->contentInset();
        const gfx::Rect tableFrame = table->frame();
        inset.bottom = std::max(0.0, tableFrame.origin.y + tableFrame.size.height - frame.origin.y);
        inset.left = inset.right = 0;
        table->setContentInset(inset);
        scrollToBottom(false);
    });
}

std::optional<bool> KSChatMucDialogueViewController::bottomBarSendTextMessage(KNChatMucBottomToolBar& /*bar*/,
                                                                              const std::string& text) {
    KSChatController::sharedInstance()->sendTextMessage(text, *currentSession_);
    if (isKelvorWall_) {
        activityID_ = KSChatPublicAccountManager::searchForActivityIdInText(text).value_or("");
        checkInputText();
    }
    return true;
}

void KSChatMucDialogueViewController::bottomBarSendGifEmotionMessage(KNChatMucBottomToolBar& /*bar*/,
                                                                     const std::string& code) {
    KSChatController::sharedInstance()->sendGifEmotionMessage(code, *currentSession_);
}

void KSChatMucDialogueViewController::checkInputText() {
    if (!isKelvorWall_ || !bottomToolBar_) {
        return;
    }
    const std::string tag = activityID_.empty() ? "##" : "#" + activityID_ + "#";
    const size_t caret = activityID_.empty() ? 1 : base::text::utf16Length(tag);
    const auto& field = bottomToolBar_->textView();
    if (field->text().empty()) {
        field->setText(tag);
    }
    if (field->text().starts_with(tag)) {
        // On first showing the field is not on the window yet: it takes the keyboard on the next turn.
        const bool editing = field->becomeFirstResponder();
        std::weak_ptr<ui::TextView> weak = field;
        base::mainQueue().async([weak, caret, editing] {
            if (auto text = weak.lock()) {
                if (!editing) {
                    text->becomeFirstResponder();
                }
                text->setSelectedRange({caret, 0});
            }
        });
    }
}

void KSChatMucDialogueViewController::messageCellRequestToResendMessage(KSBaseCell& cell) {
    const auto message = cell.item();
    if (!message) {
        return;
    }
    KSChatController::sharedInstance()->resendMessage(message);
    onMain([message](KSChatMucDialogueViewController& screen) { screen.updateCellWithMessage(message); });
}

bool KSChatMucDialogueViewController::messageCellShouldShowNameLabel(KSBaseCell& cell) {
    const auto message = cell.item();
    return shouldShowNameLabel_ && message && !message->isSend();
}

void KSChatMucDialogueViewController::messageCellRequestToForwardMessage(KSBaseCell& cell) {
    forwardSelectedMessage(cell.item());
}

void KSChatMucDialogueViewController::messageCellRequestToCopyMessage(KSBaseCell& cell) {
    const auto message = cell.item();
    if (!message) {
        return;
    }
    const std::string summary = message->summary();
    if (!summary.empty()) {
        // Whole characters: a cut never splits a pair of UTF-16 units.
        ui::Pasteboard::general().setString(
            base::text::prefixUtf16(summary, KNChatMucBottomToolBar::kMaxInputCharLength));
    }
}

void KSChatMucDialogueViewController::messageCellRequestToShowUserProfile(KSBaseCell& cell) {
    const auto message = cell.item();
    if (!message || shouldForbidShowUserHome_) {
        return;
    }
    if (publicAccount_ && message->fromUserId() == publicAccount_->userId) {
        settingButtonTouchUp();
        return;
    }
    // Ids stay 64-bit.
    KNNavigation::pushFromNavigation(
        navigationController(), "userhome",
        base::Value(base::Dictionary{{"fid", base::Value(base::text::longLongValue(message->fromUserId()))}}));
}

void KSChatMucDialogueViewController::messageCellRequestToHeadViewLongPress(KSBaseCell& cell) {
    const auto message = cell.item();
    if (!message || message->fromUserName().empty() || !bottomToolBar_) {
        return;
    }
    bottomToolBar_->addSpecialIntext("@" + message->fromUserName());
    bottomToolBar_->textView()->becomeFirstResponder();
}

void KSChatMucDialogueViewController::messageCellDidTriggerMenuController(KSBaseCell&, ui::MenuController&) {}

namespace {

// The phone sheet: call (when the system can), save to contacts, copy.
class KSChatMucDialoguePhoneSheet final : public ui::ActionSheetDelegate {
public:
    KSChatMucDialoguePhoneSheet(std::string number, std::string link, bool canCall)
        : number_(std::move(number)), link_(std::move(link)), canCall_(canCall) {}
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) override {
        const std::string title = sheet.buttonTitleAtIndex(index);
        if (title == "拨打电话" && canCall_) {
            ui::Application::shared().openURL(link_);
        } else if (title == "复制") {
            ui::Pasteboard::general().setString(number_);
        }
    }

private:
    std::string number_, link_;
    bool canCall_;
};

} // namespace

void KSChatMucDialogueViewController::messageCellLinkClicked(KSBaseCell& /*cell*/, const std::string& link) {
    constexpr std::string_view kTel = "tel://";
    if (link.starts_with(kTel)) {
        std::string number = link.substr(kTel.size());
        if (number.starts_with("+86")) {
            number = number.substr(3);
        }
        const bool canCall = ui::Application::shared().canOpenURL(link);
        std::vector<std::string> buttons;
        if (canCall) {
            buttons.emplace_back("拨打电话");
        }
        buttons.emplace_back("复制");
        phoneListener_ = std::make_shared<KSChatMucDialoguePhoneSheet>(number, link, canCall);
        ui::ActionSheet::create(number, phoneListener_, "取消", std::nullopt, buttons)->showInView(view());
        return;
    }
    if (link.starts_with("kelvor://")) {
        return;
    }
    KNNavigation::pushFromNavigation(navigationController(), "webView",
                                     base::Value(base::Dictionary{{"url", base::Value(link)}}));
}

// --- Voices

void KSChatMucDialogueViewController::messageCellRequestToToggleAudioPlaying(
    KSBaseCell& cell, const std::shared_ptr<KSAudioElement>& /*element*/) {
    toggleAudioPlaying(cell.item());
}

void KSChatMucDialogueViewController::toggleAudioPlaying(const KSChatMessagePtr& tapped) {
    if (!tapped || !dataSource_) {
        return;
    }
    const auto playList = KSAudioPlayListManager::sharedInstance();
    const auto stopAll = [&] {
        playList->clearAll();
        AudioManager::sharedInstance()->clearPlayList();
        AudioManager::sharedInstance()->stopPlay();
        audioPlayTimer_.stop();
    };
    const auto messages = dataSource_->getAllMessages();
    auto at = std::find(messages.begin(), messages.end(), tapped);
    bool queued = false;
    for (auto it = at; it != messages.end(); ++it) {
        const auto& message = *it;
        const auto voice = std::dynamic_pointer_cast<KSChatDialogueMessage>(message)
                               ? message->lastElementAs<KSAudioElement>()
                               : nullptr;
        if (!voice) {
            continue;
        }
        const bool first = it == at;
        const bool heard = message->readStatus() == 1 || message->isSend();
        if (!first && heard) {
            continue;
        }
        if (voice->audioState() == 1) {
            continue;
        }
        if (voice->audioState() != 0) {
            stopAll();
            break;
        }
        if (!queued) {
            stopAll();
        }
        if (playList->addToPlayList(voice)) {
            queued = true;
            if (first && heard) {
                break;
            }
        } else {
            voice->setAudioState(1);
        }
    }
    if (queued) {
        playList->play();
    }
    updateCellWithMessage(tapped);
}

void KSChatMucDialogueViewController::stopPlayingAudio() {
    audioPlayTimer_.stop();
    KSAudioPlayListManager::sharedInstance()->clearAll();
    const auto audio = AudioManager::sharedInstance();
    audio->clearPlayList();
    audio->stopPlay();
    audio->resumeSystemMusic();
}

void KSChatMucDialogueViewController::audioStartPlayNotification(const std::string& elementId) {
    const auto voice = dataSource_
                           ? std::dynamic_pointer_cast<KSAudioElement>(dataSource_->getElementWithElementId(elementId))
                           : nullptr;
    if (!voice) {
        return;
    }
    voice->setTimePlayed(0);
    voice->setAudioState(2);
    playingAudioElement_ = voice;
    std::weak_ptr<KSChatMucDialogueViewController> weak = self();
    // Counts on while the list scrolls.
    audioPlayTimer_.start(
        1.0, true,
        [weak] {
            if (auto screen = weak.lock()) {
                screen->onAudioPlayTimer();
            }
        },
        base::RunLoopMode::Common);
    if (const auto message = messageForElement(*voice)) {
        message->setReadStatus(1);
        if (const auto store = KCUserSession::service<KSMessageService>()) {
            store->updateReadStatusForMessageWithLocalMessageId(message->objectId(), true);
        }
        updateCellWithMessage(message);
    }
}

void KSChatMucDialogueViewController::audioEndPlayNotification(const std::string& elementId) {
    const auto voice = dataSource_
                           ? std::dynamic_pointer_cast<KSAudioElement>(dataSource_->getElementWithElementId(elementId))
                           : nullptr;
    if (!voice) {
        return;
    }
    voice->setTimePlayed(0);
    voice->setAudioState(0);
    if (const auto message = messageForElement(*voice)) {
        updateCellWithMessage(message);
    }
    if (voice == playingAudioElement_) {
        playingAudioElement_.reset();
    }
}

void KSChatMucDialogueViewController::onAudioPlayTimer() {
    if (!playingAudioElement_) {
        return;
    }
    playingAudioElement_->setTimePlayed(playingAudioElement_->timePlayed() + 1);
    if (const auto message = messageForElement(*playingAudioElement_)) {
        updateCellWithMessage(message);
    }
}

std::shared_ptr<ui::ViewController> KSChatMucDialogueViewController::modalPresenter() const {
    // Over everything from the application's root; a conversation shown alone presents from its own stack.
    std::shared_ptr<ui::ViewController> root = KNNavigation::appRootNavController();
    return root ? root : navigationController();
}

void KSChatMucDialogueViewController::forwardSelectedMessage(const KSChatMessagePtr& message) {
    const auto root = modalPresenter();
    if (!message || !root) {
        return;
    }
    auto picker = KNBaseViewController::make<KNChatMucFriendsViewController>();
    picker->setForwardMsg(message);
    root->presentModalViewController(KNNavigationController::create(picker), true);
}

void KSChatMucDialogueViewController::bottomBarDidSelectCard() {
    const auto navigation = navigationController();
    if (!navigation) {
        return;
    }
    auto picker = KNBaseViewController::make<KNChatCardMucFriendsViewController>();
    const auto user = KCMainUser::getInstance();
    picker->initWithRoomId(KSChatMucDialogueMemberId(), user->userName().value_or(""), true);
    picker->setDelegate(std::static_pointer_cast<KNChatCardMucFriendsViewControllerDelegate>(self()));
    navigation->pushViewController(picker, true);
}

void KSChatMucDialogueViewController::selectFriend(const KCFriendItem& item) {
    curFriendItem_ = item;
    std::weak_ptr<KSChatMucDialogueViewController> weak = self();
    cardListener_ = std::make_shared<KSChatMucDialogueForwardListener>([weak](bool send) {
        const auto screen = weak.lock();
        if (!screen || !send || !screen->curFriendItem_) {
            return;
        }
        const auto& card = *screen->curFriendItem_;
        KSChatController::sharedInstance()->sendNameCard(
            KSNameCardPerson{card.userName, card.headURL, card.uid, card.networkName}, *screen->currentSession_);
    });
    const std::string question = base::text::replaceAll(kNameCardQuestion, "%s", item.userName);
    ui::AlertView::create("", question, cardListener_, std::string("取消"), {"确定"})->show();
}

void KSChatMucDialogueViewController::bottomBarDidSelectPicture(KNChatMucBottomToolBar& /*bar*/, int sourceType) {
    const auto picked = device::ImagePicker::pick(sourceType == 1 ? device::ImagePickerSource::Camera
                                                                  : device::ImagePickerSource::PhotoLibrary);
    if (picked) {
        sendPhoto(*picked);
    }
}

void KSChatMucDialogueViewController::sendPhoto(const base::Bytes& picked) {
    const auto image = gfx::ImageOps::upright(gfx::ImageDecoder::decode(picked), kPhotoMaxLength);
    if (!image) {
        return;
    }
    const auto jpeg = gfx::ImageEncoder::jpeg(*image, kPhotoJpegQuality);
    if (jpeg) {
        KSChatController::sharedInstance()->sendImageMessageWithPhotoData(*jpeg, *jpeg, std::nullopt, *currentSession_);
    }
}

// --- The voice recorder

std::optional<gfx::Rect> KSChatMucDialogueViewController::recordManagerGetViewBounds(KSChatRecordManager&) {
    return view()->bounds();
}

void KSChatMucDialogueViewController::recordManagerCompleteRecord(KSChatRecordManager& manager, bool success) {
    if (!success) {
        return;
    }
    KSChatController::sharedInstance()->sendAudioMessageWithAudioFilePath(
        KSChatRecordManager::recordFilePath(1).string(), manager.getRecordTotalTime(), *currentSession_);
}

void KSChatMucDialogueViewController::recordManagerShowViewOnParentView(KSChatRecordManager&,
                                                                        const std::vector<ui::ViewPtr>& views) {
    for (const auto& shown : views) {
        view()->addSubview(shown);
    }
}

void KSChatMucDialogueViewController::recordVoiceAlarmViewShow() {
    bottomToolBar_->recordVoiceAlarmViewShow();
}

void KSChatMucDialogueViewController::recordVoiceViewWillShow() {
    bottomToolBar_->recordVoiceViewWillShow();
}

void KSChatMucDialogueViewController::recordVoiceViewDidDismiss() {
    bottomToolBar_->recordVoiceViewDidDismiss();
}

// --- Animated emoticons

namespace {

const base::DispatchQueue& KSChatMucDialogueGifQueue() {
    static base::NoDestructor<base::DispatchQueue> queue(base::DispatchQueue::createSerial("load_gif_in_cell"));
    return *queue;
}

void KSChatMucDialoguePostGif(const std::string& elementId, std::shared_ptr<KNGifImage> image) {
    base::NotificationCenter::defaultCenter().post(std::string(KSGifEmotionCell::kUpdateNotificationPrefix) + elementId,
                                                   std::move(image));
}

} // namespace

void KSChatMucDialogueViewController::messageCellRequestToShowFullGifEmotion(KSBaseCell& cell) {
    const auto message = cell.item();
    const auto gif = message ? message->lastElementAs<KSGifEmotionElement>() : nullptr;
    const auto navigation = navigationController();
    if (!gif || !navigation) {
        return;
    }
    auto viewer = KNBaseViewController::make<KSGifEmotionViewController>();
    viewer->initWithFile(gif->gifFilePath().value_or(""));
    navigation->pushViewController(viewer, true);
}

std::shared_ptr<KNGifImage> KSChatMucDialogueViewController::messageCellGetGifImageView(KSBaseCell& cell,
                                                                                        const std::string& file,
                                                                                        const std::string& elementId) {
    if (file.empty()) {
        const auto message = cell.item();
        if (!message) {
            return nullptr;
        }
        KNEmotionCacheManager::getInstance()->getExtraEmotionWithEscapeCode(
            message->summary(),
            [elementId](const KNExtraEmotion& result) { KSChatMucDialoguePostGif(elementId, result.picObject); },
            [elementId](const KCError&) {
                // The still error picture in the animation's place.
                std::shared_ptr<KNGifImage> error;
                if (const auto still = KCResManager::getInstance()->imageForKey("chat_emotion_error")) {
                    if (const auto bytes = gfx::ImageEncoder::png(*still)) {
                        error = KNGifImage::imageWithData(*bytes);
                    }
                }
                KSChatMucDialoguePostGif(elementId, error);
            });
        return nullptr;
    }
    if (const auto cached = gifImageViewCache_.find(file); cached != gifImageViewCache_.end()) {
        return cached->second;
    }
    std::weak_ptr<KSChatMucDialogueViewController> weak = self();
    KSChatMucDialogueGifQueue().async([weak, file, elementId] {
        auto image = KNGifImage::imageWithContentsOfFile(file);
        if (!image) {
            return;
        }
        base::mainQueue().async([weak, file, elementId, image] {
            if (const auto screen = weak.lock()) {
                screen->gifImageViewCache_[file] = image;
            }
            KSChatMucDialoguePostGif(elementId, image);
        });
    });
    return nullptr;
}

// --- Cards, groups and shared feed items

void KSChatMucDialogueViewController::messageCellRequestToShowGroupInfo(KSBaseCell& cell) {
    const auto message = cell.item();
    const auto invitation = message ? message->lastElementAs<KSGroupInvitationElement>() : nullptr;
    if (!invitation) {
        return;
    }
    KNNavigation::pushFromNavigation(
        navigationController(), "KNGroupMainProfileViewController",
        base::Value(base::Dictionary{
            {"groupId", base::Value(base::text::longLongValue(invitation->lbsGroupId.value_or("")))}}));
}

void KSChatMucDialogueViewController::messageCellRequestToNameCardClick(KSBaseCell& cell) {
    const auto message = cell.item();
    const auto card = message ? message->lastElementAs<KSNameCardElement>() : nullptr;
    if (!card) {
        return;
    }
    // Ids stay 64-bit.
    const int64_t id = base::text::longLongValue(card->nameCardUserId.value_or(""));
    const std::string type = card->nameCardType.value_or("");
    if (type == "0") {
        const bool page = KCUser::isPageUser(base::Value(id));
        KNNavigation::pushFromNavigation(navigationController(), page ? "publishPageHome" : "userhome",
                                         base::Value(base::Dictionary{{page ? "pid" : "fid", base::Value(id)}}));
    } else if (type == "100") {
        KNNavigation::pushFromNavigation(navigationController(), "KNGroupMainProfileViewController",
                                         base::Value(base::Dictionary{{"groupId", base::Value(id)}}));
    } else if (KSChatPublicAccountManager::isPublicAccount(static_cast<uint64_t>(id))) {
        KNNavigation::pushFromNavigation(
            navigationController(), "KNPublicPlatformViewController",
            base::Value(base::Dictionary{{"publicAccountId", base::Value(std::to_string(id))}}));
    }
}

void KSChatMucDialogueViewController::messageCellRequestToBlogController(int64_t uid, int64_t blogId,
                                                                         const std::string& userName, int feedType) {
    KNNavigation::pushFromNavigation(
        navigationController(), "blogPage",
        base::Value(base::Dictionary{{"userId", base::Value(uid)},
                                     {"blogId", base::Value(blogId)},
                                     {"userName", base::Value(userName)},
                                     {"type", base::Value(static_cast<int64_t>(feedType))}}));
}

void KSChatMucDialogueViewController::messageCellRequestToCommentListController(const base::Value& dictionary) {
    KNNavigation::pushFromNavigation(navigationController(), "KNNCommentListController", dictionary);
}

// --- The top hint bar

void KSChatMucDialogueViewController::requestGroupProfile() {
    const auto& loader = KSChatMucDialogueGroupLoader();
    if (!loader) {
        showTopHintView();
        return;
    }
    std::weak_ptr<KSChatMucDialogueViewController> weak = self();
    auto fresh = loader(
        base::text::longLongValue(targetUserID_),
        [weak](KSChatDialogueGroupProfilePtr profile) {
            if (const auto screen = weak.lock()) {
                if (profile) {
                    screen->aGroupItem_ = std::move(profile);
                }
                screen->showTopHintView();
            }
        },
        [weak] {
            if (const auto screen = weak.lock()) {
                screen->showTopHintView();
            }
        });
    if (fresh) {
        aGroupItem_ = std::move(fresh);
    }
}

bool KSChatMucDialogueViewController::isGroupAdministrator() const {
    if (!aGroupItem_) {
        return false;
    }
    const int64_t me = KCMainUser::getInstance()->userId().value_or(0);
    return std::find(aGroupItem_->adminIds.begin(), aGroupItem_->adminIds.end(), me) != aGroupItem_->adminIds.end();
}

bool KSChatMucDialogueViewController::isDefaultGroupHeadImage() const {
    const std::string head = aGroupItem_ && aGroupItem_->item ? aGroupItem_->item->headUrl : std::string();
    return KSChatMucDialogueTopHintView::isDefaultGroupHeadImage(head, hasShowImageHeadTip_);
}

int KSChatMucDialogueViewController::messageTipType() {
    KSChatMucDialogueTopHintView::Situation situation;
    situation.hasGroupItem = aGroupItem_ != nullptr;
    situation.roomType = chatRoom_ ? static_cast<int>(chatRoom_->roomType()) : 0;
    situation.isAdministrator = isGroupAdministrator();
    situation.isDefaultGroupHeadImage = isDefaultGroupHeadImage();
    situation.memberCount = aGroupItem_ ? aGroupItem_->memberCount : 0;
    situation.roomId = targetUserID_;
    situation.isGroupChat = isGroupChat_;
    const auto sessions = KCUserSession::service<KSChatSessionService>();
    const auto session = sessions ? sessions->getSessionByTargetUserId(targetUserID_) : nullptr;
    situation.hasSession = session != nullptr;
    situation.pushOn = isPushOn_;
    situation.unreadCount = unreadAtAppearance_;
    return KSChatMucDialogueTopHintView::messageTipType(situation);
}

void KSChatMucDialogueViewController::showTopHintView() {
    onMain([](KSChatMucDialogueViewController& screen) {
        if (screen.topHintView_) {
            screen.topHintView_->setMessageTip(screen.messageTipType());
        }
    });
}

void KSChatMucDialogueViewController::countReceivedForHint() {
    if (!isGroupChat_ || !isPushOn_) {
        return;
    }
    if (++messageCounter_ <= kBurstMessages) {
        return;
    }
    const double now = base::Clock::currentNow();
    if (lastCheckpointTime_ && now - *lastCheckpointTime_ < kBurstSeconds && topHintView_) {
        topHintView_->setMessageTip(KSChatMucDialogueTopHintView::kTipPushOff);
    }
    messageCounter_ = 0;
    lastCheckpointTime_ = now;
}

void KSChatMucDialogueViewController::groupLeft(const base::Notification& notification, bool handedOver) {
    const auto group = notification.objectAs<KNGroupItem>();
    if (!group || !aGroupItem_ || !aGroupItem_->item || group->groupId != aGroupItem_->item->groupId) {
        return;
    }
    if (!handedOver) {
        resetDataSource();
        return;
    }
    // The administrators changed: their hats and the tips follow the fresh profile.
    requestGroupProfile();
    if (tableView_) {
        tableView_->reloadData();
    }
}

void KSChatMucDialogueViewController::topHintViewCloseButtonTouchUp(KSChatMucDialogueTopHintView& view) {
    view.setMessageTip(KSChatMucDialogueTopHintView::kTipNone);
}

void KSChatMucDialogueViewController::topHintViewTapped(KSChatMucDialogueTopHintView& view) {
    const int64_t groupId = aGroupItem_ && aGroupItem_->item ? aGroupItem_->item->groupId : 0;
    switch (view.messageTip()) {
    case KSChatMucDialogueTopHintView::kTipPushOff:
        settingButtonTouchUp();
        break;
    case KSChatMucDialogueTopHintView::kTipGroupHead:
        hasShowImageHeadTip_ = true;
        if (const auto picked = device::ImagePicker::pick(device::ImagePickerSource::PhotoLibrary)) {
            uploadGroupHead(*picked);
        }
        break;
    case KSChatMucDialogueTopHintView::kTipInvite:
        KNNavigation::pushFromNavigation(
            navigationController(), "KNGroupMembersListViewController",
            base::Value(base::Dictionary{{"kind", base::Value(int64_t{1})}, {"groupId", base::Value(groupId)}}));
        break;
    case KSChatMucDialogueTopHintView::kTipShareQRCode:
        KNNavigation::pushFromNavigation(navigationController(), "KNGroupQRController",
                                         base::Value(base::Dictionary{{"groupId", base::Value(groupId)}}));
        break;
    default:
        break;
    }
    view.setMessageTip(KSChatMucDialogueTopHintView::kTipNone);
}

void KSChatMucDialogueViewController::uploadGroupHead(const base::Bytes& picked) {
    const auto image = gfx::ImageOps::upright(gfx::ImageDecoder::decode(picked), kPhotoMaxLength);
    if (!image) {
        return;
    }
    auto upload = std::make_shared<KCPhotosUpload>();
    upload->postState()->setTitle("上传群头像");
    upload->postState()->setItemType(KCPostState::kItemPhoto);
    std::weak_ptr<KSChatMucDialogueViewController> weak = self();
    upload->setDidFinishUploadPhoto([weak](const base::Value&) {
        if (const auto screen = weak.lock()) {
            screen->showHudMessage(std::string(kGroupHeadUpdated));
        }
    });
    upload->setOnError([weak](const KCError& error) {
        if (const auto screen = weak.lock()) {
            const std::string message = error.titleForError();
            screen->showHudMessage(message.empty() ? std::string(kGroupHeadFailed) : message);
        }
    });
    upload->uploadPhoto(image, base::Dictionary{{"group_id", base::Value(base::text::longLongValue(targetUserID_))}},
                        "lbsgroup/updateGroupHeadPhoto");
}

void KSChatMucDialogueViewController::showHudMessage(const std::string& text) {
    const auto hud = ui::HUD::showHUDAddedTo(view(), true);
    hud->setMode(ui::HUD::Mode::Text);
    hud->setLabelText(text);
    hud->setMargin(10);
    hud->setYOffset(0);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(true, 1.3);
}

// --- Large photos and administrators

void KSChatMucDialogueViewController::messageCellRequestToShowLargePhoto(
    KSBaseCell& /*cell*/, const std::shared_ptr<KSPhotoElement>& element) {
    const auto root = modalPresenter();
    if (!element || !dataSource_ || !root) {
        return;
    }
    std::vector<std::shared_ptr<KSPhotoElement>> photos;
    for (const auto& message : dataSource_->getAllMessages()) {
        if (const auto dialogue = std::dynamic_pointer_cast<KSChatDialogueMessage>(message)) {
            for (auto& photo : dialogue->getAllPhotoElements()) {
                photos.push_back(std::move(photo));
            }
        }
    }
    const auto at = std::find(photos.begin(), photos.end(), element);
    if (at == photos.end()) {
        return;
    }
    auto viewer = KNBaseViewController::make<KSChatMucPhotoViewController>();
    viewer->initWithChatPhotoElements(photos, static_cast<size_t>(at - photos.begin()));
    viewer->setDelegate(std::static_pointer_cast<KSChatMucPhotoViewControllerDelegate>(self()));
    auto navigation = KNNavigationController::create(viewer);
    navigation->setNavigationBarHidden(true, false);
    root->presentModalViewController(navigation, true);
}

void KSChatMucDialogueViewController::photoViewControllerForwardItem(KSChatMucPhotoViewController& viewer,
                                                                     const std::shared_ptr<KSPhotoElement>& element) {
    // The friend picker takes the viewer's place.
    if (const auto presenter =
            viewer.navigationController() ? viewer.navigationController()->presentingViewController() : nullptr) {
        presenter->dismissModalViewControllerAnimated(false);
    }
    onMain([element](KSChatMucDialogueViewController& screen) {
        if (!element) {
            return;
        }
        auto message = std::make_shared<KSChatDialogueMessage>();
        message->initWithSession(screen.currentSession_->info(), true);
        message->setUserId(KSChatMucDialogueMemberId());
        // A copy: taking the element in would rewrite the listed row's header.
        message->addContentElement(element->copyElement());
        screen.forwardSelectedMessage(message);
    });
}

bool KSChatMucDialogueViewController::messageCellShouldShowGroupAdministratorHat(KSBaseCell& cell) {
    const auto message = cell.item();
    if (!aGroupItem_ || !message) {
        return false;
    }
    const int64_t sender = base::text::longLongValue(message->fromUserId());
    return std::find(aGroupItem_->adminIds.begin(), aGroupItem_->adminIds.end(), sender) != aGroupItem_->adminIds.end();
}

// --- Places

void KSChatMucDialogueViewController::bottomBarDidSelectPosition() {
    const auto navigation = navigationController();
    if (!navigation) {
        return;
    }
    auto map = KNBaseViewController::make<KSMapPositionViewController>();
    map->setDelegate(std::static_pointer_cast<KSMapPositionViewControllerDelegate>(self()));
    map->setCurLocation(std::nullopt);
    navigation->pushViewController(map, true);
}

void KSChatMucDialogueViewController::sendPosition(const MapItem& item) {
    KSChatController::sharedInstance()->sendPosition(item.mapUrl, item.coordinate.latitude, item.coordinate.longitude,
                                                     *currentSession_);
}

void KSChatMucDialogueViewController::messageCellRequestToShowMap(KSBaseCell& cell) {
    const auto message = cell.item();
    const auto place = message ? message->lastElementAs<KSLocationElement>() : nullptr;
    const auto navigation = navigationController();
    if (!place || !navigation) {
        return;
    }
    auto map = KNBaseViewController::make<KSMapPositionViewController>();
    map->setDelegate(std::static_pointer_cast<KSMapPositionViewControllerDelegate>(self()));
    // The place itself, even on the equator: the mode does not hang on the latitude.
    map->setCurLocation(ui::MapCoordinate{place->latitude, place->longitude});
    navigation->pushViewController(map, true);
}

// --- Private pictures

namespace {

std::shared_ptr<KSPrivatePhotoElement> KSChatMucDialoguePrivatePhotoOf(const KSChatMessagePtr& message) {
    return message ? std::dynamic_pointer_cast<KSPrivatePhotoElement>(message->lastElement()) : nullptr;
}

void KSChatMucDialoguePostPictureFailure(const KCError& error) {
    base::NotificationCenter::defaultCenter().post(KSPrivatePictureView::kDownloadedInfoFailed,
                                                   std::make_shared<KCError>(error));
}

} // namespace

void KSChatMucDialogueViewController::sendPrivatePhotoReport(uint32_t state, const KSChatMessage& message,
                                                             const KSPrivatePhotoElement& element) {
    const std::string key = !element.msgKey().empty() ? element.msgKey() : message.msgKey();
    const std::string resource = element.resourceId().value_or("");
    if (key.empty() || resource.empty() || !currentSession_) {
        return;
    }
    KSChatController::sharedInstance()->sendPrivatePhotoReadState(state, key, resource, *currentSession_);
}

void KSChatMucDialogueViewController::getPrivateMessageFullInfo(const std::shared_ptr<KSPrivatePhotoElement>& element) {
    if (!element || element->messageState() == static_cast<uint32_t>(KSMessageState::Sending)) {
        return;
    }
    if (element->remainSeconds() < 0 || element->largeUrl().value_or("").empty()) {
        getPrivateMessageResourceInfo(element);
    } else if (element->remainSeconds() != 0) {
        downloadPrivateMessageImage(element);
    }
}

void KSChatMucDialogueViewController::getPrivateMessageResourceInfo(
    const std::shared_ptr<KSPrivatePhotoElement>& element) {
    const auto resource = element->resourceId().value_or("");
    if (resource.empty()) {
        return;
    }
    auto request = std::make_shared<KCPrivateMsgRequest>();
    request->setAutoShowError(false);
    std::weak_ptr<KSChatMucDialogueViewController> weak = self();
    std::weak_ptr<KSPrivatePhotoElement> weakElement = element;
    const auto failed = [weak, weakElement](const KCError& error) {
        const auto screen = weak.lock();
        const auto photo = weakElement.lock();
        if (!screen || !photo) {
            return;
        }
        // The picture stays locked; the next hold asks again.
        if (const auto message = screen->messageForElement(*photo)) {
            message->setMessageState(KSMessageState::Failed);
            screen->updateCellWithMessage(message);
        }
        KSChatMucDialoguePostPictureFailure(error);
    };
    request->setOnError(failed);
    request->setOnCompletion([weak, weakElement, failed](const base::Value& reply) {
        const auto screen = weak.lock();
        const auto photo = weakElement.lock();
        if (!screen || !photo) {
            return;
        }
        const int64_t status = reply["status"].asInt64().value_or(0);
        if (status == 1) {
            const auto content = base::Json::read(reply["content"].asString().value_or(""));
            const auto seconds = content ? content.value["playtime"].asInt64() : std::nullopt;
            const auto url = content ? content.value["originalsrc"].asString() : std::nullopt;
            if (!seconds || !url || url->empty()) {
                failed(KCError::brokenReplyError());
                return;
            }
            photo->setRemainSeconds(static_cast<int32_t>(*seconds));
            photo->setLargeUrl(std::string(*url));
        } else if (status == 2) {
            photo->setRemainSeconds(0);
            if (photo->privatePhotoState() != 3) {
                photo->setPrivatePhotoState(2);
            }
        }
        const auto message = screen->messageForElement(*photo);
        if (message) {
            message->updateElement(photo);
            KSChatController::sharedInstance()->saveElementsInMessages({message});
            screen->reloadCellWithMessage(message);
        }
        if (status == 1) {
            screen->downloadPrivateMessageImage(photo);
        }
    });
    privateRequests_.push_back(request);
    request->getResourceInfoById(resource);
}

void KSChatMucDialogueViewController::downloadPrivateMessageImage(
    const std::shared_ptr<KSPrivatePhotoElement>& element) {
    const std::string url = element->largeUrl().value_or("");
    if (url.empty()) {
        return;
    }
    if (!pictureAsker_) {
        pictureAsker_ = std::make_shared<KSChatMucDialoguePictures>();
    }
    std::weak_ptr<KSChatMucDialogueViewController> weak = self();
    std::weak_ptr<KSPrivatePhotoElement> weakElement = element;
    PicwellManager::sharedManager()->downloadWithURL(
        url, pictureAsker_, PicwellRetryFailed,
        [weak, weakElement, url](const gfx::ImagePtr& image) {
            const auto screen = weak.lock();
            const auto photo = weakElement.lock();
            if (!screen || !photo || !image) {
                return;
            }
            if (const auto cache = PWImageCache::sharedImageCache()) {
                cache->storeImage(image, url);
            }
            KSChatMucDialogueShow(*photo, url, image);
            const auto message = screen->messageForElement(*photo);
            screen->updateCellWithMessage(message);
            base::NotificationCenter::defaultCenter().post(
                KSPrivatePictureView::kDownloadedFinish,
                std::make_shared<KSPrivatePictureDownload>(KSPrivatePictureDownload{image, message}));
        },
        [weak, weakElement](const std::optional<net::Error>& error) {
            const auto screen = weak.lock();
            const auto photo = weakElement.lock();
            if (!screen || !photo) {
                return;
            }
            if (const auto message = screen->messageForElement(*photo)) {
                message->setMessageState(KSMessageState::Failed);
                screen->updateCellWithMessage(message);
            }
            KSChatMucDialoguePostPictureFailure(error ? KCError::errorWithNSError(*error)
                                                      : KCError::brokenReplyError());
        });
}

void KSChatMucDialogueViewController::messageCellRequestToViewPrivatePhoto(KSBaseCell& cell) {
    const auto message = cell.item();
    const auto photo = KSChatMucDialoguePrivatePhotoOf(message);
    if (!photo) {
        return;
    }
    if (privatePictureView_) {
        privatePictureView_->deleteFromScreen();
        privatePictureView_.reset();
    }
    auto viewer = KSPrivatePictureView::create(message);
    viewer->setDelegate(std::static_pointer_cast<KSPrivatePictureViewDelegate>(self()));
    privatePictureView_ = viewer;
    viewer->setSeconds(photo->remainSeconds());
    viewer->showFullScreen();
    const std::string url = photo->imageUrl().value_or("");
    if (url.empty() || photo->remainSeconds() < 0) {
        getPrivateMessageFullInfo(photo);
    } else {
        viewer->downloadImage(url, message);
    }
}

void KSChatMucDialogueViewController::messageCellRequestToHidePrivatePhoto(KSBaseCell& /*cell*/) {
    if (privatePictureView_) {
        privatePictureView_->deleteFromScreen();
        privatePictureView_.reset();
    }
}

void KSChatMucDialogueViewController::privatePictureViewDidStartToShowPicture(KSPrivatePictureView& /*view*/,
                                                                              const KSChatMessagePtr& message) {
    startPrivatePhotoTimerForElement(KSChatMucDialoguePrivatePhotoOf(message));
}

void KSChatMucDialogueViewController::startPrivatePhotoTimerForElement(
    const std::shared_ptr<KSPrivatePhotoElement>& element) {
    if (!element) {
        return;
    }
    stopPrivatePhotoTimerForElement(element);
    if (element->remainSeconds() <= 0 || element->privatePhotoViewTimer()) {
        return;
    }
    auto timer = std::make_shared<base::Timer>();
    std::weak_ptr<KSChatMucDialogueViewController> weak = self();
    std::weak_ptr<KSPrivatePhotoElement> weakElement = element;
    // Counts on while the list scrolls or a finger holds.
    timer->start(
        1.0, true,
        [weak, weakElement] {
            const auto screen = weak.lock();
            const auto photo = weakElement.lock();
            if (screen && photo) {
                screen->onPrivatePhotoTimer(photo);
            }
        },
        base::RunLoopMode::Common);
    element->setPrivatePhotoViewTimer(timer);
    element->setPrivatePhotoState(1);
    auto read = std::make_shared<KCPrivateMsgRequest>();
    privateRequests_.push_back(read);
    read->readResourceId(element->resourceId().value_or(""));
}

void KSChatMucDialogueViewController::onPrivatePhotoTimer(const std::shared_ptr<KSPrivatePhotoElement>& element) {
    if (element->remainSeconds() < 1) {
        stopPrivatePhotoTimerForElement(element);
        if (privatePictureView_) {
            privatePictureView_->deleteFromScreen();
            privatePictureView_.reset();
        }
    } else {
        element->setRemainSeconds(element->remainSeconds() - 1);
        if (privatePictureView_) {
            privatePictureView_->setSeconds(element->remainSeconds());
        }
    }
    updateCellWithMessage(messageForElement(*element));
}

void KSChatMucDialogueViewController::stopPrivatePhotoTimerForElement(
    const std::shared_ptr<KSPrivatePhotoElement>& element) {
    if (!element || !element->privatePhotoViewTimer()) {
        return;
    }
    element->privatePhotoViewTimer()->stop();
    element->setPrivatePhotoViewTimer(nullptr);
    const auto message = messageForElement(*element);
    if (message) {
        sendPrivatePhotoReport(2, *message, *element);
    }
    if (element->remainSeconds() < 1) {
        element->setResourceId(std::nullopt);
        if (element->privatePhotoState() != 3) {
            element->setPrivatePhotoState(2);
        }
        if (message) {
            message->updateElement(element);
            KSChatController::sharedInstance()->saveElementsInMessages({message});
            reloadCellWithMessage(message);
        }
    }
}

void KSChatMucDialogueViewController::screenCaptured() {
    const auto viewer = KSPrivatePictureView::findOnWindow(KSPrivatePictureView::applicationWindow());
    if (!viewer) {
        return;
    }
    const auto secret = std::dynamic_pointer_cast<KSChatSecretMessage>(viewer->chatItem());
    if (secret && ui::Application::shared().applicationState() == base::ApplicationState::Active) {
        if (const auto photo = KSChatMucDialoguePrivatePhotoOf(secret)) {
            photo->setPrivatePhotoState(3);
            photo->setRemainSeconds(0);
            sendPrivatePhotoReport(3, *secret, *photo);
            reloadCellWithMessage(messageForElement(*photo));
        }
    }
    viewer->deleteFromScreen();
    if (viewer == privatePictureView_) {
        privatePictureView_.reset();
    }
    updatePrivatePictureLocks();
}

void KSChatMucDialogueViewController::longPressAction(ui::GestureRecognizer& recognizer) {
    if (!tableView_ || tableView_->isEditing()) {
        return;
    }
    const gfx::Point point = recognizer.locationInView(tableView_.get());
    const auto path = tableView_->indexPathForRowAtPoint(point);
    const auto cell = path ? std::dynamic_pointer_cast<KSBaseCell>(tableView_->cellForRowAtIndexPath(*path)) : nullptr;
    const auto state = recognizer.state();
    if (state == ui::GestureRecognizerState::Began) {
        if (cell) {
            // A picture whose information failed is asked for again.
            if (const auto photo = KSChatMucDialoguePrivatePhotoOf(cell->item());
                photo && !cell->item()->isSend() && photo->remainSeconds() < 0) {
                getPrivateMessageFullInfo(photo);
            }
            cell->longPressActionBegin(point);
        }
    } else if (state == ui::GestureRecognizerState::Ended || state == ui::GestureRecognizerState::Cancelled) {
        if (cell && state == ui::GestureRecognizerState::Ended) {
            cell->longPressActionEnd(point);
        }
        if (const auto viewer = KSPrivatePictureView::findOnWindow(KSPrivatePictureView::applicationWindow())) {
            viewer->deleteFromScreen();
        }
        privatePictureView_.reset();
    }
    updatePrivatePictureLocks();
}

void KSChatMucDialogueViewController::updatePrivatePictureLocks() {
    const bool open = KSPrivatePictureView::findOnWindow(KSPrivatePictureView::applicationWindow()) != nullptr;
    shouldForbidShowUserHome_ = open;
    if (bottomToolBar_) {
        bottomToolBar_->setUserInteractionEnabled(!open);
    }
}

// --- Sending private pictures

void KSChatMucDialogueViewController::bottomBarDidSelectPirvatePicture(KNChatMucBottomToolBar& /*bar*/,
                                                                       int /*sourceType*/) {
    const auto picked = device::ImagePicker::pick(device::ImagePickerSource::PhotoLibrary);
    if (!picked) {
        return;
    }
    const auto image = gfx::ImageOps::upright(gfx::ImageDecoder::decode(*picked));
    const auto navigation = navigationController();
    if (!image || !navigation) {
        return;
    }
    const gfx::Size size = image->size();
    const double ratio = size.height > 0 ? size.width / size.height : 0;
    if (size.width < kPrivatePictureMinSide || size.height < kPrivatePictureMinSide || ratio < 0.5 || ratio > 2) {
        KVAlertView::alertViewWith(std::string(""), std::string(kPrivatePictureTooLarge), KVAlertView::Block{},
                                   KVAlertView::Block{})
            ->show();
        return;
    }
    auto editor = KNBaseViewController::make<KSPrivatePictureEditViewController>();
    editor->initWithImage(image, std::nullopt);
    editor->setDelegate(std::static_pointer_cast<KSPrivatePictureEditDelegate>(self()));
    navigation->presentModalViewController(editor, true);
}

void KSChatMucDialogueViewController::privatePictureEditViewControllerDidFinished(
    KSPrivatePictureEditViewController& editor, const gfx::ImagePtr& image, const std::string& watermarkText) {
    const auto scaled = gfx::ImageOps::upright(image, kPhotoMaxLength);
    const auto jpeg = scaled ? gfx::ImageEncoder::jpeg(*scaled, kPhotoJpegQuality) : std::nullopt;
    if (!jpeg) {
        return;
    }
    KSChatController::sharedInstance()->sendPrivateMessageWithPhotoData(
        *jpeg, editor.showTime(), watermarkText.empty() ? std::nullopt : std::optional<std::string>(watermarkText),
        *currentSession_);
}
