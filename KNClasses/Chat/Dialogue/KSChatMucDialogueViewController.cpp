/*
 * Runs one conversation screen, group or one-to-one: it shows the message list, input toolbar and
 * tips, and hands the special work to helpers for input, voice, pictures, hints, paging and the
 * kind of conversation. The parameters must be set before the view loads, because they fix the
 * target and the session used throughout. Stored pages, received messages and sent messages share
 * one path, which filters them, puts them in the data source, reloads the table and then decides
 * on scrolling and sound. Callbacks find their message again by its local id, and queued work
 * holds the screen weakly.
 */
#include "KNClasses/Chat/Dialogue/KSChatMucDialogueViewController.h"
#include "KNClasses/Chat/Notice/KCPlaySounds.h"

#include "KNClasses/Chat/Dialogue/KSChatDialogueStore.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueStrangerNotice.h"
#include "KNClasses/Chat/Dialogue/KVChatMoreTableItemCell.h"
#include "KNClasses/Chat/Pickers/KNChatMucFriendsViewController.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucRoom.h"
#include "KNClasses/Floors/Audio/AudioManager.h"
#include "KNClasses/Floors/Audio/KSAudioPlayListManager.h"
#include "KNClasses/Floors/Components/Table/KSBaseTableView.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatController.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatCoreNotifications.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "KCCommon/SocketCenter/KSRichContentElements.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/Lifecycle.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/device/ScreenCapture.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>

namespace {

// One process-wide slot for a message waiting to be forwarded. It is filled before the target
// conversation is created, and the next screen to run initWithDictionary empties it. The callback
// given to the reset registry clears the slot too, so a message need not outlive a reset.
KSChatMessagePtr& KSChatMucDialoguePendingForward() {
    static base::NoDestructor<KSChatMessagePtr> pending;
    static const base::ResetRegistry::Registration reset("KSChatMucDialogue pending forward", [] { pending->reset(); });
    return *pending;
}

} // namespace

// Registers the screen under kClassName, so the controller factory can find it by that string
// instead of by its type.
void KSChatMucDialogueViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KSChatMucDialogueViewController>(std::string(kClassName)));
}

void KSChatMucDialogueViewController::setGroupProfileLoader(GroupProfileLoader loader) {
    KSChatDialogueHints::setGroupProfileLoader(std::move(loader));
}

// Call this before the target conversation is initialised. The message stays in the shared slot
// until then, and a second call replaces the first message.
void KSChatMucDialogueViewController::setPendingForwardMessage(KSChatMessagePtr message) {
    KSChatMucDialoguePendingForward() = std::move(message);
}

// The helpers take a plain reference to the screen and are created here, before any shared pointer
// owns it. Whatever needs a weak pointer to the screen has to wait for makeListeners. The plain
// kind_ made here is a placeholder that initWithDictionary replaces once the target is known.
KSChatMucDialogueViewController::KSChatMucDialogueViewController()
    : kind_(std::make_unique<KSChatDialogueKind>(*this)), inputBar_(std::make_shared<KSChatDialogueInputBar>(*this)),
      emoticons_(std::make_shared<KSChatDialogueEmoticons>(*this)),
      pictures_(std::make_shared<KSChatDialoguePictures>(*this)), voice_(std::make_shared<KSChatDialogueVoice>(*this)),
      hints_(std::make_shared<KSChatDialogueHints>(*this)) {}

// The table and toolbar are shared objects that something else may still hold, so their links back
// to this screen are cut before its members go. The picture helper is told first, while the views
// still exist.
KSChatMucDialogueViewController::~KSChatMucDialogueViewController() {
    pictures_->screenLeaving();
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
    if (bottomToolBar_) {
        bottomToolBar_->setDelegate({});
    }
}

// Valid just when a shared pointer already owns the screen, so neither the constructor nor the
// destructor may call it.
std::shared_ptr<KSChatMucDialogueViewController> KSChatMucDialogueViewController::self() {
    return std::static_pointer_cast<KSChatMucDialogueViewController>(sharedFromThis());
}

