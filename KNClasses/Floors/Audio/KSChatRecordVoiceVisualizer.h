#pragma once
// A five-step level meter: one image per step, stacked; a level shows the image of its step, scaled between
// the smallest and the largest level seen so far.

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

class KSChatRecordVoiceVisualizer : public ui::View {
public:
    static constexpr std::string_view kDefaultImagesKey = "ChatModule-screenRecordDoing";

    // The images of the skin's list under kDefaultImagesKey, or "chat_record_level_1".."5" without one.
    explicit KSChatRecordVoiceVisualizer(const gfx::Rect& frame = {});

    void changeImageArrayForKey(std::string_view key);
    void changeImageArray(const std::vector<std::string>& keys);
    void resetEvn();
    void setVoice(float level);
    void setCurrentVoiceLevel(int level);
    void resetVoiceLevel();

    const std::vector<std::shared_ptr<ui::ImageView>>& voiceImagesArray() const { return voiceImagesArray_; }
    int updateCounter() const { return updateCounter_; }
    // The step shown, 0 for none.
    int shownLevel() const;

private:
    std::vector<std::shared_ptr<ui::ImageView>> voiceImagesArray_;
    int updateCounter_ = 0;
    float minVoiceValue_ = 0;
    float maxVoiceValue_ = 0;
};
