/*
 * Gives a mention's text: "@Tom" with id 42 reads "@Tom(42)".
 */
#include "KNClasses/Floors/RichText/KNNElementAt.h"

std::string KNNElementAt::text() const {
    if (textEleArray().empty()) {
        return {};
    }
    return atText() + "(" + std::to_string(userId_) + ")";
}
