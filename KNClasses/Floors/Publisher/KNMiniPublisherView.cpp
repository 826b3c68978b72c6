#include "KNClasses/Floors/Publisher/KNMiniPublisherView.h"

#include "KNClasses/Floors/Audio/AudioManager.h"
#include "KNClasses/Floors/Audio/KVFileDataCache.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/UIViewKNNavigation.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Keyboard.h"
#include "platform/base/DispatchQueue.h"
#include "platform/ui/ImageView.h"

#include <algorithm>
#include <map>

namespace {

using Info = KNMiniPublisherView::CommentTypeInfo;

const Info kAlbum{"photos/getComments",
                  {{"aid", "aid"}, {"uid", "uid"}},
                  "photos/addComment",
                  {"uid", "aid", "pid", "misc"},
                  "whisper",
                  "photos/privacy",
                  {{"owner_id", "uid"}, {"id", "aid"}},
                  "uid"};
const Info kPhoto{"photos/getComments",
                  {{"uid", "uid"}, {"pid", "pid"}},
                  "photos/addComment",
                  {"uid", "aid", "pid", "misc"},
                  "whisper",
                  "photos/privacy",
                  {{"owner_id", "uid"}, {"id", "pid"}},
                  "uid"};
const Info kBlog{
    "blog/getComments", {{"user_id", "user_id"}, {"id", "id"}},  "blog/addComment", {"id", "user_id"}, "type",
    "blog/privacy",     {{"id", "id"}, {"owner_id", "user_id"}}, "user_id"};
const Info kShare{"share/getComments",
                  {{"user_id", "user_id"}, {"id", "id"}},
                  "share/addComment",
                  {"user_id", "id", "misc"},
                  "",
                  "",
                  {},
                  "user_id"};
const Info kStatus{"status/getComments",
                   {{"owner_id", "owner_id"}, {"id", "status_id"}},
                   "status/addComment",
                   {"owner_id", "status_id"},
                   "",
                   "",
                   {},
                   "owner_id"};

const std::map<int, Info>& commentTypes() {
    static const std::map<int, Info> types{
        {0, kAlbum},
        {1, kPhoto},
        {2, kBlog},
        {3, kShare},
        {4, kStatus},
        {5,
         {"place/getCheckinComments",
          {{"cid", "cid"}, {"uid", "uid"}},
          "place/addCheckinComment",
          {"uid", "cid"},
          "",
          "",
          {},
          "uid"}},
        {6,
         {"place/getEvaluationComments",
          {{"id", "id"}, {"user_id", "owner_id"}},
          "place/addEvaluationComment",
          {"owner_id", "id", "privacy"},
          "",
          "",
          {},
          "owner_id"}},
        {7, {"", {}, "place/wantToAddComment", {"owner_id", "want_to_id", "re_id"}, "", "", {}, ""}},
        {8, {"", {}, "gossip/postGossip", {"userId", "reUserId"}, "whisper", "", {}, ""}},
        {9,
         {"site/getComments",
          {{"ugc_id", "ugc_id"}, {"site_id", "site_id"}},
          "site/addComment",
          {"site_id", "ugc_id", "source_owner_id"},
          "",
          "",
          {},
          ""}},
        {10, {"", {}, "status/createVoiceComment", {"owner_id", "status_id", "voice_id", "misc"}, "", "", {}, ""}},
        {11, kPhoto},
        {12, kShare},
        {13, kPhoto},
        {14, kShare},
        {15, kStatus},
    };
    return types;
}

// Types whose whisper box can be offered: 0, 1, 2, 11 and 13.
bool offersWhisper(int type) {
    return type >= 0 && type < 32 && ((0x2807u >> type) & 1u) != 0;
}

bool truthy(const base::Value& value) {
    if (auto flag = value.asBool()) {
        return *flag;
    }
    if (auto text = value.asString()) {
        return *text == "1" || *text == "true" || *text == "YES";
    }
    return false;
}

std::string textOf(const base::Value& value) {
    if (auto text = value.asString()) {
        return std::string(*text);
    }
    if (auto number = value.asInt64()) {
        return std::to_string(*number);
    }
    return {};
}

int32_t lengthOf(std::string_view text) {
    return static_cast<int32_t>(base::text::utf16Length(text));
}

// The person replied to: rid, else re_id, else reUserId.
std::optional<std::string_view> replyKey(const base::Dictionary& query) {
    for (std::string_view key : {"rid", "re_id", "reUserId"}) {
        if (query.contains(key)) {
            return key;
        }
    }
    return std::nullopt;
}

base::Dictionary withoutKeys(base::Dictionary entries, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) {
        entries.erase(key);
    }
    return entries;
}

// What names the commented item: a draft outlives new likes and comments on it, the host's layout hints and
// the statistics of a send. Stored entries keep these keys; they are only left out of the comparison.
base::Dictionary itemOf(const base::Dictionary& query) {
    return withoutKeys(query, {"user_name", "offset_bottom", "offset_top", "vertical_offset_to_main", "hasDraft",
                               "like", "comment_count", "identifier", "extra1", "extra2", "extra3", "extra4",
                               "extra5", "expand", "voice_url"});
}

} // namespace

const KNMiniPublisherView::CommentTypeInfo* KNMiniPublisherView::commentTypeInfo(int type) {
    const auto it = commentTypes().find(type);
    return it == commentTypes().end() ? nullptr : &it->second;
}

KNMiniPublisherView::KNMiniPublisherView(const gfx::Rect& frame, bool isBlackStyle)
    : KNView(frame), isBlackStyle_(isBlackStyle) {}

KNMiniPublisherView::~KNMiniPublisherView() {
    if (commentCountRequest_) {
        commentCountRequest_->cancelRequest();
    }
    if (atFriendPrivacyRequest_) {
        atFriendPrivacyRequest_->cancelRequest();
    }
    if (alertView_) {
        alertView_->setDelegate({});
    }
}

std::shared_ptr<KNMiniPublisherView> KNMiniPublisherView::create(const gfx::Rect& frame, int commentType,
                                                                 const base::Dictionary& query, bool showComment) {
    auto bar = KNView::make<KNMiniPublisherView>(frame, false);
    bar->query_ = query;
    bar->build();
    bar->initOthers(commentType, showComment);
    return bar;
}

std::shared_ptr<KNMiniPublisherView> KNMiniPublisherView::create(const gfx::Rect& frame, int commentType,
                                                                 bool isBlackStyle, bool showComment) {
    auto bar = KNView::make<KNMiniPublisherView>(frame, isBlackStyle);
    bar->build();
    bar->initOthers(commentType, showComment);
    return bar;
}

