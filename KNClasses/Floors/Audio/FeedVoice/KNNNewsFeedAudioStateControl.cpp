#include "KNClasses/Floors/Audio/FeedVoice/KNNNewsFeedAudioStateControl.h"
#include "KCCommon/KCUserSession.h"

#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPersistenceService.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Font.h"

namespace {

struct Look {
    gfx::Size size;
    const char* background;
    const char* backgroundHL;
    const char* colorKey;
    const char* fontKey;
    const char* restingIcon;
};

Look lookOf(int type) {
    switch (type) {
    case KNNNewsFeedAudioStateControl::kFeed:
        return {{124, 36},
                "feed_audio_preview_bg",
                "feed_audio_preview_bg_hl",
                "_audioVoiceLenthLabel",
                "_audioVoiceLenthLabel",
                "audio_preview_play_icon"};
    case KNNNewsFeedAudioStateControl::kPhotoViewer:
        return {{124, 36},
                "photo_terminal_audio_control_bg",
                "photo_terminal_audio_control_bg_hl",
                "_audioVoicePhotoLenthLabel",
                "_audioVoiceLenthLabel",
                "photo_terminal_audio_preview_play_icon"};
    case KNNNewsFeedAudioStateControl::kComment:
        return {{61, 22.5},
                "comment_audio_preview_bg",
                "comment_audio_preview_bg_hl",
                "_audioVoiceLenthLabel",
                "_audioVoiceCommentLenthLabel",
                "comment_audio_preview_stop_icon"};
    default:
        return {{124, 36}, nullptr, nullptr, nullptr, "_audioVoiceLenthLabel", "audio_preview_play_icon"};
    }
}

std::string secondsText(int seconds) {
    return std::to_string(seconds) + "''";
}

} // namespace

KNNNewsFeedAudioStateControl::KNNNewsFeedAudioStateControl(const gfx::Rect& frame) : KNView(frame) {}

KNNNewsFeedAudioStateControl::~KNNNewsFeedAudioStateControl() {
    if (playObject_ && playObject_->delegate.lock().get() == this) {
        playObject_->delegate.reset();
    }
}

std::shared_ptr<KNNNewsFeedAudioStateControl>
KNNNewsFeedAudioStateControl::initWithPlayObject(const std::shared_ptr<KNNAudioPlayObject>& object, int type,
                                                 std::optional<gfx::Rect> frame) {
    if (!object) {
        return nullptr;
    }
    const Look look = lookOf(type);
    auto control = KNView::make<KNNNewsFeedAudioStateControl>(frame.value_or(gfx::Rect{{0, 0}, look.size}));
    control->type_ = type;
    control->build(object, !frame);
    return control;
}

void KNNNewsFeedAudioStateControl::build(const std::shared_ptr<KNNAudioPlayObject>& object, bool animateIfPlaying) {
    setBackgroundColor(gfx::Color::clearColor());
    const Look look = lookOf(type_);
    playControl_ = KNNAudioPlayControl::create({{0, 0}, look.size});
    if (type_ == kComment) {
        playControl_->setRightImagePadding(5);
        playControl_->setLeftImagePadding(0);
    }
    addSubview(playControl_);
    playControl_->prepareRightImageViewAnimation();
    std::weak_ptr<KNNNewsFeedAudioStateControl> weak = self();
    playControl_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(weak, [](KNNNewsFeedAudioStateControl& self, ui::Control&) { self.audioStateView(); }));
    applyLook();
    bind(object);
    if (animateIfPlaying && object->audioState == KNNAudioPlayObject::Playing) {
        playControl_->startRightImageViewAnimation();
    }
}

void KNNNewsFeedAudioStateControl::applyLook() {
    auto& skin = *KCResManager::sharedInstance();
    const Look look = lookOf(type_);
    if (look.background) {
        playControl_->setBackgroundImage(skin.imageForKey(look.background), 0);
        playControl_->setBackgroundImage(skin.imageForKey(look.backgroundHL), 1);
    }
    if (type_ == kPhotoViewer) {
        playControl_->titleLabel()->setTextColor(skin.colorForKey(look.colorKey).value_or(gfx::Color::whiteColor()));
    } else if (look.colorKey) {
        if (auto color = skin.colorForKey(look.colorKey)) {
            playControl_->titleLabel()->setTextColor(*color);
        }
    }
    playControl_->titleLabel()->setFont(skin.fontForKey(look.fontKey).value_or(gfx::Font::systemFont(14)));
    playControl_->setRightImage(skin.imageForKey(look.restingIcon), 0);
}

void KNNNewsFeedAudioStateControl::bind(const std::shared_ptr<KNNAudioPlayObject>& object) {
    ownerId_ = object->ownId;
    audioId_ = object->audioId;
    userId_ = object->userId;
    audioUrl_ = object->url;
    isResponseTimeChangeNotification_ = true;
    playObject_ = object;
    object->delegate = std::static_pointer_cast<AudioPlayObjDelegate>(self());

    const bool loading = object->audioState == KNNAudioPlayObject::Loading;
    playControl_->rightImageView()->setHidden(loading);
    playControl_->indicatorView()->setHidden(!loading);
    if (loading) {
        playControl_->indicatorView()->startAnimating();
    } else {
        playControl_->indicatorView()->stopAnimating();
    }
    if (object->audioState != KNNAudioPlayObject::Playing) {
        playControl_->stopRightImageViewAnimation();
    }
    playControl_->setTitleLabelText(secondsText(object->getRemainderTime()));
    const bool unread = type_ != kComment && object->readTag != 1;
    playControl_->setLeftImage(unread ? KCResManager::sharedInstance()->imageForKey("audio_unread_tag") : nullptr, 0);
    readTagObserver_ = {};
    if (object->readTag != 1) {
        std::weak_ptr<KNNNewsFeedAudioStateControl> weak = self();
        readTagObserver_ = base::NotificationCenter::defaultCenter().addObserver(
            std::string(KNNAudioPlayListManager::kReadTagChangePrefix) + NSStringEx::md5(audioUrl_).value_or(""),
            base::bindWeak(weak, [](KNNNewsFeedAudioStateControl& self, const base::Notification&) {
                self.audioStateReadTagChanged();
            }));
    }
}

