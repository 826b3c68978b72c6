#pragma once
// The conversation's voices: the tapped voice and the unheard ones after it play in turn, the playing one
// counts its seconds on its row; the recorder's finished recording goes out as a voice message.
//
// Main thread only.

#include "KNClasses/Chat/Dialogue/KSChatDialogueHost.h"

#include "platform/base/Timer.h"
#include "platform/gfx/Geometry.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class KSAudioElement;
class KSChatRecordManager;

class KSChatDialogueVoice final : public std::enable_shared_from_this<KSChatDialogueVoice> {
public:
    explicit KSChatDialogueVoice(KSChatDialogueHost& host) : host_(host) {}

    void toggleAudioPlaying(const KSChatMessagePtr& tapped);
    void stopPlayingAudio();
    void audioStartPlayNotification(const std::string& elementId);
    void audioEndPlayNotification(const std::string& elementId);
    void onAudioPlayTimer();
    const std::shared_ptr<KSAudioElement>& playingAudioElement() const { return playingAudioElement_; }

    // The recorder's side.
    std::optional<gfx::Rect> recorderBounds();
    void recordFinished(KSChatRecordManager& manager, bool success);
    void showRecorderViews(const std::vector<ui::ViewPtr>& views);

private:
    KSChatDialogueHost& host_;
    std::shared_ptr<KSAudioElement> playingAudioElement_;
    base::Timer audioPlayTimer_;
    base::SequenceChecker sequence_;
};