// Creates the objects that receive callbacks for the screen, each with a weak pointer so that they
// don't keep it alive. This can't happen in the constructor, because self() needs an owner.
// Several entry points call it, since any of them may come first, and chatNews_ marks the work as
// done, so later calls keep the same listeners.
void KSChatMucDialogueViewController::makeListeners() {
    if (chatNews_) {
        return;
    }
    const std::weak_ptr<KSChatMucDialogueViewController> weak = self();
    chatNews_ = std::make_shared<KSChatDialogueChatNews>(weak);
    cells_ = std::make_shared<KSChatDialogueCells>(weak);
    barListener_ = std::make_shared<KSChatDialogueBarListener>(weak);
    recorderListener_ = std::make_shared<KSChatDialogueRecorderListener>(weak);
    cardListener_ = std::make_shared<KSChatDialogueCardListener>(weak);
    hintListener_ = std::make_shared<KSChatDialogueHintListener>(weak);
    mapListener_ = std::make_shared<KSChatDialogueMapListener>(weak);
    photoViewerListener_ = std::make_shared<KSChatDialoguePhotoViewerListener>(weak);
    privateViewerListener_ = std::make_shared<KSChatDialoguePrivateViewerListener>(weak);
    privateEditorListener_ = std::make_shared<KSChatDialoguePrivateEditorListener>(weak);
    map_ = std::make_unique<KSChatDialogueMap>(*this, mapListener_);
    pictures_->setListeners(photoViewerListener_, privateViewerListener_, privateEditorListener_);
}

// Queues work on the main queue with a weak pointer, so waiting work doesn't hold a closed screen
// in memory. The work gets the screen as its argument; use that instead of capturing this, which
// may be gone when the work runs.
void KSChatMucDialogueViewController::onMain(std::function<void(KSChatMucDialogueViewController&)> work) {
    base::postWeak(base::mainQueue(), std::weak_ptr<KSChatMucDialogueViewController>(self()), std::move(work));
}

// Registers a handler whose token is kept in tokens_ together with the others. The handlers passed
// in capture a bare this, so they depend on the weak binding made here and must not be registered
// directly with the notification center.
void KSChatMucDialogueViewController::observe(std::string_view name,
                                              std::function<void(const base::Notification&)> handler) {
    std::weak_ptr<KSChatMucDialogueViewController> weak = self();
    tokens_.push_back(base::NotificationCenter::defaultCenter().addObserver(
        name, base::bindWeak(weak, [handler = std::move(handler)](KSChatMucDialogueViewController& screen,
                                                                  const base::Notification& notification) {
            handler(notification);
        })));
}

// --- Creation

void KSChatMucDialogueViewController::initWithParams(const base::Value& params) {
    initWithDictionary(params);
}

// Reads the target, picks the matching kind of conversation and prepares the session. The order
// matters: the id and group flag are read first because the stranger notice, the kind and the
// session lookup all depend on them, and the kind's title comes last so that it can replace the
// name passed in.
void KSChatMucDialogueViewController::initWithDictionary(const base::Value& params) {
    isFirstShow_ = true;
    targetUserID_ = std::string(params["uid"].asString().value_or(""));
    targetUserName_ = std::string(params["name"].asString().value_or(""));
    targetDomain_ = std::string(params["domain"].asString().value_or(""));
    // Just the exact string "YES" means a group; a missing value, "yes" or "1" gives a one-to-one
    // conversation.
    isGroupChat_ = params["group"].asString().value_or("") == "YES";
    strangerNotice_ = KSChatDialogueStrangerNotice::create(targetUserID_, isGroupChat_);
    // Taking the message also empties the shared slot, so the next conversation opened doesn't
    // offer it again.
    forwardedMessage_ = std::move(KSChatMucDialoguePendingForward());
    KSChatMucDialoguePendingForward().reset();
    // A stored message to forward may also come as its local id.
    if (const auto localId = params["forwardMsg"].asInt64(); localId && *localId > 0) {
        if (const auto member = KCUserSession::current()) {
            // A positive local id takes precedence over a message from the pending slot: the
            // lookup result is assigned whatever it is, so an id that finds nothing also discards
            // the pending message.
            forwardedMessage_ = member->messages().getMessageWithLocalMessageId(static_cast<uint64_t>(*localId));
        }
    }
    kind_ = KSChatDialogueKind::make(*this, targetUserID_, isGroupChat_);
    if (KSChatPublicAccountManager::isKelvorWall(targetUserID_) && !isGroupChat_) {
        inputBar_->setWall(true, std::string(params["kelvorwallActivityID"].asString().value_or("")));
    }

    const auto signedIn = KCUserSession::current();
    // A copy of its own: the screen marks it, and the listed one is the service's to replace.
    if (const auto listed = signedIn ? signedIn->chatSessions().getSessionByTargetUserId(targetUserID_) : nullptr) {
        currentSession_ = std::make_shared<KSChatSession>(*listed);
    } else {
        // With no listed session, or with nobody signed in, one is built from the parameters, so
        // currentSession_ is set in either case and later code can dereference it. The type is 2
        // for a group and 1 for a one-to-one conversation.
        currentSession_ = std::make_shared<KSChatSession>();
        currentSession_->targetUserId = targetUserID_;
        currentSession_->targetUserName = targetUserName_;
        currentSession_->domain = targetDomain_;
        currentSession_->telegraphType = isGroupChat_ ? 2 : 1;
    }
    if (kind_->publicAccount()) {
        currentSession_->auxChatType = "1000";
    }
    if (const auto title = kind_->title()) {
        // From here on the kind's title serves as the target name; it is used for the screen title
        // and for the session summary too.
        targetUserName_ = *title;
    }
}

