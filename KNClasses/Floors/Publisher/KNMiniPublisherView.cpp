/*
 * Runs the comment bar: a row with a text field or record button, a send button, a bottom bar of
 * extras and a tip for replies. create builds the views and settles the style, then resetQuery
 * points the bar at a target, loads its draft and asks for its count and privacy. Typing goes
 * through textViewDidChange, which adjusts height, counter and send button. sendComment builds the
 * request from query_ and the type's row, then clears up and tells the delegate. query_, content_,
 * replyHead_ and currentInputType_ are shared by these steps, so the order in which they change
 * matters.
 */
#include "KNClasses/Floors/Publisher/KNMiniPublisherView.h"

#include "KNClasses/Floors/Publisher/KNMiniPublisherTarget.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Text.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/ImageView.h"

#include <algorithm>

KNMiniPublisherView::KNMiniPublisherView(const gfx::Rect& frame, bool isBlackStyle)
    : KNView(frame), isBlackStyle_(isBlackStyle) {}

KNMiniPublisherView::~KNMiniPublisherView() = default;

// The query is stored before build and initOthers because both the whisper box and the first input
// type are chosen from it. The draft, the reply tip and the comment count are not touched here;
// they come with resetQuery.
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
    // The views are built after construction, not in the constructor, because build calls
    // shared_from_this, which works only once a shared_ptr owns the object.
    auto bar = KNView::make<KNMiniPublisherView>(frame, isBlackStyle);
    bar->build();
    bar->initOthers(commentType, showComment);
    return bar;
}