void KNMiniPublisherView::build() {
    const double w = frame().width();
    auto self = std::static_pointer_cast<KNMiniPublisherView>(shared_from_this());
    std::weak_ptr<KNMiniPublisherView> weak = self;

    rowBackground_ = ui::ImageView::create(gfx::Rect(0, 0, gfx::Screen::size().width, kRowHeight));
    rowBackground_->setTag(kRowBackgroundTag);
    rowBackground_->setUserInteractionEnabled(true);
    addSubview(rowBackground_);

    containerView_ = std::make_shared<ui::View>(gfx::Rect(0, 4, w, 44));
    containerView_->setTag(kContainerTag);
    containerView_->setBackgroundColor(gfx::Color::clearColor());
    addSubview(containerView_);

    inputButton_ = ui::Button::create();
    containerView_->addSubview(inputButton_);
    sendButton_ = ui::Button::create();
    sendButton_->titleLabel()->setFont(gfx::Font::boldSystemFont(15));
    sendButton_->setTitleColor(gfx::Color::whiteColor(), ui::ControlStateNormal);
    sendButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(weak, [](KNMiniPublisherView& bar, ui::Control&) { bar.sendButtonAction(); }));
    containerView_->addSubview(sendButton_);
    inputButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(weak, [](KNMiniPublisherView& bar, ui::Control&) { bar.inputTypeChange(); }));
    recordButton_ = ui::Button::create();
    recordButton_->setTag(kRecordButtonTag);
    recordButton_->titleLabel()->setFont(gfx::Font::systemFont(16));
    recordButton_->setHidden(true);
    const std::pair<uint32_t, void (KNMiniPublisherView::*)()> recordEvents[] = {
        {ui::ControlEventTouchDown, &KNMiniPublisherView::recordButtonTouchDown},
        {ui::ControlEventTouchDragExit, &KNMiniPublisherView::recordButtonTouchDragExit},
        {ui::ControlEventTouchDragEnter, &KNMiniPublisherView::recordButtonTouchDragEnter},
        {ui::ControlEventTouchUpInside, &KNMiniPublisherView::recordButtonTouchUpInside},
        {ui::ControlEventTouchUpOutside, &KNMiniPublisherView::recordButtonTouchUpOutSide},
        {ui::ControlEventTouchCancel, &KNMiniPublisherView::recordButtonTouchCancel}};
    for (const auto& [event, handler] : recordEvents) {
        recordButton_->addTarget(this, event, [weak, handler = handler](ui::Control&) {
            if (const auto bar = weak.lock()) {
                ((*bar).*handler)();
            }
        });
    }
    containerView_->addSubview(recordButton_);

    gTextViewBackgroundView_ = ui::ImageView::create(gfx::Rect(79, 4, 174, 44));
    addSubview(gTextViewBackgroundView_);
    growingTextView_ = ui::TextView::create(gfx::Rect(79, 9, 174, kFieldHeight));
    growingTextView_->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(self));
    addSubview(growingTextView_);
    placeHolderLabel_ = ui::Label::create(gfx::Rect(10, 0, 174, kFieldHeight));
    placeHolderLabel_->setText(std::string(kPlaceholder));
    placeHolderLabel_->setBackgroundColor(gfx::Color::clearColor());
    growingTextView_->addSubview(placeHolderLabel_);
    limitWordsLabel_ = ui::Label::create();
    limitWordsLabel_->setFont(gfx::Font::fontWithName("STHeitiSC-Medium", 15).value_or(gfx::Font::systemFont(15)));
    limitWordsLabel_->setTextColor(gfx::Color::redColor());
    limitWordsLabel_->setBackgroundColor(gfx::Color::clearColor());
    limitWordsLabel_->setHidden(true);
    growingTextView_->addSubview(limitWordsLabel_);

    bottomBar_ = KNPublisherBottomBar::create(gfx::Rect(0, kRowHeight, w, kBottomBarHeight));
    bottomBar_->setLocationButtonEnable(false);
    bottomBar_->setPhotoButtonEnable(false);
    bottomBar_->setInfoBgviewEnable(false);
    bottomBar_->setBtnDelegate(std::static_pointer_cast<KNPublisherBottomBtnDelegate>(self));
    addSubview(bottomBar_);
}

void KNMiniPublisherView::initOthers(int commentType, bool showComment) {
    setCommentType(commentType);
    showCommentCount_ = showComment;
    currentInputType_ = kNotChosen;
    checkStyle();
    setCommentNum(0);
    commentCountRequest_ = KCBaseRequest::create();
    atFriendPrivacyRequest_ = KCBaseRequest::create();
    std::weak_ptr<KNMiniPublisherView> weak = std::static_pointer_cast<KNMiniPublisherView>(shared_from_this());
    auto& center = base::NotificationCenter::defaultCenter();
    keyboardShow_ =
        center.addObserver(ui::kKeyboardWillShowNotification,
                           base::bindWeak(weak, [](KNMiniPublisherView& bar, const base::Notification& notice) {
                               bar.keyboardShow(notice);
                           }));
    keyboardHide_ =
        center.addObserver(ui::kKeyboardWillHideNotification,
                           base::bindWeak(weak, [](KNMiniPublisherView& bar, const base::Notification& notice) {
                               bar.keyboardHidden(notice);
                           }));
}

void KNMiniPublisherView::setParentControl(const std::shared_ptr<ui::ViewController>& parent) {
    parentControl_ = parent;
    bottomBar_->setParentViewController(parent);
}

void KNMiniPublisherView::setMiniEnable(bool enable) {
    growingTextView_->setUserInteractionEnabled(enable);
    inputButton_->setEnabled(enable);
    sendButton_->setEnabled(enable);
}

// --- Look

void KNMiniPublisherView::checkStyle() {
    oldY_ = frame().y();
    auto skin = KCResManager::getInstance();
    const std::string prefix = isBlackStyle_ ? "bl_" : "";
    const double rowHeight = isBlackStyle_ ? kBlackRowHeight : kRowHeight;
    gfx::Rect row = rowBackground_->frame();
    rowBackground_->setFrame(gfx::Rect(row.x(), row.y(), row.width(), rowHeight));
    rowBackground_->setImage(UIImageKNAdditions::middleStretchableImageWithKey(prefix + "minipub_bg"));
    gTextViewBackgroundView_->setImage(UIImageKNAdditions::middleStretchableImageWithKey(prefix + "minipub_input_bg"));
    sendButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30"),
                                    ui::ControlStateNormal);
    sendButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30_hl"),
                                    ui::ControlStateHighlighted);
    if (isBlackStyle_) {
        growingTextView_->setBackgroundColor(gfx::Color::rgb255(25, 25, 25));
        if (auto colour = skin->colorForKey("16DarkTextView")) {
            growingTextView_->setTextColor(*colour);
        }
        skin->setLabel(placeHolderLabel_.get(), "15DarkTextViewPlaceholder");
        setBackgroundColor(gfx::Color::rgb255(37, 37, 37));
        bottomBar_->setBarColour(gfx::Color::rgb255(37, 37, 37));
    } else {
        // The rounded frame under the field shows through it.
        growingTextView_->setBackgroundColor(gfx::Color::clearColor());
        if (auto colour = skin->colorForKey("14WhiteTextView")) {
            growingTextView_->setTextColor(*colour);
        }
        skin->setLabel(placeHolderLabel_.get(), "13WhiteTextViewPlaceholder");
        const gfx::Color barColour = skin->colorForKey("47aMiniPublisherBG").value_or(gfx::Color::white(0.96));
        setBackgroundColor(barColour);
        bottomBar_->setBarColour(barColour);
    }
    if (auto font = skin->fontForKey("14WhiteTextView")) {
        growingTextView_->setFont(*font);
    }
    currentInputType_ = kNotChosen;
    setCurrentInputType(checkInputType(commentType_, query_));
}

void KNMiniPublisherView::changeSkinAction(KCResManager& manager) {
    KNView::changeSkinAction(manager);
    checkStyle();
}

void KNMiniPublisherView::moveFrame(const gfx::Rect& newFrame, double duration, std::function<void(bool)> done) {
    if (newFrame != frame()) {
        if (const auto delegate = delegate_.lock()) {
            delegate->miniPublishFramWillChange(frame(), newFrame);
        }
    }
    if (duration <= 0) {
        setFrame(newFrame);
        if (done) {
            done(true);
        }
        return;
    }
    // The member may tap into the bar while it moves.
    ui::View::animate(
        duration, 0, ui::AnimationOptionAllowUserInteraction, [&] { setFrame(newFrame); }, std::move(done));
}

void KNMiniPublisherView::layoutSubviews() {
    KNView::layoutSubviews();
    const double h = bounds().height();
    gfx::Rect bar = bottomBar_->frame();
    bottomBar_->setFrame(gfx::Rect(bar.x(), h - 259, bar.width(), bar.height()));
    gfx::Rect container = containerView_->frame();
    containerView_->setFrame(gfx::Rect(container.x(), h - 303, container.width(), container.height()));
    gfx::Rect field = growingTextView_->frame();
    growingTextView_->setFrame(gfx::Rect(field.x(), h - 263 - field.height(), field.width(), field.height()));
    gfx::Rect frameImage = gTextViewBackgroundView_->frame();
    gTextViewBackgroundView_->setFrame(
        gfx::Rect(frameImage.x(), growingTextView_->frame().y() - 5, frameImage.width(), field.height() + 9));
    overAllSubviews();
}