// --- Layout

void KSChatMucDialogueViewController::loadView() {
    KNNavigationViewController::loadView();
    const auto& root = view();
    // The view reaches under the status bar: what shows is the screen below it.
    gfx::Rect bounds = root->bounds();
    // On a 480-point screen this gives at most 460, and the toolbar and table below are placed
    // against that height.
    bounds.size.height = std::min(bounds.size.height, gfx::Screen::bounds().size.height - 20);
    const double barHeight = KNNavigationBar::kBarHeight;
    const gfx::Size barSize = KNChatMucBottomToolBar::bottomBarSize();
    const double loadMore = paging_.loadMoreCellHeight();

    // The table starts higher than the navigation bar's lower edge by the height of the load-more
    // row, so that row rests behind the bar until it is pulled down. The added height makes up for
    // this, and the 4 reaches under the toolbar. For example, with height 460, bars of 44 and 50
    // and a row of 40, the table starts at 4, is 410 high and ends at 414, while the toolbar
    // starts at 410.
    tableView_ =
        KSBaseTableView::create({{0, barHeight - loadMore},
                                 {bounds.size.width, bounds.size.height - barSize.height + 4 - barHeight + loadMore}},
                                ui::TableViewStyle::Plain);
    tableView_->setBackgroundColor(gfx::Color::clearColor());
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->setScrollsToTop(false);
    // The toolbar, its recorder and the hint view below are handed these listeners, so they must
    // exist before those views are set up.
    makeListeners();
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    root->addSubview(tableView_);
    // Restores the scroll position that kelvorViewDidUnload saved, then clears it so that it is
    // used once. On a first load the saved value is whatever the field started with.
    tableView_->setContentOffset({0, tableviewOffsetY_});
    tableviewOffsetY_ = 0;

    backgroundView_ = ui::View::create(bounds);
    if (const auto pattern = KCResManager::sharedInstance()->imageForKey("chat_background")) {
        backgroundView_->setBackgroundColor(gfx::Color::patternImage(pattern));
    }
    // The pattern goes below the table, and setBackgroundImage then puts the chosen picture
    // directly below the table as well, which places it above the pattern.
    root->insertSubviewBelow(backgroundView_, tableView_);
    setBackgroundImage();

    const auto& bar = navBar();
    settingButton_ = ui::Button::create();
    settingButton_->setImage(KCResManager::sharedInstance()->imageForKey(std::string(kind_->settingImageKey())));
    settingButton_->sizeToFit();
    const gfx::Size setting = settingButton_->frame().size;
    // The button is 28 points wider than its picture, to give the finger more room, and ends 14
    // points from the right edge. With a width of 320 and a 20-point picture it starts at 258, is
    // 48 wide and ends at 306.
    settingButton_->setFrame({{bounds.size.width - 14 - (setting.width + 28), 0}, {setting.width + 28, barHeight}});
    settingButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { settingButtonTouchUp(); });
    kind_->prepareSettingButton(*settingButton_);
    bellButton_ = ui::Button::create();
    bellButton_->setImage(KCResManager::sharedInstance()->imageForKey("chat_pushonicon"));
    bellButton_->sizeToFit();
    const gfx::Size bell = bellButton_->frame().size;
    // The bell's centre lies 27 points left of the setting button's centre, so the setting
    // button's frame must be final before this line. In the example above the centres are at 282
    // and 255.
    bellButton_->setFrame(
        {{settingButton_->frame().center().x - 27 - bell.width / 2, barHeight / 2 - bell.height / 2}, bell});
    bellButton_->setAdjustsImageWhenHighlighted(false);
    // Stays hidden until pushStatusChanged reports that push is off for this conversation.
    bellButton_->setHidden(true);
    bar->addExtendButton(bellButton_);
    bar->addExtendButton(settingButton_);

    bottomToolBar_ =
        KNChatMucBottomToolBar::create({{0, bounds.size.height - barSize.height}, {bounds.size.width, barSize.height}});
    // The private picture button is offered in one-to-one conversations and hidden in groups.
    bottomToolBar_->setPrivatePicButtonHidden(isGroupChat_);
    bottomToolBar_->setDelegate(barListener_);
    bottomToolBar_->setRecordManagerDelegate(recorderListener_);
    bottomToolBar_->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
    root->addSubview(bottomToolBar_);

    // Under the navigation bar, hidden until a tip is chosen.
    root->addSubview(
        hints_->makeView({{0, barHeight}, {bounds.size.width, KSChatMucDialogueTopHintView::kHeight}}, hintListener_));

    // Built after the toolbar because it takes the toolbar as its argument. The recognizer is
    // created without an action, so its effect comes through this delegate.
    tapListener_ = std::make_shared<KSChatDialogueTapListener>(bottomToolBar_);
    auto tap = ui::TapGestureRecognizer::create();
    tap->setDelegate(tapListener_);
    tableView_->addGestureRecognizer(tap);
    longPress_ = ui::LongPressGestureRecognizer::create(
        [this](ui::LongPressGestureRecognizer& recognizer) { pictures_->longPressAction(recognizer); });
    tableView_->addGestureRecognizer(longPress_);

    setTitle(targetUserName_);
}