void KNMiniPublisherView::build() {
    const double w = frame().width();
    auto self = std::static_pointer_cast<KNMiniPublisherView>(shared_from_this());
    // The button handlers take the bar weakly. The bar owns the buttons and the buttons own their
    // handlers, so a strong pointer in a handler would form a cycle and keep the bar alive for
    // good.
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
    auto recordButton = ui::Button::create();
    recordButton->setTag(kRecordButtonTag);
    recordButton->titleLabel()->setFont(gfx::Font::systemFont(16));
    recordButton->setHidden(true);
    // These events hold the bar as a plain this, so the voice object must not outlive the bar. The
    // record button's handlers below therefore refer to the voice object weakly instead of sharing
    // its ownership.
    voice_ = std::make_shared<KNMiniPublisherVoice>(
        recordButton, KNMiniPublisherVoice::Events{
                          [this](bool recording) {
                              if (const auto delegate = delegate_.lock()) {
                                  recording ? delegate->miniPublishBeginRecord() : delegate->miniPublishEndRecord();
                              }
                              // While a recording runs, neither the input type can be switched nor
                              // the send button pressed; both come back when it ends.
                              enableRowButtons(!recording);
                          },
                          [this](const std::string& key) {
                              // The key reaches addVoice through query_. itemOf leaves voice_url
                              // out of the comparison, so the target's text draft is still found
                              // after this change.
                              if (!key.empty()) {
                                  query_.set("voice_url", base::Value(key));
                              }
                              sendComment(true);
                          },
                          [this] {
                              // Gives the bar's top edge after conversion, or no value while the
                              // bar has no superview and its position means nothing.
                              return superview() ? std::optional<double>(convertRectTo(bounds(), nullptr).y())
                                                 : std::nullopt;
                          }});
    // One table ties the six touch events to the voice object's methods, so a further event needs
    // just another row.
    const std::pair<uint32_t, void (KNMiniPublisherVoice::*)()> recordEvents[] = {
        {ui::ControlEventTouchDown, &KNMiniPublisherVoice::touchDown},
        {ui::ControlEventTouchDragExit, &KNMiniPublisherVoice::touchDragExit},
        {ui::ControlEventTouchDragEnter, &KNMiniPublisherVoice::touchDragEnter},
        {ui::ControlEventTouchUpInside, &KNMiniPublisherVoice::touchUpInside},
        {ui::ControlEventTouchUpOutside, &KNMiniPublisherVoice::touchUpOutSide},
        {ui::ControlEventTouchCancel, &KNMiniPublisherVoice::touchCancel}};
    // The handler is copied into the lambda by an init capture because the loop variable is a
    // structured binding, which a lambda cannot capture plainly before C++20.
    for (const auto& [event, handler] : recordEvents) {
        recordButton->addTarget(
            this, event,
            base::bindWeak(std::weak_ptr<KNMiniPublisherVoice>(voice_),
                           [handler = handler](KNMiniPublisherVoice& voice, ui::Control&) { (voice.*handler)(); }));
    }
    containerView_->addSubview(recordButton);

    // Added before the text view so that it lies beneath it. The frames given here are starting
    // values; layoutSubviews and overAllSubviews set the final ones.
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
    counts_ = std::make_shared<KNMiniPublisherCounts>(
        [this](std::optional<int32_t> count) {
            // Without a value the shown number stays as it was, but the delegate is told in both
            // cases that the question is over.
            if (count) {
                setCommentNum(*count);
            }
            if (const auto delegate = delegate_.lock()) {
                delegate->updateCommentCountCompletion(*this);
            }
        },
        [this](int64_t level) { resetBottomBarSatusWithPrivacyLevel(level); });
    // The observers hold the bar weakly, as the notification center may outlive it.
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

// The parent is also where addCommentCount puts its bubble; without one the count still rises, but
// no bubble shows.
void KNMiniPublisherView::setParentControl(const std::shared_ptr<ui::ViewController>& parent) {
    parentControl_ = parent;
    bottomBar_->setParentViewController(parent);
}

// The record button and the bottom bar keep their own state; this covers just the field and the
// two row buttons.
void KNMiniPublisherView::setMiniEnable(bool enable) {
    growingTextView_->setUserInteractionEnabled(enable);
    inputButton_->setEnabled(enable);
    sendButton_->setEnabled(enable);
}

// --- Look

void KNMiniPublisherView::checkStyle() {
    // Takes the present position as the base that later height changes, the reply tip and the
    // switch to voice work from.
    oldY_ = frame().y();
    auto skin = KCResManager::sharedInstance();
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
    // Forgetting the type first keeps a change of skin from saving a draft: setCurrentInputType
    // saves one on a switch to voice unless no type has been chosen. The type is then chosen anew,
    // which also loads the button images for the current style.
    currentInputType_ = kNotChosen;
    setCurrentInputType(checkInputType(commentType_, query_));
}

void KNMiniPublisherView::changeSkinAction(KCResManager& manager) {
    KNView::changeSkinAction(manager);
    checkStyle();
}

// The delegate hears of the move before the frame changes, and not at all when the frame stays the
// same. Without a duration the frame is set at once and done gets true before this method returns.
// With one, the change block captures newFrame by reference and so must run before this call
// returns, while done is handed over to run later.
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
    // Positions count from the bottom edge, so extra height appears at the top, where a taller
    // field or the reply tip needs it. With h 320 and a field 40 high, the bottom bar starts at
    // 61, the row spans 17 to 61, the field 17 to 57 and its background 12 to 61. The background
    // thus ends exactly where the bottom bar begins.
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
    // Shares out the row's width by what is visible, so the hidden flags must be set before this
    // runs. On a screen 320 wide with both buttons showing, x is 41 and right is 254, which leaves
    // 212 for the field or the record button. With the input button hidden, x is 4 and the width
    // becomes 249.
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
    if (const auto& recordButton = voice_->button(); !recordButton->isHidden()) {
        recordButton->setFrame(gfx::Rect(x, 4, d, 36));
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
    // Types 10 to 15 can be spoken as well as typed; the rest offer text only.
    if (commentType < 10 || commentType > 15) {
        return kTextOnly;
    }
    // A query flagged with hasDraft opens on text even if the member used voice last, so that the
    // draft is visible.
    if (miniPublisher::truthy(query.find("hasDraft"))) {
        return kTextWithVoice;
    }
    // The last choice carries over from one target to the next. A stored value other than kVoice
    // leads to text with voice.
    const int64_t last = base::UserDefaults::standardUserDefaults().integerForKey(kLastInputTypeKey);
    return last == kVoice ? kVoice : kTextWithVoice;
}

// Switches between typing and speaking. On the way to voice the text moves into content_, and on
// the way back it returns to the field. The delegate hears the new type at the end, after the bar
// has changed.
void KNMiniPublisherView::inputTypeChange() {
    int type = kTextWithVoice;
    if (currentInputType_ == kTextWithVoice) {
        type = kVoice;
        content_ = growingTextView_->text();
        // Must come before the field is emptied: it saves the draft while currentInputType_ still
        // says text, and saveCommentDraft then reads the field itself. Clearing first would delete
        // the draft instead of keeping it.
        setCurrentInputType(kVoice);
        growingTextView_->setText("");
        // Lowering the bar has three cases: with the keyboard up, giving up focus starts it; with
        // the panel showing, pullViewDown does it; otherwise the bar goes straight to its
        // collapsed position, and voiceLift_ keeps how far oldY_ lies from there.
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
        // The text was set by code, so the field's height and the placeholder are brought into
        // line here before the keyboard is asked for.
        followText();
        growingTextView_->becomeFirstResponder();
    }
    if (const auto delegate = delegate_.lock()) {
        delegate->miniPublishInputTypeChanged(type);
    }
}

// --- Voice

void KNMiniPublisherView::enableRowButtons(bool enable) {
    inputButton_->setEnabled(enable);
    sendButton_->setEnabled(enable);
}

void KNMiniPublisherView::setCurrentInputType(int type) {
    // Runs before currentInputType_ changes, because saveCommentDraft uses the old type to decide
    // whether the text is in the field or in content_.
    if (type == kVoice && currentInputType_ != kNotChosen) {
        saveCommentDraft();
    }
    const bool text = type != kVoice;
    inputButton_->setHidden(type == kTextOnly);
    voice_->button()->setHidden(type != kVoice);
    const std::string prefix = isBlackStyle_ ? "bl_" : "";
    const std::string image = prefix + (type == kVoice ? "minipub_keyboard_bg" : "minipub_audio_bg");
    auto skin = KCResManager::sharedInstance();
    inputButton_->setImage(skin->imageForKey(image), ui::ControlStateNormal);
    inputButton_->setImage(skin->imageForKey(image + "_hl"), ui::ControlStateHighlighted);
    const auto& recordButton = voice_->button();
    recordButton->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey(prefix + "minipub_record_bg"),
                                     ui::ControlStateNormal);
    recordButton->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey(prefix + "minipub_record_bg_hl"),
                                     ui::ControlStateHighlighted);
    recordButton->setTitleColor(isBlackStyle_ ? gfx::Color::whiteColor() : gfx::Color::darkGrayColor(),
                                ui::ControlStateNormal);
    voice_->resetRecordTitle();
    growingTextView_->setHidden(!text);
    gTextViewBackgroundView_->setHidden(!text);
    bottomBar_->setExpressionButtonEnable(text);
    bottomBar_->setAtButtonEnable(text);
    sendButton_->setHidden(false);
    // Choosing an input type also leaves count mode: the button is shown and becomes a send button
    // again.
    setSendButtonMode(kSendMode);
    currentInputType_ = type;
    overAllSubviews();
    // A text-only target is not remembered, as it offered no choice; otherwise it would overwrite
    // the member's preference for types that do offer voice.
    if (type == kTextWithVoice || type == kVoice) {
        base::UserDefaults::standardUserDefaults().setInteger(type, kLastInputTypeKey);
    }
}

