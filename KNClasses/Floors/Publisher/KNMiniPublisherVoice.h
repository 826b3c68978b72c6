#pragma once
// The comment bar's hold-to-record button: "按住评论" until pressed, "松开发送" while held. A recording that
// completes goes out as a voice comment; sliding off the button and back readies and takes back a cancel.
//
// Main thread only.

#include "KNClasses/Floors/Audio/KSChatRecordManager.h"

#include "KCCommon/KCPublishPost.h"

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"
#include "platform/ui/Button.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNMiniPublisherVoice final : public KSChatRecordManagerDelegate,
                                   public std::enable_shared_from_this<KNMiniPublisherVoice> {
public:
    static constexpr std::string_view kRecordTitle = "按住评论";
    static constexpr std::string_view kReleaseTitle = "松开发送";
    static constexpr std::string_view kVoiceContent = "这是一条语音评论。";
    static constexpr int64_t kVoiceRate = 16000;

    // What the voice tells the bar that holds it.
    struct Events {
        // A recording began (true), or the recorder's view went (false).
        std::function<void(bool)> recording;
        // A recording completed, kept under this key.
        std::function<void(const std::string&)> recorded;
        // Where the recorder's view ends: the bar's top on the screen.
        std::function<std::optional<double>()> bottomEdge;
    };

    KNMiniPublisherVoice(std::shared_ptr<ui::Button> button, Events events);

    const std::shared_ptr<ui::Button>& button() const { return button_; }
    const std::shared_ptr<KSChatRecordManager>& recordManager() const { return recordManager_; }
    void resetRecordTitle();

    void touchDown();
    void touchDragExit();
    void touchDragEnter();
    void touchUpInside();
    void touchUpOutSide();
    void touchCancel();

    // The voice parts of a voice comment's request and of the host's description, sent with `method`; false
    // without a recording under the query's "voice_url".
    static bool addVoice(KCPublishPost& post, const base::Dictionary& query, const std::string& method,
                         base::Dictionary& params, base::Dictionary& info);

    void recordManagerCompleteRecord(KSChatRecordManager& manager, bool success) override;
    void recordManagerCancelRecord(KSChatRecordManager& manager) override;
    void recordVoiceViewDidDismiss() override;
    std::optional<double> recordVoiceViewBottomEdge() override;

private:
    std::shared_ptr<ui::Button> button_;
    Events events_;
    std::shared_ptr<KSChatRecordManager> recordManager_;
    base::SequenceChecker sequence_;
};