// Finishes the setup after loadView: replaces the back action, restores the input, loads the first
// page and subscribes to notifications. Of the handlers, those for audio playback and for deleted
// local messages pass their work on through onMain.
void KSChatMucDialogueViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    makeListeners();
    // Removes the targets already on the button first, so that one tap runs backButtonAction alone
    // and not an inherited back action as well.
    navBar()->backButton()->removeTarget(nullptr);
    navBar()->backButton()->addTarget(this, ui::ControlEventTouchUpInside,
                                      [this](ui::Control&) { backButtonAction(); });

    // Counterpart of the save in viewWillDisappear. It needs the toolbar that loadView created.
    inputBar_->restore();
    resetDataSource();

    if (!registeredWithController_) {
        if (const auto member = KCUserSession::current()) {
            member->chatController().addDelegate(chatNews_);
        }
        registeredWithController_ = true;
    }
    observe(kKSChatMessageMsgKeyUpdateNotification, [this](const base::Notification& notification) {
        const auto message = notification.objectAs<KSChatMessage>();
        // The notification isn't limited to one conversation, so messages for other targets are
        // dropped here. The object id passed on is the local id by which the list finds its
        // copies.
        if (message && message->targetUserId() == targetUserID_) {
            msgKeyUpdated(message->msgKey(), message->timeStamp(), message->objectId());
        }
    });
    for (const std::string_view name :
         {std::string_view("kKNChatMucNotificationDidGetName"), kKNChatMucNotificationOnNameChanged,
          std::string_view("kKNChatMucNotificationDidQueryRoom"), kKNChatMucNotificationDidGetRoomConfig}) {
        // The four room notifications are handled without looking at which room they concern;
        // refreshing simply asks the kind for its current state again.
        observe(name, [this](const base::Notification&) { refreshChatRoomInfo(); });
    }
    observe(KSAudioPlayListManager::KSChatAudioStartPlayNotification, [this](const base::Notification& n) {
        // The id is taken out before posting, because the queued work runs after this handler has
        // returned and can't rely on the notification reference.
        const auto id = n.objectAs<std::string>();
        onMain([id](KSChatMucDialogueViewController& screen) {
            if (id) {
                screen.voice_->audioStartPlayNotification(*id);
            }
        });
    });
    observe(KSAudioPlayListManager::KSChatAudioEndPlayNotification, [this](const base::Notification& n) {
        const auto id = n.objectAs<std::string>();
        onMain([id](KSChatMucDialogueViewController& screen) {
            if (id) {
                screen.voice_->audioEndPlayNotification(*id);
            }
        });
    });
    observe(device::kUserDidTakeScreenshotNotification,
            [this](const base::Notification&) { pictures_->screenCaptured(); });
    observe(kQuitGroupNotification, [this](const base::Notification& n) {
        // The hint helper decides whether the notification concerns this conversation and calls
        // for leaving it. A transferred group goes through the same helper below, but its result
        // is ignored there and the screen stays.
        if (hints_->groupLeft(n, false)) {
            leaveNavigation();
        }
    });
    observe(kTransferGroupNotification, [this](const base::Notification& n) { hints_->groupLeft(n, true); });
    observe(base::kApplicationDidEnterBackgroundNotification,
            [this](const base::Notification&) { voice_->stopPlayingAudio(); });
    observe(kKVNetCenterDeleteAllLocalMessagesNotification, [this](const base::Notification& notification) {
        if (notification.userInfo()["targetId"].asString().value_or("") == targetUserID_) {
            // Rebuilding the data source from the store drops the rows still held in memory, which
            // would otherwise remain on screen after the deletion.
            onMain([](KSChatMucDialogueViewController& screen) { screen.resetDataSource(); });
        }
    });
}