// The button's tag is the record of the mode: sendButtonAction, setCommentNum and
// updateSendButtonEnabled all read it. In count mode 99 shows as "99" and 100 as "99+".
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
    // A type without a row leaves method_ empty, and sendComment then posts nothing. Since both
    // are set here, a method_ that is not empty means that commentType_ has a row.
    method_ = info ? std::string(info->addMethod) : std::string();
    const bool whisperType = type == 0 || type == 1 || type == 2 || type == 8 || type == 11 || type == 13;
    const bool noWhisper = NSDictionaryKNAdditions::intForKey(base::Value(query_), "no_whisper", 0) == 1;
    bottomBar_->setCheckBoxViewEnable(whisperType && !noWhisper);
    bottomBar_->enableCheckButton(whisperType && !noWhisper);
    bottomBar_->setNeedsLayout();
}

// Types 11 and 13 count as whispers whatever the query says.
bool KNMiniPublisherView::checkIsWisper(const base::Dictionary& query, int commentType) {
    return miniPublisher::truthy(query.find("whisper")) || commentType == 11 || commentType == 13;
}

// The stored key drops the layout offsets and the draft flag. Other changing entries, such as
// comment_count, stay in it and are passed over by itemOf when drafts are compared.
base::Dictionary KNMiniPublisherView::draftKey() const {
    return miniPublisher::withoutKeys(query_, {"offset_bottom", "offset_top", "hasDraft"});
}

int KNMiniPublisherView::checkSameCacheComment(const base::Dictionary& query) const {
    return miniPublisher::draftIndex(query);
}