void KNMiniPublisherView::overAllSubviews() {
    const double w = gfx::Screen::size().width;
    double x = 4;
    if (!inputButton_->isHidden()) {
        inputButton_->setFrame(gfx::Rect(4, 4, 36, 36));
        x = 41;
    }
    double right = w;
    if (!sendButton_->isHidden()) {
        sendButton_->setFrame(gfx::Rect(w - 66, 4, 62, 36));
        right = w - 66;
    }
    const double d = right - 1 - x;
    if (!recordButton_->isHidden()) {
        recordButton_->setFrame(gfx::Rect(x, 4, d, 36));
    }
    gfx::Rect field = growingTextView_->frame();
    growingTextView_->setFrame(gfx::Rect(x, field.y(), d, field.height()));
    gfx::Rect frameImage = gTextViewBackgroundView_->frame();
    gTextViewBackgroundView_->setFrame(gfx::Rect(x, frameImage.y(), d, frameImage.height()));
    // The row's ground spans the field, however many lines it has, down to the bottom bar.
    // The light row keeps a margin above its buttons; the dark one is only as high as they are, so that a
    // bar moved just below its host's bottom shows nothing.
    const double margin = isBlackStyle_ ? 0 : kRowHeight - kBlackRowHeight;
    const double rowTop = containerView_->frame().y() - margin - (growingTextView_->frame().height() - kFieldHeight);
    rowBackground_->setFrame(gfx::Rect(0, rowTop, w, bottomBar_->frame().y() - rowTop));
    placeHolderLabel_->setFrame(gfx::Rect(10, 0, d - 10, field.height()));
}

// --- Input types

int KNMiniPublisherView::checkInputType(int commentType, const base::Dictionary& query) const {
    if (commentType < 10 || commentType > 15) {
        return kTextOnly;
    }
    if (truthy(query.find("hasDraft"))) {
        return kTextWithVoice;
    }
    const int64_t last = base::UserDefaults::standardUserDefaults().integerForKey(kLastInputTypeKey);
    return last == kVoice ? kVoice : kTextWithVoice;
}

void KNMiniPublisherView::inputTypeChange() {
    int type = kTextWithVoice;
    if (currentInputType_ == kTextWithVoice) {
        type = kVoice;
        content_ = growingTextView_->text();
        setCurrentInputType(kVoice);
        growingTextView_->setText("");
        if (growingTextView_->isFirstResponder()) {
            growingTextView_->resignFirstResponder();
        } else if (isMiniPublishShow_) {
            pullViewDown();
        } else {
            const gfx::Rect f = frame();
            moveFrame(gfx::Rect(f.x(), collapsedY(), f.width(), f.height()));
            voiceLift_ = oldY_ - collapsedY();
        }
    } else {
        setCurrentInputType(kTextWithVoice);
        growingTextView_->setText(content_);
        followText();
        growingTextView_->becomeFirstResponder();
    }
    if (const auto delegate = delegate_.lock()) {
        delegate->miniPublishInputTypeChanged(type);
    }
}

// --- Voice

void KNMiniPublisherView::resetRecordTitle() {
    recordButton_->setTitle(std::string(kRecordTitle), ui::ControlStateNormal);
}

void KNMiniPublisherView::enableRowButtons(bool enable) {
    inputButton_->setEnabled(enable);
    sendButton_->setEnabled(enable);
}

void KNMiniPublisherView::recordButtonTouchDown() {
    recordButton_->setEnabled(false);
    recordButton_->setTitle(std::string(kReleaseTitle), ui::ControlStateNormal);
    if (const auto delegate = delegate_.lock()) {
        delegate->miniPublishBeginRecord();
    }
    enableRowButtons(false);
    if (!recordManager_) {
        recordManager_ =
            KSChatRecordManager::initWithDelegate(std::static_pointer_cast<KNMiniPublisherView>(shared_from_this()));
    }
    // The previous recording is still being finished: the buttons wait for its view to go.
    if (recordManager_->isRecordDelay()) {
        return;
    }
    recordButton_->setHighlighted(true);
    recordManager_->startRecordWithAudioType(2);
    KNActionLogManager::getInstance()->addAnActionWithHtf("10920");
}

void KNMiniPublisherView::recordButtonTouchDragExit() {
    if (recordManager_) {
        recordManager_->readyToCancelRecord();
    }
}

void KNMiniPublisherView::recordButtonTouchDragEnter() {
    if (recordManager_) {
        recordManager_->restoreFromReadyCancel();
    }
}

void KNMiniPublisherView::recordButtonTouchUpInside() {
    resetRecordTitle();
    recordButton_->setEnabled(false);
    if (recordManager_) {
        recordManager_->endRecordAnimationAction();
    }
}

void KNMiniPublisherView::recordButtonTouchUpOutSide() {
    resetRecordTitle();
    if (recordManager_) {
        recordManager_->cancelRecord();
    }
}

void KNMiniPublisherView::recordButtonTouchCancel() {
    resetRecordTitle();
    if (recordManager_) {
        recordManager_->endRecordAnimationAction();
    }
}

void KNMiniPublisherView::recordVoiceViewDidDismiss() {
    recordButton_->setEnabled(true);
    recordButton_->setHighlighted(false);
    enableRowButtons(true);
    if (const auto delegate = delegate_.lock()) {
        delegate->miniPublishEndRecord();
    }
}

std::optional<double> KNMiniPublisherView::recordVoiceViewBottomEdge() {
    return superview() ? std::optional<double>(convertRectTo(bounds(), nullptr).y()) : std::nullopt;
}

void KNMiniPublisherView::recordManagerCancelRecord(KSChatRecordManager&) {
    KNActionLogManager::getInstance()->addAnActionWithHtf("10919");
}

void KNMiniPublisherView::recordManagerCompleteRecord(KSChatRecordManager& manager, bool success) {
    if (!success) {
        return;
    }
    if (manager.localUrl()) {
        query_.set("voice_url", base::Value(*manager.localUrl()));
    }
    sendComment(true);
}

bool KNMiniPublisherView::addVoice(KCPublishPost& post, base::Dictionary& params, base::Dictionary& info) {
    const std::string key = textOf(query_.find("voice_url"));
    if (key.empty()) {
        return false;
    }
    const auto path = KVFileDataCache::sharedInstance()->cachePathForKey(key, KCVoiceFileStore::kCommentVoices);
    const auto voice = base::AtomicFile::read(path);
    if (!voice || voice->empty()) {
        return false;
    }
    const auto seconds = static_cast<int64_t>(AudioManager::getEstimateDuration(path.string()));
    // A reply by rid names the person replied to; other replies and comments say only what they are.
    std::string content(kVoiceContent);
    if (query_.contains("rid") && query_.contains("user_name")) {
        content = "回复" + textOf(query_.find("user_name")) + ": " + content;
    }
    params.set("voice_length", base::Value(std::to_string(seconds)));
    params.set("voice_rate", base::Value(kVoiceRate));
    params.set("misc", base::Value(KNActionLogManager::getInstance()->getMiscWithHtf(std::nullopt, true, seconds)));
    params.set("content", base::Value(content));
    info.set("content", base::Value(content));
    info.set("voice_url", base::Value(key));
    info.set("voice_id", base::Value(int64_t{0}));
    info.set("voice_length", base::Value(seconds));
    info.set("voice_rate", base::Value(kVoiceRate));
    info.set("voice_size", base::Value(int64_t{0}));
    info.set("voice_count", base::Value(int64_t{0}));
    post.setVoiceFileKey(key);
    post.publishPostWith(nullptr, *voice, params, method_);
    return true;
}