// Takes this conversation out of the navigation stack. If it is on top it is popped with
// animation; if other screens lie above it, it is removed from the middle and they stay. For a
// stack of list, conversation, settings the result is list, settings. A conversation that is the
// sole screen is left alone, so the stack doesn't become empty.
void KSChatMucDialogueViewController::leaveNavigation() {
    // The member left the group, and its session went with it: going back from the group's page or settings
    // leads past this conversation, whose input could only send into a group the member is no longer in.
    const auto navigation = navigationController();
    if (!navigation) {
        return;
    }
    auto screens = navigation->viewControllers();
    const auto found =
        std::find_if(screens.begin(), screens.end(), [this](const auto& screen) { return screen.get() == this; });
    if (found == screens.end() || screens.size() < 2) {
        return;
    }
    if (screens.back().get() == this) {
        navigation->popViewControllerAnimated(true);
        return;
    }
    // The stack may hold the last owner of this screen, so a local owner keeps it alive until the
    // method has finished.
    const auto keep = self();
    screens.erase(found);
    navigation->setViewControllers(std::move(screens), false);
}

// Prepares for another loadView. The scroll offset is saved while the table still exists, and the
// bar's extra buttons are removed because loadView adds a new pair.
void KSChatMucDialogueViewController::kelvorViewDidUnload() {
    bottomToolBar_.reset();
    if (tableView_) {
        tableviewOffsetY_ = tableView_->contentOffset().y;
    }
    navBar()->cleanExtendButtons();
    KNNavigationViewController::kelvorViewDidUnload();
}

// Runs on each appearance and on each skin change, so that a newly chosen picture shows without
// reloading the view. The previous picture view is removed first, otherwise they would pile up
// beneath the table. Before the views exist it does nothing.
void KSChatMucDialogueViewController::setBackgroundImage() {
    if (!backgroundView_ || !tableView_) {
        return;
    }
    if (chosenBackground_) {
        chosenBackground_->removeFromSuperview();
    }
    chosenBackground_ = KSChatDialogueStore::chosenBackground(view()->bounds());
    view()->insertSubviewBelow(chosenBackground_, tableView_);
}

void KSChatMucDialogueViewController::changeSkinAction(KCResManager& manager) {
    KNNavigationViewController::changeSkinAction(manager);
    setBackgroundImage();
    if (tableView_) {
        // A reload makes the table ask for its cells again, so that they can take up the new skin.
        tableView_->reloadData();
    }
    if (bottomToolBar_) {
        bottomToolBar_->changeSkin();
    }
    if (const auto& hint = hints_->topHintView()) {
        hint->changeSkin();
    }
}

void KSChatMucDialogueViewController::viewDidOutSide() {
    voice_->stopPlayingAudio();
    if (bottomToolBar_) {
        bottomToolBar_->pullBackInput();
    }
}

// --- Showing and leaving

void KSChatMucDialogueViewController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    setBackgroundImage();
    paging_.endPullToRefresh(false);
    // The member's chat facade; none once the member signed out under the screen.
    const auto member = KCUserSession::current();
    KSChatController* const controller = member ? &member->chatController() : nullptr;
    // Reading the conversation clears its unread count; the busy-group tip weighs it as it was.
    int64_t unread = 0;
    if (member) {
        // Asks the service again instead of using currentSession_, whose count is a copy made when
        // the screen was initialised.
        const auto session = member->chatSessions().getSessionByTargetUserId(targetUserID_);
        unread = session ? session->unreadCount : 0;
    }
    // Another conversation may have been on top: hear the controller again.
    makeListeners();
    if (controller) {
        controller->addDelegate(chatNews_);
    }
    registeredWithController_ = true;

    if (isFirstShow_) {
        scrollToBottom(false);
        hasSentMessages_ = false;
        isFirstShow_ = false;
        if (kind_->publicAccount()) {
            inputBar_->checkInputText();
        }
        kind_->firstShown(*settingButton_);
    } else if (isGroupChat_) {
        // The setting for showing names may have changed while another screen was on top. Row
        // heights depend on it, so a change needs a full reload, not just a new layout of the
        // visible cells.
        const bool show = KCDataPersistenceAssistant::getNameDisplayStatus(base::text::longLongValue(targetUserID_));
        if (show != shouldShowNameLabel_) {
            shouldShowNameLabel_ = show;
            tableView_->reloadData();
        }
    }

    if (controller) {
        controller->enterSession(*currentSession_);
        controller->sendReadReports(*currentSession_);
    }
    if (strangerNotice_) {
        strangerNotice_->screenWillAppear();
    }
    if (controller) {
        controller->getPushStatusForSession(currentSession_);
    }
    refreshChatRoomInfo();
    hints_->screenWillAppear(unread);

    if (member) {
        member->chatSessions().setCurrentChatTargetId(targetUserID_);
    }
    if (const auto store = KCDataPersistenceAssistant::sharedInstance()) {
        store->removeRedDotValue(targetUserID_, 0);
    }
    // Keyboard observers are on between appearing and disappearing, so the toolbar doesn't react
    // to typing on a screen that covers this one.
    enableKeyboardObservers(true);
    voice_->stopPlayingAudio();

    // Comes after the session has been entered, since a yes forwards the message into
    // currentSession_.
    askToForward();
    // From here on playReceivingSound may make a sound; viewWillDisappear withdraws that.
    isTopmost_ = true;
}

