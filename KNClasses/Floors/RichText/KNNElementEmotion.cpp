/*
 * Gives the record's escape code, or an empty string while no record is set.
 */
#include "KNClasses/Floors/RichText/KNNElementEmotion.h"

std::string KNNElementEmotion::text() const {
    return emotion_ ? emotion_->escapeCode() : std::string();
}