void KNMiniPublisherView::setCurrentInputType(int type) {
    if (type == kVoice && currentInputType_ != kNotChosen) {
        saveCommentDraft();
    }
    const bool text = type != kVoice;
    inputButton_->setHidden(type == kTextOnly);
    recordButton_->setHidden(type != kVoice);
    const std::string prefix = isBlackStyle_ ? "bl_" : "";
    const std::string image = prefix + (type == kVoice ? "minipub_keyboard_bg" : "minipub_audio_bg");
    auto skin = KCResManager::getInstance();
    inputButton_->setImage(skin->imageForKey(image), ui::ControlStateNormal);
    inputButton_->setImage(skin->imageForKey(image + "_hl"), ui::ControlStateHighlighted);
    recordButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey(prefix + "minipub_record_bg"),
                                      ui::ControlStateNormal);
    recordButton_->setBackgroundImage(
        UIImageKNAdditions::middleStretchableImageWithKey(prefix + "minipub_record_bg_hl"),
        ui::ControlStateHighlighted);
    recordButton_->setTitleColor(isBlackStyle_ ? gfx::Color::whiteColor() : gfx::Color::darkGrayColor(),
                                 ui::ControlStateNormal);
    resetRecordTitle();
    growingTextView_->setHidden(!text);
    gTextViewBackgroundView_->setHidden(!text);
    bottomBar_->setExpressionButtonEnable(text);
    bottomBar_->setAtButtonEnable(text);
    sendButton_->setHidden(false);
    setSendButtonMode(kSendMode);
    currentInputType_ = type;
    overAllSubviews();
    if (type == kTextWithVoice || type == kVoice) {
        base::UserDefaults::standardUserDefaults().setInteger(type, kLastInputTypeKey);
    }
}

void KNMiniPublisherView::setSendButtonMode(int mode) {
    sendButton_->setTag(mode);
    sendButton_->setTitle(mode == kSendMode ? std::string("发送")
                                            : (commentNum_ > 99 ? std::string("99+") : std::to_string(commentNum_)),
                          ui::ControlStateNormal);
}

// --- Target

void KNMiniPublisherView::setCommentType(int type) {
    commentType_ = type;
    bottomBar_->enableCheckButton(false);
    const CommentTypeInfo* info = commentTypeInfo(type);
    method_ = info ? std::string(info->addMethod) : std::string();
    const bool whisperType = type == 0 || type == 1 || type == 2 || type == 8 || type == 11 || type == 13;
    const bool noWhisper = NSDictionaryKNAdditions::intForKey(base::Value(query_), "no_whisper", 0) == 1;
    bottomBar_->setCheckBoxViewEnable(whisperType && !noWhisper);
    bottomBar_->enableCheckButton(whisperType && !noWhisper);
    bottomBar_->setNeedsLayout();
}

bool KNMiniPublisherView::checkIsWisper(const base::Dictionary& query, int commentType) {
    return truthy(query.find("whisper")) || commentType == 11 || commentType == 13;
}

base::Dictionary KNMiniPublisherView::draftKey() const {
    return withoutKeys(query_, {"offset_bottom", "offset_top", "hasDraft"});
}

int KNMiniPublisherView::checkSameCacheComment(const base::Dictionary& query) const {
    const base::Value list = KCDataPersistenceAssistant::getCommentList();
    if (!list.isArray()) {
        return -1;
    }
    const base::Dictionary key = itemOf(query);
    for (size_t i = 0; i < list.size(); ++i) {
        const base::Value& entry = list[i];
        if (entry.isDictionary() && itemOf(withoutKeys(entry.asDictionary(), {"ktextinfo"})) == key) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void KNMiniPublisherView::resetQuery(const base::Dictionary& query) {
    base::Dictionary loaded = withoutKeys(query, {"offset_bottom", "offset_top"});
    // Every target gets a fresh tool bar from its host.
    buildCommentToolBar(base::Value());
    bottomBar_->resetAllState();
    std::string text;
    bool hasDraft = false;
    if (const int index = checkSameCacheComment(loaded); index >= 0) {
        const base::Value& draft = KCDataPersistenceAssistant::getCommentList()[static_cast<size_t>(index)];
        const base::Value& info = draft.find("ktextinfo");
        text = std::string(info.find("text").asString().value_or(""));
        bottomBar_->setCheckState(truthy(info.find("visible")));
        setCommentNum(static_cast<int32_t>(info.find("commentnum").asInt64().value_or(0)));
        hasDraft = true;
    }
    content_ = text;
    growingTextView_->setText(text);
    cursorPosition_ = lengthOf(text);
    query_ = query;
    (void)hasDraft;

    replyHead_.reset();
    if (replyKey(query_) && query_.contains("user_name")) {
        replyHead_ = "回复" + textOf(query_.find("user_name")) + ": ";
    }
    if (replyKey(query_)) {
        showReplyTip(replyHead_.value_or(""));
    }
    bottomBar_->setCanAtFriend(true);
    bottomBar_->setUid(std::nullopt);
    const std::string shareId = textOf(query_.find("shareId"));
    if (shareId.empty()) {
        checkAtFriendPrivacy();
    }
    bottomBar_->setCanAtFriend(NSDictionaryKNAdditions::intForKey(base::Value(query_), "type", 0) != 1);

    const bool hideWhisper = truthy(query_.find("isPage")) || !offersWhisper(commentType_) ||
                             NSDictionaryKNAdditions::intForKey(base::Value(query_), "no_whisper", 0) == 1;
    if (hideWhisper) {
        bottomBar_->setCheckBoxViewEnable(false);
        bottomBar_->enableCheckButton(false);
    } else {
        bottomBar_->setCheckBoxViewEnable(true);
        bottomBar_->layoutIfNeeded();
        if (truthy(query_.find("whisper"))) {
            // A comment on a whisper must be one too.
            bottomBar_->enableCheckButton(true);
            bottomBar_->setCheckState(true);
            bottomBar_->enableCheckButton(false);
        } else {
            bottomBar_->enableCheckButton(true);
        }
    }
    bottomBar_->setNeedsLayout();
    followText();
    updateLengthCounter();
    setCurrentInputType(checkInputType(commentType_, query_));
    updateCommentCount();
    // The item's like strip, from the like state the host gave, liked on behalf of the item's owner.
    if (const base::Value& like = query_.find("like"); like.isDictionary() && !textOf(like.find("gid")).empty()) {
        base::Value likeDic = like;
        const CommentTypeInfo* info = commentTypeInfo(commentType_);
        likeDic.set("owner_id", base::Value(info && !info->likeOwnerKey.empty()
                                                ? textOf(query_.find(info->likeOwnerKey))
                                                : std::string()));
        buildCommentToolBar(likeDic);
    }
}

void KNMiniPublisherView::checkAtFriendPrivacy() {
    if (query_.contains("privacy_level")) {
        resetBottomBarSatusWithPrivacyLevel(query_.find("privacy_level").asInt64().value_or(-1));
        return;
    }
    const CommentTypeInfo* info = commentTypeInfo(commentType_);
    if (!info || info->privacyMethod.empty()) {
        return;
    }
    atFriendPrivacyRequest_->cancelRequest();
    base::Dictionary params{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())}};
    for (const auto& [param, key] : info->privacyKeys) {
        if (query_.contains(key)) {
            params.set(std::string(param), query_.find(key));
        }
    }
    std::weak_ptr<KNMiniPublisherView> weak = std::static_pointer_cast<KNMiniPublisherView>(shared_from_this());
    atFriendPrivacyRequest_->setAutoShowError(false);
    atFriendPrivacyRequest_->setOnCompletion([weak](const base::Value& reply) {
        const auto bar = weak.lock();
        if (bar && reply.contains("privacy_level")) {
            bar->resetBottomBarSatusWithPrivacyLevel(reply.find("privacy_level").asInt64().value_or(-1));
        }
    });
    atFriendPrivacyRequest_->setOnError([](const KCError&) {});
    atFriendPrivacyRequest_->sendQuery(params, info->privacyMethod);
}

