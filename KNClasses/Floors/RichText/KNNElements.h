#pragma once
// What the rich text and the label both read off an element array: the joined text, where the last line
// ends, the area the elements cover, and the insertion rule of compositions.

#include "KNClasses/Floors/RichText/KNNElementBase.h"

#include <optional>

struct KNNElements {
    // The texts of the elements in order (what Copy takes).
    static std::string joinedText(const KNNElementArray& elements);
    // Of the last element; zero without elements.
    static gfx::Point lastLineTopRight(const KNNElementArray& elements);
    static gfx::Rect lastElementFrame(const KNNElementArray& elements);
    // Width: the largest right edge (from x = 0); height: the largest bottom less the smallest top. Nothing
    // without elements.
    static std::optional<gfx::Size> coveredSize(const KNNElementArray& elements);
    // At the index when it lies within the elements, else at the end.
    static void insert(KNNElementArray& elements, const KNNElementPtr& element, size_t index);
};
