/*
 * Reduces an element array to single answers through the elements' virtual methods, either by
 * walking it or by asking the last element. Pointers are dereferenced unchecked, so the array must
 * hold no null.
 */
#include "KNClasses/Floors/RichText/KNNElements.h"

#include <algorithm>
#include <cfloat>

std::string KNNElements::joinedText(const KNNElementArray& elements) {
    std::string joined;
    for (const auto& element : elements) {
        joined += element->text();
    }
    return joined;
}

gfx::Point KNNElements::lastLineTopRight(const KNNElementArray& elements) {
    return elements.empty() ? gfx::Point{} : elements.back()->lastLineTopRight();
}

gfx::Rect KNNElements::lastElementFrame(const KNNElementArray& elements) {
    return elements.empty() ? gfx::Rect{} : elements.back()->lastElementFrame();
}

std::optional<gfx::Size> KNNElements::coveredSize(const KNNElementArray& elements) {
    if (elements.empty()) {
        return std::nullopt;
    }
    // Starting at FLT_MAX lets the first top replace it. With tops 10 and 31, bottoms 26 and 47
    // and rights 200 and 80, the size is 200 by 37.
    double smallestTop = FLT_MAX;
    double largestBottom = 0;
    double largestRight = 0;
    for (const auto& element : elements) {
        smallestTop = std::min(smallestTop, element->top());
        largestBottom = std::max(largestBottom, element->bottom());
        largestRight = std::max(largestRight, element->right());
    }
    return gfx::Size{largestRight, largestBottom - smallestTop};
}

void KNNElements::insert(KNNElementArray& elements, const KNNElementPtr& element, size_t index) {
    // An index equal to the size or beyond it appends, so the iterator never passes the end.
    if (index < elements.size()) {
        elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(index), element);
    } else {
        elements.push_back(element);
    }
}