void KNMiniPublisherView::resetBottomBarSatusWithPrivacyLevel(int64_t level) {
    switch (level) {
    case 0:
        bottomBar_->setCanAtFriend(true);
        bottomBar_->setUid(std::nullopt);
        break;
    case 1: {
        std::optional<int64_t> owner;
        for (std::string_view key : {"uid", "owner_id", "user_id"}) {
            if (query_.contains(key)) {
                owner = NSDictionaryKNAdditions::longLongForKey(base::Value(query_), key, 0);
            }
        }
        bottomBar_->setUid(owner);
        bottomBar_->setCanAtFriend(true);
        break;
    }
    case 2:
        bottomBar_->setCanAtFriend(false);
        break;
    default:
        break;
    }
}

void KNMiniPublisherView::updateCommentCount() {
    if (!showCommentCount_) {
        return;
    }
    if (query_.contains("comment_count")) {
        setCommentNum(NSDictionaryKNAdditions::intForKey(base::Value(query_), "comment_count", 0));
        return;
    }
    const CommentTypeInfo* info = commentTypeInfo(commentType_);
    if (!info || info->countMethod.empty()) {
        return;
    }
    base::Dictionary params{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())}};
    if (query_.contains("password")) {
        params.set("password", query_.find("password"));
    }
    for (const auto& [param, key] : info->countKeys) {
        if (query_.contains(key)) {
            params.set(std::string(param), query_.find(key));
        }
    }
    commentCountRequest_->cancelRequest();
    std::weak_ptr<KNMiniPublisherView> weak = std::static_pointer_cast<KNMiniPublisherView>(shared_from_this());
    commentCountRequest_->setAutoShowError(false);
    commentCountRequest_->setOnCompletion([weak](const base::Value& reply) {
        const auto bar = weak.lock();
        if (!bar) {
            return;
        }
        if (reply.contains("count")) {
            bar->setCommentNum(static_cast<int32_t>(NSDictionaryKNAdditions::intForKey(reply, "count", 0)));
        }
        if (const auto delegate = bar->delegate_.lock()) {
            delegate->updateCommentCountCompletion(*bar);
        }
    });
    commentCountRequest_->setOnError(
        [](const KCError& error) { base::log(base::LogLevel::Info, "获取评论数失败: " + error.titleForError()); });
    commentCountRequest_->sendQuery(params, info->countMethod);
}

void KNMiniPublisherView::setCommentNum(int32_t count) {
    commentNum_ = count;
    if (sendButton_->tag() == kCountMode) {
        setSendButtonMode(kCountMode);
    }
    if (commentToolBar_) {
        commentToolBar_->setCommentCount(static_cast<uint32_t>(std::max(count, 0)));
    }
}

void KNMiniPublisherView::addCommentCount() {
    const auto parent = parentControl_.lock();
    std::shared_ptr<ui::ImageView> bubble;
    if (const auto image = KCResManager::getInstance()->imageForKey("publish_add_comment_pop");
        image && parent && parent->isViewLoaded()) {
        const gfx::Size screen = gfx::Screen::size();
        bubble = ui::ImageView::create(image);
        // Its tail at the screen's bottom right, over the bar's count.
        bubble->setFrame({screen.width - image->size().width, screen.height - 20 - image->size().height,
                          image->size().width, image->size().height});
        bubble->setAlpha(0);
        parent->view()->addSubview(bubble);
        ui::View::animate(kAddCommentFade, [&] { bubble->setAlpha(1); });
    }
    std::weak_ptr<KNMiniPublisherView> weak = std::static_pointer_cast<KNMiniPublisherView>(shared_from_this());
    base::mainQueue().after(kAddCommentSeconds, base::bindWeak(weak, [bubble](KNMiniPublisherView& bar) {
                                if (bubble) {
                                    ui::View::animate(
                                        kAddCommentFade, [&] { bubble->setAlpha(0); },
                                        [bubble](bool) { bubble->removeFromSuperview(); });
                                }
                                bar.setCommentNum(bar.commentNum_ + 1);
                            }));
}

// --- Drafts

void KNMiniPublisherView::saveCommentDraft() {
    deleteCommentDraft();
    std::string text = currentInputType_ == kVoice ? content_ : growingTextView_->text();
    if (text.empty()) {
        return;
    }
    const size_t room = static_cast<size_t>(kMaxDraftLength - (replyHead_ ? lengthOf(*replyHead_) : 0));
    text = base::text::prefixUtf16(text, room);
    base::Dictionary entry = draftKey();
    entry.set("ktextinfo", base::Value(base::Dictionary{{"text", base::Value(text)},
                                                        {"visible", base::Value(bottomBar_->getCheckState())},
                                                        {"commentnum", base::Value(int64_t{commentNum_})}}));
    KCDataPersistenceAssistant::addOneComment(base::Value(std::move(entry)));
}

void KNMiniPublisherView::deleteCommentDraft() {
    const int index = checkSameCacheComment(draftKey());
    if (index < 0) {
        return;
    }
    base::Value list = KCDataPersistenceAssistant::getCommentList();
    list.mutableArray().erase(list.mutableArray().begin() + index);
    KCDataPersistenceAssistant::saveCommentList(list);
}

// --- Text

int32_t KNMiniPublisherView::contentLength() const {
    return lengthOf(growingTextView_->text()) + (replyHead_ ? lengthOf(*replyHead_) : 0);
}

std::string KNMiniPublisherView::contentNeedSend() const {
    const std::string trimmed = base::text::trim(growingTextView_->text());
    return replyHead_ && !replyHead_->empty() ? *replyHead_ + trimmed : trimmed;
}

void KNMiniPublisherView::followText() {
    placeHolderLabel_->setHidden(!growingTextView_->text().empty());
    // Each line past the first adds a line's height to the one-line field.
    const double line = growingTextView_->font().lineHeight();
    const double textHeight = growingTextView_->sizeThatFits({growingTextView_->bounds().width(), 0}).height -
                              ui::TextView::kTextInsets.top - ui::TextView::kTextInsets.bottom;
    const int lines = std::clamp(static_cast<int>(std::lround(textHeight / line)), 1, kMaxFieldLines);
    const double wanted = kFieldHeight + (lines - 1) * line;
    if (wanted != growingTextView_->frame().height()) {
        growingTextViewWillChangeHeight(wanted);
    }
}

void KNMiniPublisherView::growingTextViewWillChangeHeight(double height) {
    const double d = growingTextView_->frame().height() - height;
    gfx::Rect bar = frame();
    bar.size.height -= d;
    // The bar grows upward while it shows.
    if (superview() && bar.y() < superview()->bounds().height()) {
        bar.origin.y += d;
    }
    oldY_ += d;
    if (growingTextView_->contentInset() != gfx::EdgeInsets{} || overCountDigitNum_ != 0) {
        if (contentLength() < kMaxLength) {
            growingTextView_->setContentInset(gfx::EdgeInsets{});
            overCountDigitNum_ = 0;
        }
    }
    if (commentToolBar_ && needShowToolBar_ && !commentToolBar_->isHidden()) {
        // Only the tool bar shows of a collapsed bar, or nothing while it is fully hidden.
        const double shown = bar.height() - kPanelHeight - kBottomBarHeight;
        bar.origin.y = fullHideState_ ? hostBottom() : hostBottom() - std::min(shown, kRowHeight);
    }
    gfx::Rect field = growingTextView_->frame();
    growingTextView_->setFrame(gfx::Rect(field.x(), field.y(), field.width(), height));
    gfx::Rect placeholder = placeHolderLabel_->frame();
    placeHolderLabel_->setFrame(gfx::Rect(placeholder.x(), placeholder.y(), placeholder.width(), kFieldHeight));
    moveFrame(bar);
    setNeedsLayout();
}

