#pragma once
// The one player of feed, comment and photo voices. The voice buttons hand it their play objects; a tap plays,
// stops, pauses or resumes by the object's state, from the voice file cache when the voice is there or as a
// stream otherwise. It keeps each object's state and played time for its button (a 0.3 s clock), and posts
// "ugcAudioFileReadTagChangeNotification<md5 of the URL>" when a voice has been listened to and
// "ugcAudioFileBeginDownLoadingNotification" when one was streamed for the first time in a playback.
//
// Main thread only.

#include "KNClasses/Floors/Audio/AudioManager.h"
#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayObject.h"

#include "platform/base/PassKey.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Timer.h"

#include <memory>
#include <string>
#include <vector>

class KNNAudioPlayListManager final : public AudioManagerDelegate,
                                      public std::enable_shared_from_this<KNNAudioPlayListManager> {
public:
    static constexpr std::string_view kReadTagChangePrefix = "ugcAudioFileReadTagChangeNotification";
    // Object: a base::Value dictionary {"url", "ownerId", "audioId", "userId", "sourcetype"}.
    static constexpr std::string_view kBeginDownLoadingNotification = "ugcAudioFileBeginDownLoadingNotification";
    static constexpr std::string_view kDownloadFailedText = "下载失败，请稍后再试";
    static constexpr double kTimeInterval = 0.3;

    static std::shared_ptr<KNNAudioPlayListManager> shareInstance();
    static void resetForTesting();

    void addToPlayList(const std::shared_ptr<KNNAudioPlayObject>& object);
    void removeFromAudioPlayListByObject(const KNNAudioPlayObject& object);
    void removeFromAudioPlayListByKey(const std::string& key, int64_t ownerId);
    void removeAll();
    std::shared_ptr<KNNAudioPlayObject> getAudioPlayObjByKey(const std::string& key, int64_t ownerId) const;
    bool isCurrenPlayObject(const KNNAudioPlayObject& object) const;

    void HandlePlayObjectAction(const KNNAudioPlayObject& object);
    void play(const std::shared_ptr<KNNAudioPlayObject>& object);
    void stop();
    void pause();
    void resume();
    void stopAll();
    void stopSpecial(const std::string& key, int64_t ownerId);
    void stopSpecialByOwnerId(int64_t ownerId);

    void setReadTag(const std::string& key, int64_t ownerId, bool value);
    bool getReadTag(const std::string& key, int64_t ownerId) const;
    void setPlayObjectRealTotalTime(const std::string& key, int64_t ownerId, double time);
    void setPlayObjectPlayerTime(const std::string& key, int64_t ownerId, double time);

    void startTimer();
    void closeTimer();
    void timeRefresh();

    const std::vector<std::shared_ptr<KNNAudioPlayObject>>& audioPlayList() const { return audioPlayList_; }
    const std::shared_ptr<KNNAudioPlayObject>& currenPlayObject() const { return current_; }
    const std::shared_ptr<KNNAudioPlayObject>& waitingPlayObject() const { return waiting_; }

    // The tag the engine carries for a voice of this player.
    static base::Value userInfoFor(const KNNAudioPlayObject& object);

    void audioStartPlayWithInfo(AudioManager& manager, const base::Value& info) override;
    void audioPlayBuffingData(AudioManager& manager, const base::Value& info) override;
    void audioPlaySuccess(AudioManager& manager, const base::Value& info) override;
    void playAudioPauseWithInfo(AudioManager& manager, const base::Value& info) override;
    void playAudioFinishedWithInfo(AudioManager& manager, const base::Value& info) override;
    void playAudioFailedWithInfo(AudioManager& manager, const base::Value& info) override;
    void audioManagerBeginInterruption(AudioManager& manager) override;

    explicit KNNAudioPlayListManager(base::PassKey<KNNAudioPlayListManager>) {}

private:
    bool mine(const base::Value& info) const;
    void setCurrentState(int state);
    void ended();
    void startWaiting();
    void postReadTagChange();
    void postBeginDownloading();

    std::vector<std::shared_ptr<KNNAudioPlayObject>> audioPlayList_;
    std::shared_ptr<KNNAudioPlayObject> current_;
    std::shared_ptr<KNNAudioPlayObject> waiting_;
    base::Timer timer_;
    bool bCheckFirstPlay_ = false;
    bool bFirstPlay_ = true;
    base::SequenceChecker sequence_;
};