// Points the bar at a new target. The draft is looked up first and its text put in the field, then
// query_ is replaced, and after that come the reply tip, the privacy of mentions, the whisper box,
// the input type, the count and the like strip, all of which read the new query_. The previous
// target's draft is not saved here.
void KNMiniPublisherView::resetQuery(const base::Dictionary& query) {
    base::Dictionary loaded = miniPublisher::withoutKeys(query, {"offset_bottom", "offset_top"});
    // Every target gets a fresh tool bar from its host.
    buildCommentToolBar(base::Value());
    bottomBar_->resetAllState();
    std::string text;
    bool hasDraft = false;
    if (const int index = checkSameCacheComment(loaded); index >= 0) {
        const base::Value& draft = KCDataPersistenceAssistant::getCommentList()[static_cast<size_t>(index)];
        const base::Value& info = draft.find("ktextinfo");
        text = std::string(info.find("text").asString().value_or(""));
        bottomBar_->setCheckState(miniPublisher::truthy(info.find("visible")));
        // The number kept with the draft serves until updateCommentCount finds a fresher one.
        setCommentNum(static_cast<int32_t>(info.find("commentnum").asInt64().value_or(0)));
        hasDraft = true;
    }
    content_ = text;
    growingTextView_->setText(text);
    // The cursor goes behind the loaded text, so that an emoticon or a mention picked before the
    // member taps the field is appended to the draft.
    cursorPosition_ = miniPublisher::lengthOf(text);
    query_ = query;
    (void)hasDraft;

    replyHead_.reset();
    // The head needs both a reply key and a name. For the name "abc" it is "回复abc: ", which is 7
    // UTF-16 units. It is not written into the field: the tip shows it, contentNeedSend puts it in
    // front of the text, and its units count toward the length limit.
    if (miniPublisher::replyKey(query_) && query_.contains("user_name")) {
        replyHead_ = "回复" + miniPublisher::textOf(query_.find("user_name")) + ": ";
    }
    // A reply whose query has no user_name still gets the tip, with empty text, and can be
    // cancelled like the others.
    if (miniPublisher::replyKey(query_)) {
        showReplyTip(replyHead_.value_or(""));
    }
    bottomBar_->setCanAtFriend(true);
    bottomBar_->setUid(std::nullopt);
    const std::string shareId = miniPublisher::textOf(query_.find("shareId"));
    // An item with a shareId skips the privacy question.
    if (shareId.empty()) {
        checkAtFriendPrivacy();
    }
    bottomBar_->setCanAtFriend(NSDictionaryKNAdditions::intForKey(base::Value(query_), "type", 0) != 1);

    // Each of three reasons hides the box: the target is a page, its type does not offer whispers,
    // or the query forbids them with no_whisper 1.
    const bool hideWhisper = miniPublisher::truthy(query_.find("isPage")) ||
                             !miniPublisher::offersWhisper(commentType_) ||
                             NSDictionaryKNAdditions::intForKey(base::Value(query_), "no_whisper", 0) == 1;
    if (hideWhisper) {
        bottomBar_->setCheckBoxViewEnable(false);
        bottomBar_->enableCheckButton(false);
    } else {
        bottomBar_->setCheckBoxViewEnable(true);
        bottomBar_->layoutIfNeeded();
        if (miniPublisher::truthy(query_.find("whisper"))) {
            // A comment on a whisper must be one too.
            bottomBar_->enableCheckButton(true);
            bottomBar_->setCheckState(true);
            bottomBar_->enableCheckButton(false);
        } else {
            bottomBar_->enableCheckButton(true);
        }
    }
    bottomBar_->setNeedsLayout();
    // The field was filled by code and not by typing, so its height, the placeholder and the
    // counter are updated by hand.
    followText();
    updateLengthCounter();
    // If this switches to voice, the draft is saved once more. That is why query_, content_ and
    // the field must already belong to the new target: with the old query_ the text would be filed
    // under the wrong item.
    setCurrentInputType(checkInputType(commentType_, query_));
    updateCommentCount();
    // The item's like strip, from the like state the host gave, liked on behalf of the item's owner.
    if (const base::Value& like = query_.find("like");
        like.isDictionary() && !miniPublisher::textOf(like.find("gid")).empty()) {
        // Works on a copy, so the owner added below does not find its way into query_.
        base::Value likeDic = like;
        const CommentTypeInfo* info = commentTypeInfo(commentType_);
        // The owner is read under the key that the type's row names: uid for a photo, user_id for
        // a blog. Types 7 to 10 name none and get an empty owner.
        likeDic.set("owner_id", base::Value(info && !info->likeOwnerKey.empty()
                                                ? miniPublisher::textOf(query_.find(info->likeOwnerKey))
                                                : std::string()));
        buildCommentToolBar(likeDic);
    }
}