bool KNMiniPublisherView::textViewShouldBeginEditing(ui::TextView&) {
    sendButton_->setEnabled(!base::text::trim(growingTextView_->text()).empty());
    return true;
}

void KNMiniPublisherView::textViewDidChange(ui::TextView& textView) {
    cursorPosition_ = static_cast<int32_t>(textView.selectedRange().location);
    updateSendButtonEnabled();
    followText();
    updateLengthCounter();
}

void KNMiniPublisherView::updateSendButtonEnabled() {
    if (sendButton_->tag() == kCountMode) {
        return;
    }
    if (!growingTextView_->text().empty()) {
        sendButton_->setEnabled(!isSendState_ || !base::text::trim(growingTextView_->text()).empty());
    } else if (isSendState_) {
        sendButton_->setEnabled(false);
    }
}

void KNMiniPublisherView::setGrowingText(const std::string& text) {
    if (!growingTextView_->text().empty()) {
        return;
    }
    growingTextView_->setText(text + " ");
    textViewDidChange(*growingTextView_);
}

void KNMiniPublisherView::inputGrowingText(const std::string& text) {
    growingTextView_->setText(growingTextView_->text() + text);
    textViewDidChange(*growingTextView_);
}

void KNMiniPublisherView::updateLengthCounter() {
    const int32_t length = contentLength();
    const gfx::Rect field = growingTextView_->bounds();
    if (length <= kMaxLength - 10) {
        limitWordsLabel_->setHidden(true);
        return;
    }
    if (length <= kMaxLength) {
        limitWordsLabel_->setText(std::to_string(kMaxLength - length));
        limitWordsLabel_->setFrame(gfx::Rect(field.width() - 25, field.height() - 25, 40, 15));
        limitWordsLabel_->setHidden(false);
        return;
    }
    const int32_t over = length - kMaxLength;
    const int digits = static_cast<int>(std::to_string(over).size());
    const double e = digits >= 2 ? 5.0 * digits - 5 : 0;
    if (digits != overCountDigitNum_) {
        // Room on the right for the counter, so that the text does not run under it.
        growingTextView_->setContentInset(
            gfx::EdgeInsets{0, 5, 0, overCountDigitNum_ == 1 ? 2.5 * e + 26 : 2.5 * e + 10});
        overCountDigitNum_ = digits;
    }
    limitWordsLabel_->setText("-" + std::to_string(over));
    limitWordsLabel_->setFrame(gfx::Rect(field.width() - 25 - e, field.height() - 25, e + 40, 15));
    limitWordsLabel_->setHidden(false);
}

void KNMiniPublisherView::createReplyTipView() {
    if (replyTipBottomView_) {
        return;
    }
    const double w = gfx::Screen::size().width;
    auto skin = KCResManager::getInstance();
    replyTipBottomView_ = ui::ImageView::create(gfx::Rect(0, 0, w, kReplyTipHeight));
    replyTipBottomView_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("minipub_reply_bg"));
    replyTipBottomView_->setUserInteractionEnabled(true);
    replyTipLabel_ = ui::Label::create(gfx::Rect(5, 0, w, kReplyTipHeight));
    replyTipLabel_->setBackgroundColor(gfx::Color::clearColor());
    replyTipLabel_->setTextColor(gfx::Color::whiteColor());
    replyTipLabel_->setFont(gfx::Font::systemFont(12));
    replyTipBottomView_->addSubview(replyTipLabel_);
    replyCancelButton_ = ui::Button::create();
    const auto cancel = skin->imageForKey("minipub_reply_cancel_bg");
    replyCancelButton_->setImage(cancel, ui::ControlStateNormal);
    const gfx::Size size = cancel ? cancel->size() : gfx::Size(33, 33);
    replyCancelButton_->setFrame(
        gfx::Rect(w - size.width, (kReplyTipHeight - size.height) / 2, size.width, size.height));
    std::weak_ptr<KNMiniPublisherView> weak = std::static_pointer_cast<KNMiniPublisherView>(shared_from_this());
    replyCancelButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(weak, [](KNMiniPublisherView& bar, ui::Control&) { bar.replyCancelButtonAction(); }));
    replyTipBottomView_->addSubview(replyCancelButton_);
}

void KNMiniPublisherView::showReplyTip(const std::string& text) {
    createReplyTipView();
    replyTipLabel_->setText(text);
    if (!hasReplyTipView_) {
        const gfx::Rect f = frame();
        moveFrame(gfx::Rect(f.x(), f.y() - kReplyTipHeight, f.width(), f.height() + kReplyTipHeight));
        oldY_ -= kReplyTipHeight;
        addSubview(replyTipBottomView_);
        hasReplyTipView_ = true;
    }
    replyTipBottomView_->setFrame(gfx::Rect(0, 0, frame().width(), kReplyTipHeight));
}

void KNMiniPublisherView::replyCancelButtonAction() {
    if (hasReplyTipView_) {
        const gfx::Rect f = frame();
        moveFrame(gfx::Rect(f.x(), f.y() + kReplyTipHeight, f.width(), f.height() - kReplyTipHeight));
        oldY_ += kReplyTipHeight;
        replyTipBottomView_->removeFromSuperview();
        hasReplyTipView_ = false;
    }
    replyHead_.reset();
    if (const auto key = replyKey(query_)) {
        query_.erase(*key);
    }
    // A reply to a whisper locked the box checked; without the reply the member may choose again.
    if (bottomBar_->checkBoxViewEnable()) {
        bottomBar_->enableCheckButton(true);
    }
    updateLengthCounter();
}

void KNMiniPublisherView::textViewDidChangeSelection(ui::TextView& textView) {
    if (textView.selectedRange().length == 0) {
        cursorPosition_ = static_cast<int32_t>(textView.selectedRange().location);
    }
}

void KNMiniPublisherView::onUpdateText(const std::string& text, int kind) {
    const std::string& current = growingTextView_->text();
    const auto at = static_cast<size_t>(std::min(cursorPosition_, lengthOf(current)));
    growingTextView_->setText(base::text::substringUtf16(current, 0, at) + text +
                              base::text::substringUtf16(current, at));
    cursorPosition_ = static_cast<int32_t>(at) + lengthOf(text);
    growingTextView_->setSelectedRange({static_cast<size_t>(cursorPosition_), 0});
    followText();
    updateLengthCounter();
    // Mentions come back from the picker: the member writes on.
    if (kind == 1) {
        growingTextView_->becomeFirstResponder();
    }
}

bool KNMiniPublisherView::atFriendFinished(const base::Value* list, bool dismissed) {
    if (dismissed) {
        atFriendsInfo_ = list ? list->asArray().toArray() : base::Array();
        if (!list) {
            growingTextView_->becomeFirstResponder();
        }
    } else {
        growingTextView_->resignFirstResponder();
    }
    // Nothing of the bar answers while the picker is open.
    growingTextView_->setUserInteractionEnabled(dismissed);
    inputButton_->setEnabled(dismissed);
    if (const auto delegate = delegate_.lock()) {
        delegate->atFriendFinished(atFriendsInfo_, dismissed);
    }
    return false;
}

void KNMiniPublisherView::publisherBottomButtonClick(ui::Button&, int code) {
    if (code == KNPublisherBottomBar::kEmoticon && bottomBar_->expressionButtonFocus()) {
        growingTextView_->resignFirstResponder();
    } else {
        growingTextView_->becomeFirstResponder();
    }
}

void KNMiniPublisherView::checkBoxClick(bool checked) {
    bottomBar_->setIsWhisper(checked);
}

