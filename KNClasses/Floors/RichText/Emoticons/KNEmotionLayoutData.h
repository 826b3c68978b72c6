#pragma once
// The grid metrics of one emoticon set's pages: origins and steps of the buttons and pictures, their sizes,
// and how many emoticons the set has. The four metrics in use are made by the named makers.

#include "platform/gfx/Geometry.h"

#include <cstdint>

struct KNEmotionLayoutData {
    int32_t emotionCount = 0;
    // Emoticons in one row (the long-press preview counts with it).
    int32_t oneRowCount = 0;
    int32_t buttonOriginalX = 0;
    int32_t emotionOriginalX = 0;
    int32_t buttonOriginalY = 0;
    int32_t emotionOriginalY = 0;
    int32_t buttonXvalueIncrement = 0;
    int32_t buttonYvalueIncrement = 0;
    int32_t emotionXvalueIncrement = 0;
    int32_t emotionYvalueIncrement = 0;
    gfx::Size emotionSize;
    gfx::Size buttonSize;

    // The default set: 6 x 4 small pictures a page.
    static KNEmotionLayoutData defaultLayoutData(int32_t count);
    // The default set on a chat-style page (rows 40 points apart).
    static KNEmotionLayoutData chatDefaultLayoutData(int32_t count);
    // ali and jj: 4 x 2 pictures of 40 points.
    static KNEmotionLayoutData buildBigEmotionLayoutData(int32_t count);
    // The character sets: 4 x 2 pictures of 60 points.
    static KNEmotionLayoutData buildBigEmotionStaticLayoutData(int32_t count);

    // Columns and rows that fit a page of that size (at least one of each).
    int32_t columns(double pageWidth) const;
    int32_t rows(double pageHeight) const;
};
