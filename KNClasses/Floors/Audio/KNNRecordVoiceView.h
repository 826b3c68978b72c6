#pragma once
// The record overlay (225 x 225): the recorder picture with the level bar in it, the seconds counter, a tip
// and an alert line. Hold-to-talk and the voice-status recorder put it in the states of a recording.

#include "KNClasses/Floors/Audio/ZGGlossProgressView.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class KNNRecordVoiceView : public KNView {
public:
    static constexpr double kSide = 225;

    explicit KNNRecordVoiceView(const gfx::Rect& frame = {0, 0, kSide, kSide});
    // Builds the parts; KNView::make calls it through create().
    static std::shared_ptr<KNNRecordVoiceView> create(const gfx::Rect& frame = {0, 0, kSide, kSide});

    void resetMembers();
    // A negative value empties the counter and hides it with the tip; otherwise "N''" and both shown.
    void setRecordProcessLabelText(int seconds);
    void setRecordTime(int seconds);
    void setVoiceValue(float level);
    void voiceAnimationShow();
    void voiceAnimationHide();
    void setImageNames(std::vector<std::string> names);

    // Content images by state.
    void setContentImage(std::string_view key);

    const std::shared_ptr<ui::ImageView>& contentView() const { return contentView_; }
    const std::shared_ptr<ZGGlossProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<ui::Label>& processLabel() const { return processLabel_; }
    const std::shared_ptr<ui::Label>& alertLabel();
    const std::shared_ptr<ui::Label>& tipLabel();
    const std::shared_ptr<ui::View>& animationView() const { return animationView_; }
    const std::string& contentImageKey() const { return contentImageKey_; }
    int changeCount() const { return changeCount_; }

    void changeSkinAction(KCResManager& manager) override;

private:
    void build();

    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<ui::ImageView> contentView_;
    std::shared_ptr<ZGGlossProgressView> progressView_;
    std::shared_ptr<ui::Label> processLabel_;
    std::shared_ptr<ui::Label> alertLabel_;
    std::shared_ptr<ui::Label> tipLabel_;
    std::shared_ptr<ui::View> animationView_;
    std::vector<std::string> imageNames_;
    std::vector<std::shared_ptr<ui::ImageView>> imageArrays_;
    std::string contentImageKey_ = "voice_record_recorder_bg";
    int changeCount_ = 0;
    std::mutex labelsMutex_;
};