// --- Sending

void KNMiniPublisherView::sendButtonAction() {
    if (sendButton_->tag() == kCountMode) {
        if (const auto delegate = delegate_.lock()) {
            delegate->onClickCommentCountButton();
        }
        return;
    }
    if (growingTextView_->text().empty()) {
        return;
    }
    if (contentLength() > kMaxLength) {
        if (alertView_) {
            alertView_->setDelegate({});
        }
        alertView_ = KVAlertView::alertViewWith(
            std::string(kTooLongText), std::nullopt,
            std::weak_ptr<KVAlertViewDelegate>(std::static_pointer_cast<KNMiniPublisherView>(shared_from_this())),
            false);
        alertView_->show();
        return;
    }
    if (query_.contains("identifier")) {
        const base::Value q(query_);
        base::Array extras;
        for (const char* key : {"extra1", "extra2", "extra3", "extra4", "extra5"}) {
            extras.push_back(base::Value(query_.contains(key) ? textOf(query_.find(key)) : std::string("0")));
        }
        const std::string expand = textOf(query_.find("expand"));
        KNStatistician::sharedStatistican()->addRecordWithIdentifier(
            textOf(query_.find("identifier")), extras,
            query_.contains("expand") ? std::optional<std::string_view>(expand) : std::nullopt, false);
        atFriendsInfo_.clear();
        for (const char* key : {"identifier", "extra1", "extra2", "extra3", "extra4", "extra5", "expand"}) {
            query_.erase(key);
        }
    }
    sendComment(false);
}

void KNMiniPublisherView::sendComment(bool voice) {
    base::Dictionary params;
    base::Dictionary info;
    const int64_t whisper = bottomBar_->getCheckState() ? 1 : 0;
    const std::string text = contentNeedSend();
    if (!query_.empty() && !method_.empty()) {
        publishPost_ = std::make_shared<KCPublishPost>();
        if (!query_.contains("session_key")) {
            params.set("session_key", base::Value(KCMainUser::getInstance()->sessionKey()));
        }
        params.set("content", base::Value(text));
        info.set("content", base::Value(text));
        if (const auto key = replyKey(query_)) {
            params.set(std::string(*key), query_.find(*key));
        }
        publishPost_->postState()->setItemType(1);
        publishPost_->postState()->setTitle((voice ? "语音评论 " : "评论 ") + text);
        const CommentTypeInfo* typeInfo = commentTypeInfo(commentType_);
        for (std::string_view key : typeInfo->sendKeys) {
            if (query_.contains(key)) {
                params.set(std::string(key), query_.find(key));
            }
        }
        if (!typeInfo->whisperKey.empty()) {
            params.set(std::string(typeInfo->whisperKey), base::Value(whisper));
        }
        if (!voice) {
            publishPost_->publishPostWith(nullptr, params, method_);
        } else {
            // The typed text stays a draft beside the recording.
            saveCommentDraft();
            if (!addVoice(*publishPost_, params, info)) {
                publishPost_.reset();
            }
        }
    }
    const auto delegate = delegate_.lock();
    if (delegate) {
        delegate->sendDataFinished();
    }
    if (!voice) {
        deleteCommentDraft();
        growingTextView_->setText("");
        content_.clear();
        cursorPosition_ = 0;
        followText();
    }
    // The reply ends with the send.
    replyCancelButtonAction();
    userInfo_.set("whisper", base::Value(whisper));
    if (delegate) {
        delegate->onClickMiniPublisherSendButton(info, userInfo_);
    }
    sendPullDown();
    if (publishPost_ && showCommentCount_) {
        addCommentCount();
    }
    if (delegate) {
        base::Dictionary data{{"content", base::Value(info.contains("content") ? info.find("content") : text)},
                              {"publisher_type", base::Value("0")},
                              {"is_whisper", base::Value(whisper)}};
        if (publishPost_ && publishPost_->pair().contains("call_id")) {
            data.set("call_id", publishPost_->pair().find("call_id"));
        }
        delegate->publishRequestData(data);
    }
    overAllSubviews();
}

// --- Keyboard

namespace {

constexpr std::string_view kMiniPublisherPhotoViewer = "KNPhotoViewController";

// The screens whose bar stays where it is when the member leaves it without having written.
constexpr std::string_view kMiniPublisherBottomStateScreens[] = {
    kMiniPublisherPhotoViewer, "KNAlbumWaterViewController", "KNNBlogViewController", "KNNCommentListController"};

} // namespace

double KNMiniPublisherView::visibleHeight() const {
    if (needShowToolBar_ && commentToolBar_) {
        return hostIsPhotoViewer() ? kBlackRowHeight : kRowHeight;
    }
    return (isBlackStyle_ ? kBlackRowHeight : kRowHeight) + (isMiniPublishShow_ ? kBottomBarHeight : 0);
}

bool KNMiniPublisherView::supportBottomState() const {
    std::shared_ptr<ui::ViewController> screen = UIViewKNNavigation::viewController(*this);
    if (!screen) {
        screen = parentControl_.lock();
    }
    return std::any_of(std::begin(kMiniPublisherBottomStateScreens), std::end(kMiniPublisherBottomStateScreens),
                       [&](std::string_view name) { return KNControllerFactory::isKindOfClass(screen.get(), name); });
}

bool KNMiniPublisherView::hostIsPhotoViewer() const {
    std::shared_ptr<ui::ViewController> screen = UIViewKNNavigation::viewController(*this);
    if (!screen) {
        screen = parentControl_.lock();
    }
    return KNControllerFactory::isKindOfClass(screen.get(), kMiniPublisherPhotoViewer);
}

double KNMiniPublisherView::hostBottom() const {
    const auto parent = superview();
    return parent && parent->bounds().height() > 0 ? parent->bounds().height() : gfx::Screen::size().height - 20;
}

double KNMiniPublisherView::showVisibleHeight(bool toolBarVisible) const {
    const bool toolBarInUse = commentToolBar_ && needShowToolBar_ && toolBarVisible;
    const bool bottomBarShown = currentInputType_ == kVoice ? bottomBarShownByDefault() : isMiniPublishShow_;
    return frame().height() - kPanelHeight - (bottomBarShown && !toolBarInUse ? 0 : kBottomBarHeight);
}

double KNMiniPublisherView::collapsedTop(bool toolBarShown) const {
    const bool toolBarInUse = commentToolBar_ && needShowToolBar_;
    if (fullHideState_) {
        // Voice input over a hidden tool bar keeps its row in sight.
        if (toolBarInUse && !toolBarShown && currentInputType_ == kVoice) {
            return hostBottom() - showVisibleHeight(false);
        }
        return hostBottom();
    }
    if (toolBarInUse) {
        return hostBottom() - std::min(showVisibleHeight(toolBarShown), kRowHeight);
    }
    return collapsedY();
}

void KNMiniPublisherView::keyboardShow(const base::Notification& notice) {
    isKeyboardShow_ = true;
    isSendState_ = true;
    // Another field of the host may have taken the keyboard: the bar stays where it is.
    if (!growingTextView_->isFirstResponder() || !superview()) {
        return;
    }
    if (!isMiniPublishShow_) {
        oldY_ = frame().y() + voiceLift_;
        voiceLift_ = 0;
    }
    keyboardRect_ = ui::Keyboard::rectForKey(notice.userInfo(), ui::kKeyboardFrameEndUserInfoKey);
    const gfx::Rect keyboard = superview()->convertRectFrom(keyboardRect_, nullptr);
    isMiniPublishShow_ = true;
    // All but the panel's room stands on the keyboard: a reply tip and a grown field included.
    gfx::Rect f = frame();
    const double duration =
        notice.userInfo()[std::string(ui::kKeyboardAnimationDurationUserInfoKey)].asDouble().value_or(
            ui::Keyboard::kAnimationDuration);
    moveFrame(gfx::Rect(f.x(), keyboard.y() - (f.height() - kPanelHeight), f.width(), f.height()), duration,
              [delegate = delegate_](bool) {
                  if (const auto other = delegate.lock()) {
                      other->pullUpFinished();
                  }
              });
}