// Asks whether to forward the waiting message into this conversation. The listener is kept in a
// field so that it lives on after this method returns, while the question is open.
void KSChatMucDialogueViewController::askToForward() {
    if (!forwardedMessage_) {
        return;
    }
    forwardListener_ = KSChatDialogueInputBar::confirmation(
        base::bindWeak(std::weak_ptr<KSChatMucDialogueViewController>(self()),
                       [](KSChatMucDialogueViewController& screen, bool forward) {
                           // Either answer uses up the message, so the next appearance doesn't ask
                           // again. The member is looked up at this point because the sign-in
                           // state may have changed while the question was open.
                           const auto message = std::move(screen.forwardedMessage_);
                           screen.forwardedMessage_.reset();
                           if (forward && message) {
                               if (const auto member = KCUserSession::current()) {
                                   member->chatController().forwardMessage(*message, *screen.currentSession_);
                               }
                           }
                       }));
    ui::AlertView::create("", std::string(kForwardQuestion), forwardListener_, std::string("否"), {"是"})->show();
}

// Undoes what viewWillAppear set up: keyboard observers off, audio stopped, current target
// cleared. Before that is complete, the session summary is written from the messages in the list
// and the unsent input is saved for the next restore.
void KSChatMucDialogueViewController::viewWillDisappear(bool animated) {
    enableKeyboardObservers(false);
    if (strangerNotice_) {
        strangerNotice_->screenWillDisappear();
    }
    voice_->stopPlayingAudio();
    writeSessionSummary();
    if (hasSentMessages_) {
        base::NotificationCenter::defaultCenter().post(kSentMessageNotification);
    }
    inputBar_->save();
    if (const auto member = KCUserSession::current()) {
        member->chatSessions().setCurrentChatTargetId(std::nullopt);
    }
    hints_->screenWillDisappear();
    isTopmost_ = false;
    KNNavigationViewController::viewWillDisappear(animated);
}

// Needs the data source that resetDataSource creates; without one there are no messages to sum up
// and the stored summary is left as it is.
void KSChatMucDialogueViewController::writeSessionSummary() {
    if (dataSource_) {
        KSChatDialogueStore::writeSummary(dataSource_->getAllMessages(), targetUserID_, targetUserName_, isGroupChat_);
    }
}

void KSChatMucDialogueViewController::backButtonAction() {
    const auto navigation = navigationController();
    if (!navigation) {
        return;
    }
    // Goes back to the bottom of the stack rather than by one screen, so whatever lies between is
    // skipped.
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
    if (!kind_->refresh(settingButton_.get())) {
        return;
    }
    if (const auto title = kind_->title()) {
        targetUserName_ = *title;
        setTitle(targetUserName_);
    }
}

void KSChatMucDialogueViewController::refreshPushStatus() {
    if (const auto member = KCUserSession::current()) {
        member->chatController().getPushStatusForSession(currentSession_);
    }
}

// The field changes at once, the bell in a later step on the main queue. The bell's meaning is the
// reverse of the flag: it shows while push is off.
void KSChatMucDialogueViewController::pushStatusChanged(bool pushOn) {
    isPushOn_ = pushOn;
    onMain([pushOn](KSChatMucDialogueViewController& screen) {
        if (screen.bellButton_) {
            screen.bellButton_->setHidden(pushOn);
        }
    });
}

void KSChatMucDialogueViewController::settingButtonTouchUp() {
    if (settingButton_) {
        kind_->openSettings(*settingButton_);
    }
}

// --- The list: first page and filters

void KSChatMucDialogueViewController::resetDataSource(Completion completion) {
    makeListeners();
    dataSource_ = std::make_shared<KSChatDialogueDataSource>();
    dataSource_->setCellDelegate(cells_);
    const auto messages = KSChatDialogueStore::lastPage(targetUserID_, kStorePageSize);
    if (tableView_) {
        tableView_->setDataSource(dataSource_);
        tableView_->reloadData();
    }
    if (isGroupChat_) {
        // Must be set before the messages are added, because heightForRowAtIndexPath uses it to
        // measure them.
        shouldShowNameLabel_ =
            KCDataPersistenceAssistant::getNameDisplayStatus(base::text::longLongValue(targetUserID_));
    }
    // With all three flags false, stored messages come in without a receiving sound and without an
    // animated scroll. viewWillAppear does the first scroll to the end.
    addChatMessagesWithChatDialogObjects(messages, false, false, false, completion);
}

