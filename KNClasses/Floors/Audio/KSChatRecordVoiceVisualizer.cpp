/*
 * Shows a sound level as one picture out of a stack of images laid over each other. Each reading
 * widens the range of values seen so far, is placed in that range as a step from 0 to 5, and the
 * image of that step is unhidden after the others are hidden. Because the range is kept between
 * readings, resetEvn has to run for a fresh scale.
 */
#include "KNClasses/Floors/Audio/KSChatRecordVoiceVisualizer.h"

#include "core/Skin/KCResManager.h"

#include <algorithm>

KSChatRecordVoiceVisualizer::KSChatRecordVoiceVisualizer(const gfx::Rect& frame) : ui::View(frame) {
    setBackgroundColor(gfx::Color::clearColor());
    changeImageArrayForKey(kDefaultImagesKey);
    resetEvn();
}

void KSChatRecordVoiceVisualizer::changeImageArrayForKey(std::string_view key) {
    std::vector<std::string> keys;
    for (const auto& entry : KCResManager::sharedInstance()->stringArrayForKey(key)) {
        keys.push_back(entry);
    }
    // Without a list in the skin, the names chat_record_level_1 to chat_record_level_5 are used.
    if (keys.empty()) {
        for (int i = 1; i <= 5; ++i) {
            keys.push_back("chat_record_level_" + std::to_string(i));
        }
    }
    changeImageArray(keys);
}

void KSChatRecordVoiceVisualizer::changeImageArray(const std::vector<std::string>& keys) {
    for (const auto& view : subviews()) {
        view->removeFromSuperview();
    }
    voiceImagesArray_.clear();
    voiceImagesArray_.reserve(5);
    auto& skin = *KCResManager::sharedInstance();
    for (const auto& key : keys) {
        auto image = std::make_shared<ui::ImageView>(bounds());
        image->setImage(skin.imageForKey(key));
        addSubview(image);
        voiceImagesArray_.push_back(std::move(image));
    }
}

void KSChatRecordVoiceVisualizer::resetEvn() {
    updateCounter_ = 0;
    minVoiceValue_ = 0;
    maxVoiceValue_ = 0;
}

void KSChatRecordVoiceVisualizer::setVoice(float level) {
    ++updateCounter_;
    if (level < minVoiceValue_) {
        minVoiceValue_ = level;
    } else if (level > maxVoiceValue_) {
        maxVoiceValue_ = level;
    }
    int step = 0;
    // The range starts at 0 on both ends, and the test avoids a division by zero. With a range of
    // -40 to 0 one step is 8 wide, so -20 gives 20 / 8 = 2.5, step 2, and 0 gives step 5.
    if (maxVoiceValue_ > minVoiceValue_ && level != minVoiceValue_) {
        step = static_cast<int>((level - minVoiceValue_) / ((maxVoiceValue_ - minVoiceValue_) / 5));
    }
    setCurrentVoiceLevel(step);
}

void KSChatRecordVoiceVisualizer::setCurrentVoiceLevel(int level) {
    resetVoiceLevel();
    level = std::clamp(level, 0, 5);
    // Step 0, or a step beyond the number of images, leaves them all hidden.
    if (level > 0 && static_cast<std::size_t>(level) <= voiceImagesArray_.size()) {
        voiceImagesArray_[static_cast<std::size_t>(level - 1)]->setHidden(false);
    }
}

void KSChatRecordVoiceVisualizer::resetVoiceLevel() {
    for (const auto& image : voiceImagesArray_) {
        image->setHidden(true);
    }
}

int KSChatRecordVoiceVisualizer::shownLevel() const {
    for (std::size_t i = 0; i < voiceImagesArray_.size(); ++i) {
        if (!voiceImagesArray_[i]->isHidden()) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}
