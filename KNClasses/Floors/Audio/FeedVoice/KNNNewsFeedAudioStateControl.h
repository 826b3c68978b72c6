#pragma once
// The voice button of feed cells (type 0), the photo viewer (1) and comment rows (2): the seconds left, an
// unread dot (not on comments), a play icon that animates while the voice plays and a spinner while it loads.
// A tap plays or stops the voice through the feed voice player; the button follows its play object as that
// object's delegate, and hides its dot when the voice has been listened to.
//
// Main thread only.

#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayObject.h"
#include "KNClasses/Floors/Audio/KNNAudioPlayControl.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/base/NotificationCenter.h"

#include <memory>
#include <optional>
#include <string>

class KNNNewsFeedVoice;

class KNNNewsFeedAudioStateControl : public KNView, public AudioPlayObjDelegate {
public:
    static constexpr int kFeed = 0;
    static constexpr int kPhotoViewer = 1;
    static constexpr int kComment = 2;

    // Nothing without a play object. With a frame, a voice that plays already animates from its next change.
    static std::shared_ptr<KNNNewsFeedAudioStateControl>
    initWithPlayObject(const std::shared_ptr<KNNAudioPlayObject>& object, int type = kFeed,
                       std::optional<gfx::Rect> frame = std::nullopt);

    explicit KNNNewsFeedAudioStateControl(const gfx::Rect& frame = {});
    ~KNNNewsFeedAudioStateControl() override;

    // Rebinds a reused button.
    void resetMembersWithAudioPlayObj(const std::shared_ptr<KNNAudioPlayObject>& object);
    void setAudioSourceType(int type) { audioSourceType_ = type; }
    void setFeedVoice(std::shared_ptr<KNNNewsFeedVoice> voice) { feedVoice_ = std::move(voice); }
    // Off, the time shown stops following the play (while a photo viewer's pages move); binding turns it on.
    bool responseTimeChangeNotification() const { return isResponseTimeChangeNotification_; }
    void setResponseTimeChangeNotification(bool on) { isResponseTimeChangeNotification_ = on; }
    // The tap.
    void audioStateView();
    void updateData() {}

    const std::shared_ptr<KNNAudioPlayControl>& playControl() const { return playControl_; }
    const std::shared_ptr<KNNAudioPlayObject>& playObject() const { return playObject_; }
    bool unreadDotShown() const;
    int type() const { return type_; }

    void audioPlayObjStateChanged(KNNAudioPlayObject& object, int state) override;
    void audioPlayObjPlayTimeChanged(KNNAudioPlayObject& object, double remaining) override;
    void changeSkinAction(KCResManager& manager) override;

private:
    void build(const std::shared_ptr<KNNAudioPlayObject>& object, bool animateIfPlaying);
    void bind(const std::shared_ptr<KNNAudioPlayObject>& object);
    void applyLook();
    void showState(int state);
    void audioStateReadTagChanged();
    std::shared_ptr<KNNNewsFeedAudioStateControl> self() {
        return std::static_pointer_cast<KNNNewsFeedAudioStateControl>(ui::View::shared_from_this());
    }

    int type_ = kFeed;
    int64_t ownerId_ = 0;
    int64_t audioId_ = 0;
    int64_t userId_ = 0;
    std::string audioUrl_;
    std::shared_ptr<KNNAudioPlayControl> playControl_;
    std::shared_ptr<KNNNewsFeedVoice> feedVoice_;
    int audioSourceType_ = 0;
    bool isResponseTimeChangeNotification_ = true;
    std::shared_ptr<KNNAudioPlayObject> playObject_;
    base::ObserverToken readTagObserver_;
};