// Read reports for secret pictures carry a state change and get no row; receivedNewMessages passes
// them to the picture helper. A group invitation appears to the one who received it, not to the
// one who sent it.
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
    return kind_->headUrlFor(userId);
}

// Returns either nothing or a list with just this message. The checks come first so that a
// rejected message isn't changed and starts no caching. An accepted one gets its head picture
// address written into the shared object: the member's own for a sent message, the kind's answer
// for a received one.
std::vector<KSChatMessagePtr> KSChatMucDialogueViewController::filterMessage(const KSChatMessagePtr& message,
                                                                             bool rejectDuplicates) {
    if (!message || !shouldDisplayMessage(*message)) {
        return {};
    }
    if (rejectDuplicates && dataSource_ && !dataSource_->getMessagesWithMessageId(message->objectId()).empty()) {
        return {};
    }
    if (message->isSend()) {
        message->setHeadUrl(KCMainUser::sharedInstance()->headurl());
    } else {
        message->setHeadUrl(getHeadUrlForUserId(message->fromUserId()));
    }
    if (const auto audio = message->lastElementAs<KSAudioElement>()) {
        KSAudioPlayListManager::sharedInstance()->cacheAudioOfItem(audio);
    }
    pictures_->cacheImagesInMessage(message);
    return {message};
}

// Two checks work together, because accepted messages don't reach the data source until the caller
// adds them. With message 6 already in the list and a batch of 5, 6, 5, the first 5 is taken,
// filterMessage rejects 6, and the check against the batch rejects the second 5. The order of the
// batch is kept.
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

// Finds the message that an element belongs to through their shared object id. If the list holds
// several copies, the last one is returned; an unknown id gives null.
KSChatMessagePtr KSChatMucDialogueViewController::messageForElement(const KSMessageContentElement& element) const {
    if (!dataSource_) {
        return nullptr;
    }
    const auto copies = dataSource_->getMessagesWithMessageId(element.objectId());
    return copies.empty() ? nullptr : copies.back();
}

// --- Adding