// --- Comment tool bar

void KNMiniPublisherView::buildCommentToolBar(const base::Value& likeDic) {
    const std::string gid(likeDic.find("gid").asString().value_or(""));
    if (gid.empty() || commentToolBar_) {
        if (commentToolBar_) {
            commentToolBar_->removeFromSuperview();
        }
        commentToolBar_.reset();
        if (gid.empty()) {
            return;
        }
    }
    std::weak_ptr<KNMiniPublisherView> weak = std::static_pointer_cast<KNMiniPublisherView>(shared_from_this());
    commentToolBar_ = KNMiniPublisherToolBar::make(
        gfx::Rect(0, 0, bounds().width(), kRowHeight), likeDic,
        base::bindWeak(weak, [](KNMiniPublisherView& self, int type) { self.rncommentToolBar(type); }));
    if (!commentToolBar_) {
        return;
    }
    commentToolBar_->setIsBlackStyle(isBlackStyle_);
    // The input row lies under the strip: it must not show through the strip's translucent ground.
    commentToolBar_->setBackgroundColor(backgroundColor());
    commentToolBar_->setShowCommentAndLikeCount(showCommentCount_);
    commentToolBar_->setCommentCount(static_cast<uint32_t>(std::max(commentNum_, 0)));
    commentToolBar_->setHidden(!needShowToolBar_ || isMiniPublishShow_);
    addSubview(commentToolBar_);
}

void KNMiniPublisherView::setNeedShowToolBar(bool show) {
    needShowToolBar_ = show;
    if (commentToolBar_) {
        commentToolBar_->setHidden(!show || isMiniPublishShow_);
    }
}

void KNMiniPublisherView::rncommentToolBar(int buttonType) {
    const auto delegate = delegate_.lock();
    std::string_view identifier;
    switch (buttonType) {
    case KNMiniPublisherToolBar::kLike:
        if (delegate && commentToolBar_) {
            delegate->onClickLikeButton(commentToolBar_->isLike());
        }
        break;
    case KNMiniPublisherToolBar::kComment:
        identifier = "reply";
        if (currentInputType_ == kVoice) {
            pullViewDownShowCommentToolBar(false, true);
        } else {
            pullViewUp();
        }
        break;
    case KNMiniPublisherToolBar::kCount:
        if (delegate) {
            delegate->onClickCommentCountButton();
        }
        break;
    case KNMiniPublisherToolBar::kShare:
        identifier = "share";
        if (delegate) {
            delegate->onClickShareButton();
        }
        break;
    case KNMiniPublisherToolBar::kMore:
        identifier = "more";
        if (delegate) {
            delegate->onClickMoreButton();
        }
        break;
    default:
        break;
    }
    if (!identifier.empty()) {
        const int64_t pid = NSDictionaryKNAdditions::longLongForKey(base::Value(query_), "pid", 0);
        KNStatistician::sharedStatistican()->addRecordWithIdentifier(
            identifier, base::Array{base::Value("1"), base::Value(std::to_string(pid))}, std::string_view(), false);
    }
}

void KNMiniPublisherView::likeButtonAction() {
    if (commentToolBar_) {
        commentToolBar_->likeButtonAction();
    }
}

void KNMiniPublisherView::keyboardHidden(const base::Notification&) {
    isKeyboardShow_ = false;
    if (!isMiniPublishShow_ || bottomBar_->expressionButtonFocus()) {
        return;
    }
    if (currentInputType_ == kVoice) {
        // The member switched to voice while typing: the voice row takes the input row's place.
        collapse(false);
        return;
    }
    pullViewDown();
}

void KNMiniPublisherView::pullViewUp() {
    if (!isMiniPublishShow_) {
        oldY_ = frame().y() + voiceLift_;
        voiceLift_ = 0;
    }
    isMiniPublishShow_ = true;
    if (commentToolBar_) {
        commentToolBar_->setHidden(true);
    }
    if (currentInputType_ != kVoice) {
        growingTextView_->becomeFirstResponder();
    }
}

void KNMiniPublisherView::pullViewDown() {
    if (isSendState_ || !supportBottomState()) {
        // Already collapsed: a keyboard of another field of the host does not move the bar.
        if (!isMiniPublishShow_) {
            return;
        }
        if (currentInputType_ != kVoice) {
            saveCommentDraft();
        }
        collapse();
        return;
    }
    // Nothing was written here: the bar stays, only the tool bar comes back.
    isMiniPublishShow_ = false;
    if (needShowToolBar_ && commentToolBar_ && commentToolBar_->isHidden()) {
        pullViewDownShowCommentToolBar(true, false);
    }
}

void KNMiniPublisherView::sendPullDown() {
    if (bottomBar_->getCheckState()) {
        bottomBar_->setCheckBoxViewEnable(true);
        bottomBar_->enableCheckButton(true);
        bottomBar_->setCheckState(false);
    }
    const bool wasShown = isMiniPublishShow_;
    isMiniPublishShow_ = false;
    if (!isSendState_ && supportBottomState()) {
        return;
    }
    if (!wasShown) {
        isSendState_ = false;
        return;
    }
    collapse();
}

void KNMiniPublisherView::collapse(bool showToolBar) {
    isMiniPublishShow_ = false;
    isSendState_ = false;
    const bool toolBarShown = showToolBar && commentToolBar_ && needShowToolBar_;
    if (toolBarShown) {
        commentToolBar_->setHidden(false);
    }
    growingTextView_->resignFirstResponder();
    bottomBar_->resetButtonState();
    gfx::Rect f = frame();
    voiceLift_ = oldY_ - collapsedY();
    moveFrame(gfx::Rect(f.x(), collapsedTop(toolBarShown), f.width(), f.height()), kCollapseDuration,
              [delegate = delegate_](bool) {
                  if (const auto other = delegate.lock()) {
                      other->pullDownFinished();
                  }
              });
}

bool KNMiniPublisherView::bottomBarShownByDefault() const {
    // A voice comment to a whisper target is marked a whisper on the bottom bar: it stays in sight.
    return currentInputType_ == kVoice && checkIsWisper(query_, commentType_);
}

double KNMiniPublisherView::collapsedY() const {
    return oldY_ - (bottomBarShownByDefault() ? kBottomBarHeight : 0);
}

void KNMiniPublisherView::pullViewDownShowCommentToolBar(bool show, bool revert) {
    const auto parent = superview();
    if (!parent) {
        return;
    }
    const double bottom = parent->bounds().height();
    double top = bottom - 44;
    if (!show && bottomBarShownByDefault()) {
        top -= kBottomBarHeight;
    }
    const gfx::Rect f = frame();
    const std::weak_ptr<KNMiniPublisherView> weak = std::static_pointer_cast<KNMiniPublisherView>(shared_from_this());
    moveFrame(gfx::Rect(f.x(), bottom, f.width(), f.height()), kSwapDuration, [weak, show, revert, top](bool finished) {
        const auto self = weak.lock();
        if (!self || !finished) {
            return;
        }
        if (self->commentToolBar_) {
            self->commentToolBar_->setHidden(!show);
        }
        const gfx::Rect now = self->frame();
        if (revert) {
            self->moveFrame(gfx::Rect(now.x(), top, now.width(), now.height()), kSwapDuration);
        } else if (show && self->commentToolBar_ && self->needShowToolBar_) {
            // The tool bar rides on top of the bar: it comes back into sight unless the host hides the bar.
            self->moveFrame(gfx::Rect(now.x(), self->collapsedTop(true), now.width(), now.height()), kSwapDuration);
        }
    });
}
