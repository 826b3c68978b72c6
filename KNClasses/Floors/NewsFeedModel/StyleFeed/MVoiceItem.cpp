#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MVoiceItem.h"

#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MFeedRecordReader.h"

void MVoiceItem::getProperty(const base::Value& dictionary) {
    if (!dictionary.isDictionary()) {
        return;
    }
    using R = MFeedRecordReader;
    R::readInt64(dictionary, "voice_id", voiceId_);
    R::readString(dictionary, "voice_url", voiceUrl_);
    R::readInt(dictionary, "voice_length", voiceLength_);
    // The style files once spelt the key with a trailing blank; the plain key wins when both are there.
    R::readInt(dictionary, "voice_size ", voiceSize_);
    R::readInt(dictionary, "voice_size", voiceSize_);
    R::readInt(dictionary, "voice_rate", voiceRate_);
    R::readInt(dictionary, "voice_count", voiceCount_);
}