bool KSChatMucDialogueViewController::shouldTableViewScrollToBottomAfterAddingItem() {
    if (ui::MenuController::sharedInstance().isMenuVisible()) {
        return false;
    }
    const auto& items = dataSource_->messageSectionItems();
    // This also protects the subtraction below: the size is unsigned, so 2 minus 3 would wrap
    // round to a huge row number.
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

// Plays nothing while the screen is covered or a recording is running, since the microphone could
// pick the sound up. The counter goes up before the sound player is called, so it counts requests,
// not sounds that were heard.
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

// Adds one message that has already been filtered. Scrolling and sound depend on where it lands
// and on whether the reader was near the end. The completion also runs when there is nothing to
// add, so a caller waiting for it isn't left hanging.
void KSChatMucDialogueViewController::addChatMessage(const KSChatMessagePtr& message, bool isSending, bool animated,
                                                     bool isNewMessage, const Completion& completion) {
    if (!message || !dataSource_) {
        if (completion) {
            completion();
        }
        return;
    }
    // Decided before the insertion, because afterwards the last three rows would include the new
    // one. One's own message scrolls regardless of the position.
    const bool scroll = isSending || shouldTableViewScrollToBottomAfterAddingItem();
    const auto paths = dataSource_->addItem(message);
    if (tableView_) {
        tableView_->reloadData();
    }
    // True when the message became the last row. Going from 10 to 11 messages, a new one at row 10
    // gives 11 equal to 10 + 1. A late message sorted into row 5 gives 6, so it neither scrolls
    // the list nor makes a sound.
    if (animated && !paths.empty() &&
        dataSource_->messageSectionItems().size() == static_cast<size_t>(paths.back().row) + 1) {
        if (scroll) {
            // Posted, so that the scroll runs after the current step and looks up the last row at
            // that time.
            onMain([](KSChatMucDialogueViewController& screen) { screen.scrollToBottom(true); });
        }
        if (isNewMessage && !message->isSend()) {
            const auto last = message->lastElement();
            // Voice messages have their own sound and info elements have none; other content gets
            // the ordinary chat sound.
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

// Adds a filtered batch with a single reload and without scrolling or sound. The data source must
// already exist.
void KSChatMucDialogueViewController::addChatMessages(const std::vector<KSChatMessagePtr>& messages,
                                                      const Completion& completion) {
    dataSource_->addItems(messages);
    if (tableView_) {
        tableView_->reloadData();
    }
    if (completion) {
        completion();
    }
}

// Common entry for stored, received and sent messages: it filters them first and then picks the
// way to add them. Animated messages go in one at a time, since each needs its own decision about
// scrolling and sound. A larger batch without animation goes in together and costs one reload. If
// the filter leaves nothing, the completion still runs.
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
    addChatMessages(shown, completion);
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

// Just the row for loading more reacts here, with the same paging step that a pull starts; taps on
// message rows pass without effect.
void KSChatMucDialogueViewController::didSelectObject(const KSObjectPtr& object, const ui::IndexPath& /*indexPath*/) {
    if (std::dynamic_pointer_cast<KVChatMoreTableItem>(object)) {
        paging_.triggerPullToRefresh();
    }
}

void KSChatMucDialogueViewController::scrollViewWillBeginDragging(ui::ScrollView& scrollView) {
    paging_.willBeginDragging(scrollView);
}

void KSChatMucDialogueViewController::scrollViewWillBeginDecelerating(ui::ScrollView& scrollView) {
    paging_.willBeginDecelerating(scrollView);
}

void KSChatMucDialogueViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    KNNavigationViewController::scrollViewDidEndDecelerating(scrollView);
    paging_.didEndDecelerating(scrollView);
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

// Has the table load the row again, including its height, and animate the difference. This costs
// more than updateCellWithMessage.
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

// Gives the copies of a message the key and time from the update and moves them to their new
// place. The work is queued, so the data source is checked when it runs and not when it is posted.
// An empty key is ignored and leaves the time as it was.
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

// Adds received messages one by one with animation. Requested messages are not marked as new and
// therefore make no sound. Messages that get no row are checked for a read report, which updates
// the private picture it refers to.
void KSChatMucDialogueViewController::receivedNewMessages(const std::vector<KSChatMessagePtr>& messages,
                                                          bool isRequested) {
    for (const auto& message : messages) {
        if (shouldDisplayMessage(*message)) {
            addChatMessagesWithChatDialogObjects({message}, false, true, !isRequested, {});
        } else if (std::dynamic_pointer_cast<KSChatReadSecretMessage>(message)) {
            pictures_->applyPrivatePhotoReport(*message);
        }
    }
}

// --- The chat controller's news

void KSChatMucDialogueViewController::newMessageArrived(const KSChatMessagePtr& message) {
    if (message && message->targetUserId() == targetUserID_) {
        hints_->countReceivedForHint();
        receivedNewMessages({message}, false);
    }
}

// Shows a message as soon as sending starts; the result arrives later through sendSucceeded or
// sendFailed under its local id. Because it is marked as sending, the list scrolls to it even if
// the reader was further up. A message already in the list is dropped by the duplicate check and
// gets no second row.
void KSChatMucDialogueViewController::sendStarted(const KSChatMessagePtr& message) {
    if (message && message->targetUserId() == targetUserID_) {
        hasSentMessages_ = true;
        addChatMessagesWithChatDialogObjects({message}, true, true, true, {});
    }
}

// Refreshes the last copy of the message so that its cell can show the new state. For a voice
// message the voice sound is played as well, under the same limits as for received ones. An id
// that isn't in the list is ignored.
void KSChatMucDialogueViewController::sendSucceeded(uint64_t localId) {
    if (!dataSource_) {
        return;
    }
    const auto copies = dataSource_->getMessagesWithMessageId(localId);
    if (copies.empty()) {
        return;
    }
    const auto& last = copies.back();
    if (std::dynamic_pointer_cast<KSAudioElement>(last->lastElement())) {
        playReceivingSound(true);
    }
    updateCellWithMessage(last);
}

// Lays out the cells of all copies again, unlike sendSucceeded, which takes the last one. No sound
// is played.
void KSChatMucDialogueViewController::sendFailed(uint64_t localId) {
    if (!dataSource_) {
        return;
    }
    for (const auto& copy : dataSource_->getMessagesWithMessageId(localId)) {
        updateCellWithMessage(copy);
    }
}

std::shared_ptr<ui::ViewController> KSChatMucDialogueViewController::modalPresenter() const {
    // Over everything from the application's root; a conversation shown alone presents from its own stack.
    std::shared_ptr<ui::ViewController> root = KNNavigation::appRootNavController();
    return root ? root : navigationController();
}

// Opens the picker in which the member chooses where the message goes. The picker must have the
// message before it is shown, and it gets a navigation controller of its own because it is
// presented over the application rather than pushed onto this stack. With no message or no
// presenter, nothing opens.
void KSChatMucDialogueViewController::forwardSelectedMessage(const KSChatMessagePtr& message) {
    const auto root = modalPresenter();
    if (!message || !root) {
        return;
    }
    auto picker = KNBaseViewController::make<KNChatMucFriendsViewController>();
    picker->setForwardMsg(message);
    root->presentModalViewController(KNNavigationController::create(picker), true);
}