// A level in the query answers at once and saves a request. If it does not read as a number it
// becomes -1, which leaves the bottom bar unchanged. Otherwise counts_ asks, and its answer
// arrives later through the callback set in initOthers.
void KNMiniPublisherView::checkAtFriendPrivacy() {
    if (query_.contains("privacy_level")) {
        resetBottomBarSatusWithPrivacyLevel(query_.find("privacy_level").asInt64().value_or(-1));
        return;
    }
    counts_->askPrivacy(query_, commentType_);
}

// Level 0 allows mentions without an owner, 1 allows them and passes the owner's id, 2 forbids
// them. Other levels change nothing.
void KNMiniPublisherView::resetBottomBarSatusWithPrivacyLevel(int64_t level) {
    switch (level) {
    case 0:
        bottomBar_->setCanAtFriend(true);
        bottomBar_->setUid(std::nullopt);
        break;
    case 1: {
        std::optional<int64_t> owner;
        // The loop does not stop at a match, so the last key present wins: with uid 5 and user_id
        // 9 the owner is 9. If none is present, the bottom bar gets no id.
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
    // A count supplied by the host is used without a request, and in this case
    // updateCommentCountCompletion is not called on the delegate.
    if (query_.contains("comment_count")) {
        setCommentNum(NSDictionaryKNAdditions::intForKey(base::Value(query_), "comment_count", 0));
        return;
    }
    counts_->askCommentCount(query_, commentType_);
}

void KNMiniPublisherView::setCommentNum(int32_t count) {
    commentNum_ = count;
    if (sendButton_->tag() == kCountMode) {
        setSendButtonMode(kCountMode);
    }
    if (commentToolBar_) {
        // The strip takes an unsigned number, so a negative count is raised to 0 first; -1 would
        // otherwise arrive as 4294967295.
        commentToolBar_->setCommentCount(static_cast<uint32_t>(std::max(count, 0)));
    }
}

// Raises the count by one after a delay, with a bubble fading in and out over the parent's view.
// The bubble is optional: if its image is missing or the parent's view is not loaded, the count
// rises all the same.
void KNMiniPublisherView::addCommentCount() {
    const auto parent = parentControl_.lock();
    std::shared_ptr<ui::ImageView> bubble;
    if (const auto image = KCResManager::sharedInstance()->imageForKey("publish_add_comment_pop");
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
    // The block owns the bubble until it has faded out, but holds the bar weakly, so that a
    // pending block does not keep a closed bar alive.
    base::postWeakAfter(base::mainQueue(), kAddCommentSeconds, weak, [bubble](KNMiniPublisherView& bar) {
        if (bubble) {
            ui::View::animate(
                kAddCommentFade, [&] { bubble->setAlpha(0); }, [bubble](bool) { bubble->removeFromSuperview(); });
        }
        // Adds to the number held when the delay ends, so a count that arrived in the meantime is
        // not overwritten with an older one.
        bar.setCommentNum(bar.commentNum_ + 1);
    });
}

// --- Drafts

void KNMiniPublisherView::saveCommentDraft() {
    // Deleting first keeps to one draft per target, and it also means that saving an empty text
    // removes the draft.
    deleteCommentDraft();
    // In voice mode the field is empty and the typed text waits in content_.
    const std::string text = currentInputType_ == kVoice ? content_ : growingTextView_->text();
    if (text.empty()) {
        return;
    }
    // The reply head uses up part of the room, although it is not stored with the text. With a
    // head of 7 units the draft keeps at most kMaxDraftLength - 7 units, and prefixUtf16 cuts off
    // the rest.
    const size_t room = static_cast<size_t>(kMaxDraftLength - (replyHead_ ? miniPublisher::lengthOf(*replyHead_) : 0));
    miniPublisher::saveDraft(draftKey(), base::text::prefixUtf16(text, room), bottomBar_->getCheckState(), commentNum_);
}

void KNMiniPublisherView::deleteCommentDraft() {
    miniPublisher::deleteDraft(draftKey());
}

// --- Text

int32_t KNMiniPublisherView::contentLength() const {
    // Counts the field as typed, blanks at the ends included, while contentNeedSend trims them:
    // "abc" followed by two blanks counts as 5 units but sends 3.
    return miniPublisher::lengthOf(growingTextView_->text()) + (replyHead_ ? miniPublisher::lengthOf(*replyHead_) : 0);
}

std::string KNMiniPublisherView::contentNeedSend() const {
    const std::string trimmed = base::text::trim(growingTextView_->text());
    return replyHead_ && !replyHead_->empty() ? *replyHead_ + trimmed : trimmed;
}

// Fits the field to its text. It must be called after each change made by code, because setting
// the text does not do it here.
void KNMiniPublisherView::followText() {
    placeHolderLabel_->setHidden(!growingTextView_->text().empty());
    // Each line past the first adds a line's height to the one-line field.
    const double line = growingTextView_->font().lineHeight();
    const double textHeight = growingTextView_->sizeThatFits({growingTextView_->bounds().width(), 0}).height -
                              ui::TextView::kTextInsets.top - ui::TextView::kTextInsets.bottom;
    // Rounding absorbs small differences between the measured height and whole lines. With a line
    // height of 17 and a text height of 51 this gives 3 lines, and the field becomes 34 taller
    // than kFieldHeight. Empty text still counts as one line, and beyond kMaxFieldLines the field
    // stops growing.
    const int lines = std::clamp(static_cast<int>(std::lround(textHeight / line)), 1, kMaxFieldLines);
    const double wanted = kFieldHeight + (lines - 1) * line;
    if (wanted != growingTextView_->frame().height()) {
        growingTextViewWillChangeHeight(wanted);
    }
}

// Passes a change of the field's height on to the whole bar. d is the old height minus the new
// one, so it is negative while growing: from 40 to 57 it is -17, the bar becomes 17 taller, and
// its top and oldY_ move up by 17. The bottom edge stays where it was.
void KNMiniPublisherView::growingTextViewWillChangeHeight(double height) {
    const double d = growingTextView_->frame().height() - height;
    gfx::Rect bar = frame();
    bar.size.height -= d;
    // The bar grows upward while it shows.
    if (superview() && bar.y() < superview()->bounds().height()) {
        bar.origin.y += d;
    }
    oldY_ += d;
    // Undoes the inset that updateLengthCounter made for its counter, once the text is below the
    // limit again. Setting overCountDigitNum_ to 0 lets the next overrun set the inset anew.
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
    // The field gets its new height before the bar moves, because layoutSubviews places the field,
    // its background and the row from that height.
    growingTextView_->setFrame(gfx::Rect(field.x(), field.y(), field.width(), height));
    gfx::Rect placeholder = placeHolderLabel_->frame();
    placeHolderLabel_->setFrame(gfx::Rect(placeholder.x(), placeholder.y(), placeholder.width(), kFieldHeight));
    moveFrame(bar);
    setNeedsLayout();
}

// Taking focus with blank text disables the send button, until textViewDidChange looks at it
// again.
bool KNMiniPublisherView::textViewShouldBeginEditing(ui::TextView&) {
    sendButton_->setEnabled(!base::text::trim(growingTextView_->text()).empty());
    return true;
}

// The one path for changed text: it notes the cursor, then updates the send button, the height and
// the counter. setGrowingText and inputGrowingText call it by hand after they set the text.
void KNMiniPublisherView::textViewDidChange(ui::TextView& textView) {
    cursorPosition_ = static_cast<int32_t>(textView.selectedRange().location);
    updateSendButtonEnabled();
    followText();
    updateLengthCounter();
}

// In count mode the button stays as it is, since it then opens the comments and sends nothing. In
// send state a field with nothing but blanks disables it. Outside send state, text enables it and
// an empty field leaves it unchanged.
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
    // Text that the member has already entered is not replaced.
    if (!growingTextView_->text().empty()) {
        return;
    }
    growingTextView_->setText(text + " ");
    textViewDidChange(*growingTextView_);
}

// Appends at the end whatever the cursor's position, unlike onUpdateText, which inserts at the
// cursor.
void KNMiniPublisherView::inputGrowingText(const std::string& text) {
    growingTextView_->setText(growingTextView_->text() + text);
    textViewDidChange(*growingTextView_);
}

// The counter has three ranges. It is hidden while 10 or more units are left, shows the rest from
// 9 down to 0, and beyond the limit shows the excess as a negative number. The reply head counts
// as part of the length.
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
    // Each digit after the first moves the label 5 to the left and makes it 5 wider. An excess of
    // 7 gives e 0, 42 gives 5 and 123 gives 10, so for 42 the label starts 30 from the field's
    // right edge and is 45 wide.
    const double e = digits >= 2 ? 5.0 * digits - 5 : 0;
    // The inset changes just when the number of digits does, and it depends on the count before
    // the change. The first overrun by one digit gives 10 on the right; going from one digit to
    // two gives 2.5 * 5 + 26, which is 38.5.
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

// Builds the tip at the first reply and keeps it for later ones. It is not yet part of the bar;
// showReplyTip adds it and replyCancelButtonAction takes it out.
void KNMiniPublisherView::createReplyTipView() {
    if (replyTipBottomView_) {
        return;
    }
    const double w = gfx::Screen::size().width;
    auto skin = KCResManager::sharedInstance();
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
    // Without the image the button still gets an area of 33 by 33 to tap.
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
    // Room is made just once: a second reply while the tip shows changes the text alone. The top
    // goes up by as much as the height grows, so the bottom edge stays put, and since
    // layoutSubviews counts from the bottom, the strip at the top is left free for the tip.
    if (!hasReplyTipView_) {
        const gfx::Rect f = frame();
        moveFrame(gfx::Rect(f.x(), f.y() - kReplyTipHeight, f.width(), f.height() + kReplyTipHeight));
        oldY_ -= kReplyTipHeight;
        addSubview(replyTipBottomView_);
        hasReplyTipView_ = true;
    }
    replyTipBottomView_->setFrame(gfx::Rect(0, 0, frame().width(), kReplyTipHeight));
}

// Ends the reply, both for the cancel button and after a send. It may be called when there is no
// reply: the frame moves back only if the tip is showing.
void KNMiniPublisherView::replyCancelButtonAction() {
    if (hasReplyTipView_) {
        const gfx::Rect f = frame();
        moveFrame(gfx::Rect(f.x(), f.y() + kReplyTipHeight, f.width(), f.height() - kReplyTipHeight));
        oldY_ += kReplyTipHeight;
        replyTipBottomView_->removeFromSuperview();
        hasReplyTipView_ = false;
    }
    replyHead_.reset();
    // From here on query_ names the item itself and no longer the reply to it. The draft key
    // changes as well, since itemOf keeps the reply keys, so a draft that belongs to the reply has
    // to be handled before this.
    if (const auto key = miniPublisher::replyKey(query_)) {
        query_.erase(*key);
    }
    // A reply to a whisper locked the box checked; without the reply the member may choose again.
    if (bottomBar_->checkBoxViewEnable()) {
        bottomBar_->enableCheckButton(true);
    }
    updateLengthCounter();
}

void KNMiniPublisherView::textViewDidChangeSelection(ui::TextView& textView) {
    // Just a plain cursor is recorded. While text is selected the earlier position remains, and
    // onUpdateText inserts there.
    if (textView.selectedRange().length == 0) {
        cursorPosition_ = static_cast<int32_t>(textView.selectedRange().location);
    }
}

void KNMiniPublisherView::onUpdateText(const std::string& text, int kind) {
    const std::string& current = growingTextView_->text();
    // The remembered cursor may lie beyond the end if the text has since become shorter, so it is
    // held to the present length. Positions are UTF-16 units: with the cursor at 2, inserting "X"
    // into "abcd" gives "abXcd" and moves the cursor to 3.
    const auto at = static_cast<size_t>(std::min(cursorPosition_, miniPublisher::lengthOf(current)));
    growingTextView_->setText(base::text::substringUtf16(current, 0, at) + text +
                              base::text::substringUtf16(current, at));
    cursorPosition_ = static_cast<int32_t>(at) + miniPublisher::lengthOf(text);
    growingTextView_->setSelectedRange({static_cast<size_t>(cursorPosition_), 0});
    followText();
    updateLengthCounter();
    // Mentions come back from the picker: the member writes on.
    if (kind == 1) {
        growingTextView_->becomeFirstResponder();
    }
}

// Serves both ends of the friend picker: dismissed is false when it opens and true when it closes.
// Closing replaces atFriendsInfo_ with the list; a null list empties it and asks for the keyboard
// here, since no mention follows to do so through onUpdateText.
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
    // Emoticons take the keyboard's place, so the field gives up focus while their button is
    // active; other buttons, or a second tap on that one, bring the keyboard back.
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
    // In count mode the same button leads to the comments, and nothing is sent.
    if (sendButton_->tag() == kCountMode) {
        if (const auto delegate = delegate_.lock()) {
            delegate->onClickCommentCountButton();
        }
        return;
    }
    if (growingTextView_->text().empty()) {
        return;
    }
    // The length includes the reply head, so a text that would fit alone can be too long in a
    // reply. The text stays in the field for the member to shorten.
    if (contentLength() > kMaxLength) {
        alertView_ = KVAlertView::alertViewWith(std::string(kTooLongText), std::nullopt,
                                                std::weak_ptr<KVAlertViewDelegate>(), false);
        alertView_->show();
        return;
    }
    // A target that carries an identifier is recorded in the statistics before the send, with "0"
    // for each missing extra.
    if (query_.contains("identifier")) {
        const base::Value q(query_);
        base::Array extras;
        for (const char* key : {"extra1", "extra2", "extra3", "extra4", "extra5"}) {
            extras.push_back(
                base::Value(query_.contains(key) ? miniPublisher::textOf(query_.find(key)) : std::string("0")));
        }
        // Kept in a local because the call below takes a view of it, which must stay valid until
        // the call returns.
        const std::string expand = miniPublisher::textOf(query_.find("expand"));
        KNStatistician::sharedStatistican()->addRecordWithIdentifier(
            miniPublisher::textOf(query_.find("identifier")), extras,
            query_.contains("expand") ? std::optional<std::string_view>(expand) : std::nullopt, false);
        atFriendsInfo_.clear();
        // Removing these keys makes the record a one-time matter: a second comment on the same
        // target is not recorded again. itemOf ignores them, so the draft is still found.
        for (const char* key : {"identifier", "extra1", "extra2", "extra3", "extra4", "extra5", "expand"}) {
            query_.erase(key);
        }
    }
    sendComment(false);
}

// Posts the text or recording, clears up and informs the delegate, in that order. Without a query
// or a method nothing is posted by this call, but the clearing and the delegate calls still take
// place.
void KNMiniPublisherView::sendComment(bool voice) {
    base::Dictionary params;
    base::Dictionary info;
    const int64_t whisper = bottomBar_->getCheckState() ? 1 : 0;
    // Taken now, because further down the field is emptied and the reply head dropped, while the
    // delegate still needs the text at the end.
    const std::string text = contentNeedSend();
    if (!query_.empty() && !method_.empty()) {
        publishPost_ = std::make_shared<KCPublishPost>();
        if (!query_.contains("session_key")) {
            params.set("session_key", base::Value(KCMainUser::sharedInstance()->sessionKey()));
        }
        params.set("content", base::Value(text));
        info.set("content", base::Value(text));
        if (const auto key = miniPublisher::replyKey(query_)) {
            params.set(std::string(*key), query_.find(*key));
        }
        publishPost_->postState()->setItemType(1);
        publishPost_->postState()->setTitle((voice ? "语音评论 " : "评论 ") + text);
        // The row is used without a null test: method_ is not empty here, and setCommentType fills
        // it only from an existing row.
        const CommentTypeInfo* typeInfo = commentTypeInfo(commentType_);
        // Keys that the query lacks are left out of the request and not sent empty.
        for (std::string_view key : typeInfo->sendKeys) {
            if (query_.contains(key)) {
                params.set(std::string(key), query_.find(key));
            }
        }
        // The row decides the parameter's name: an album sends the box's state as whisper, a blog
        // as type, and both use 1 or 0.
        if (!typeInfo->whisperKey.empty()) {
            params.set(std::string(typeInfo->whisperKey), base::Value(whisper));
        }
        if (!voice) {
            publishPost_->publishPostWith(nullptr, params, method_);
        } else {
            // The typed text stays a draft beside the recording.
            saveCommentDraft();
            // When the recording cannot be added, the post is dropped, so the count does not rise
            // and the delegate gets no call_id.
            if (!KNMiniPublisherVoice::addVoice(*publishPost_, query_, method_, params, info)) {
                publishPost_.reset();
            }
        }
    }
    const auto delegate = delegate_.lock();
    if (delegate) {
        delegate->sendDataFinished();
    }
    if (!voice) {
        // Must come before the reply is cancelled below. Cancelling removes the reply key from
        // query_, and the draft of the reply could then no longer be found under its key.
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
    // The count rises on the strength of the post having been started, without waiting for the
    // server's answer.
    if (publishPost_ && showCommentCount_) {
        addCommentCount();
    }
    if (delegate) {
        // If nothing was posted, info has no content entry and the text taken at the start is
        // reported in its place.
        base::Dictionary data{{"content", base::Value(info.contains("content") ? info.find("content") : text)},
                              {"publisher_type", base::Value("0")},
                              {"is_whisper", base::Value(whisper)}};
        // The call_id is passed on just when the post already has one.
        if (publishPost_ && publishPost_->pair().contains("call_id")) {
            data.set("call_id", publishPost_->pair().find("call_id"));
        }
        delegate->publishRequestData(data);
    }
    overAllSubviews();
}
