#pragma once
// The one queue of received chat voices. The conversation hands it the voices to play (the tapped one and
// the unread ones after it) and asks it to fetch incoming voices in advance; it makes sure each file is on the
// device (through the chat voice download queue), hands ready files to the audio manager's play list, holds
// back while a hold-to-talk recording runs, and announces the start and end of every voice it plays.
//
// Main thread only.

#include "KNClasses/Floors/Audio/AudioManager.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/PassKey.h"
#include "platform/base/SequenceChecker.h"

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class KSAudioElement;

class KSAudioPlayListManager final : public AudioManagerDelegate,
                                     public std::enable_shared_from_this<KSAudioPlayListManager> {
public:
    // Object: the voice's element id (a std::string), or none when the queue is cleared with nothing playing.
    static constexpr std::string_view KSChatAudioStartPlayNotification = "KSChatAudioStartPlayNotification";
    static constexpr std::string_view KSChatAudioEndPlayNotification = "KSChatAudioEndPlayNotification";

    static std::shared_ptr<KSAudioPlayListManager> sharedInstance();
    static void resetForTesting();
    ~KSAudioPlayListManager() override;

    // True when the file is on the device and the voice joined the queue; false while it is fetched (it joins
    // when the download succeeds).
    bool addToPlayList(const std::shared_ptr<KSAudioElement>& element);
    // True when the file is on the device; otherwise starts or joins its download.
    bool cacheAudioOfItem(const std::shared_ptr<KSAudioElement>& element);
    void play();
    bool prepareToPlay();
    void clearAll();
    void removeItemsFromPlayList(const std::vector<std::shared_ptr<KSAudioElement>>& elements);

    bool waitingForRecord() const { return waitingForRecord_; }
    void setWaitingForRecord(bool waiting) { waitingForRecord_ = waiting; }
    const std::deque<std::shared_ptr<KSAudioElement>>& playList() const { return playList_; }
    const std::optional<std::string>& playingElementId() const { return playingElementId_; }

    // Where the voice file of an element lives: its own absolute path, or its place among the member's chat
    // files.
    static std::string pathForElement(const KSAudioElement& element);

    void audioStartPlayWithInfo(AudioManager& manager, const base::Value& info) override;
    void playAudioFinishedWithInfo(AudioManager& manager, const base::Value& info) override;
    void playAudioFailedWithInfo(AudioManager& manager, const base::Value& info) override;
    void audioManagerBeginInterruption(AudioManager& manager) override;

    explicit KSAudioPlayListManager(base::PassKey<KSAudioPlayListManager>) {}

private:
    void observeDownload(const std::string& elementId);
    void audioDownloadNotification(const base::Value& object);
    void ended(const base::Value& info);
    static void postEnd(const std::optional<std::string>& elementId);

    std::deque<std::shared_ptr<KSAudioElement>> playList_;
    std::map<std::string, std::shared_ptr<KSAudioElement>> elements_;
    std::optional<std::string> playingElementId_;
    bool waitingForRecord_ = false;
    bool removingPlaying_ = false;
    // One observation per element: a voice fetched in advance and then tapped is queued once.
    std::map<std::string, base::ObserverToken> downloadObservers_;
    base::SequenceChecker sequence_;
};
