#pragma once
// The result of one markup parse: the processed display text, its markup records in text order (consumers
// may add more), and the input as it was.

#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupBase.h"

#include <memory>
#include <string>
#include <vector>

struct KNNMarkupValue {
    std::string markupStr;
    std::vector<std::shared_ptr<KNNMarkupBase>> markupElements;
    std::string originalStr;
};