void KNNNewsFeedAudioStateControl::resetMembersWithAudioPlayObj(const std::shared_ptr<KNNAudioPlayObject>& object) {
    if (!object) {
        return;
    }
    if (playObject_ && playObject_ != object && playObject_->delegate.lock().get() == this) {
        playObject_->delegate.reset();
    }
    bind(object);
    if (object->audioState == KNNAudioPlayObject::Playing) {
        playControl_->startRightImageViewAnimation();
    }
}

bool KNNNewsFeedAudioStateControl::unreadDotShown() const {
    return playControl_->leftImageView()->image() != nullptr;
}

void KNNNewsFeedAudioStateControl::audioStateView() {
    auto player = KNNAudioPlayListManager::shareInstance();
    auto object = player->getAudioPlayObjByKey(NSStringEx::md5(audioUrl_).value_or(""), ownerId_);
    if (object) {
        bind(object);
    } else {
        object = KNNAudioPlayObject::objectWithInfo(ownerId_, userId_, feedVoice_);
        if (!object) {
            object = playObject_; // a button built straight from its play object
        }
        if (!object) {
            return;
        }
        object->sourceType = audioSourceType_;
        bind(object);
        player->addToPlayList(object);
    }
    player->HandlePlayObjectAction(*object);
}

void KNNNewsFeedAudioStateControl::audioPlayObjStateChanged(KNNAudioPlayObject& object, int state) {
    if (object.url == audioUrl_ || object.ownId == ownerId_) {
        showState(state);
    }
}

void KNNNewsFeedAudioStateControl::showState(int state) {
    auto& skin = *KCResManager::sharedInstance();
    switch (state) {
    case KNNAudioPlayObject::New:
        playControl_->stopRightImageViewAnimation();
        playControl_->indicatorView()->stopAnimating();
        playControl_->indicatorView()->setHidden(true);
        playControl_->setTitleLabelText(secondsText(playObject_ ? playObject_->totalTime : 0));
        break;
    case KNNAudioPlayObject::Stopped:
        playControl_->setRightImage(skin.imageForKey(lookOf(type_).restingIcon), 0);
        playControl_->rightImageView()->setHidden(false);
        playControl_->stopRightImageViewAnimation();
        playControl_->indicatorView()->stopAnimating();
        playControl_->indicatorView()->setHidden(true);
        if (isResponseTimeChangeNotification_ && playObject_) {
            playControl_->setTitleLabelText(secondsText(playObject_->totalTime));
        }
        break;
    case KNNAudioPlayObject::Loading:
        playControl_->rightImageView()->setHidden(true);
        playControl_->stopRightImageViewAnimation();
        playControl_->indicatorView()->setHidden(false);
        playControl_->indicatorView()->startAnimating();
        break;
    case KNNAudioPlayObject::Playing:
        playControl_->setRightImage(skin.imageForKey(lookOf(type_).restingIcon), 0);
        playControl_->rightImageView()->setHidden(false);
        playControl_->startRightImageViewAnimation();
        playControl_->indicatorView()->stopAnimating();
        playControl_->indicatorView()->setHidden(true);
        break;
    case KNNAudioPlayObject::Paused:
        playControl_->setRightImage(skin.imageForKey(lookOf(type_).restingIcon), 0);
        playControl_->stopRightImageViewAnimation();
        break;
    default:
        break;
    }
}

void KNNNewsFeedAudioStateControl::audioPlayObjPlayTimeChanged(KNNAudioPlayObject& object, double remaining) {
    if (object.url != audioUrl_ && object.ownId != ownerId_) {
        return;
    }
    const int seconds = static_cast<int>(remaining);
    if (isResponseTimeChangeNotification_ && seconds > 0) {
        playControl_->setTitleLabelText(secondsText(seconds));
    }
}

void KNNNewsFeedAudioStateControl::audioStateReadTagChanged() {
    if (!unreadDotShown()) {
        return;
    }
    playControl_->setLeftImage(nullptr, 0);
    KNNAudioPlayListManager::shareInstance()->setReadTag(NSStringEx::md5(audioUrl_).value_or(""), ownerId_, true);
    if (playObject_ && playObject_->sourceType >= KNNAudioPlayObject::kStatusVoice &&
        playObject_->sourceType <= KNNAudioPlayObject::kSharedPhotoVoice) {
        if (const auto member = KCUserSession::current()) {
            member->feedCache().setAudioRead(audioUrl_);
        }
    }
}

void KNNNewsFeedAudioStateControl::changeSkinAction(KCResManager&) {
    if (playControl_) {
        applyLook();
        playControl_->prepareRightImageViewAnimation();
    }
}
