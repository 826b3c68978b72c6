/*
 * Reads a voice dictionary into the fields of one voice, giving 0 as the fallback for each number.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedVoice.h"

#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"

KNNNewsFeedVoice::KNNNewsFeedVoice(const base::Value& dictionary) {
    if (!dictionary.isDictionary() || dictionary.size() == 0) {
        return;
    }
    using D = NSDictionaryKNAdditions;
    voiceID_ = D::longForKey(dictionary, "voice_id", 0);
    voiceTimeLen_ = D::intForKey(dictionary, "voice_length", 0);
    voiceRate_ = D::intForKey(dictionary, "voice_rate", 0);
    voiceSize_ = D::intForKey(dictionary, "voice_size", 0);
    voicePlayCnt_ = D::intForKey(dictionary, "voice_count", 0);
    // An absent or null URL becomes nullopt, whereas an empty dictionary returns earlier and keeps
    // the empty string the field starts with.
    if (dictionary.contains("voice_url") && !dictionary["voice_url"].isNull()) {
        voiceUrl_ = D::stringForKey(dictionary, "voice_url", "");
    } else {
        voiceUrl_.reset();
    }
}
