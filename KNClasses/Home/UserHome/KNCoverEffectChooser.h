#pragma once
// The strip of nine cover effects (original, bubbles, fireflies, petals, fire, snow, drizzle, hearts, stars)
// under a cover being edited: a selection mark over the chosen position and one button per effect with its
// picture and title. Position 2 stands for effect 9 (fireflies); effect 2 has no position.
//
// Main thread only.

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

class KNCoverEffectChooser {
public:
    static constexpr int kStripTag = 10020;
    static constexpr int kMarkTag = 10033;
    static constexpr int kPositions = 9;
    static constexpr double kStep = 72;

    // The title of an effect; empty for effect 2 and unknown ones.
    static std::string_view EmitterString(int32_t effect);
    static int32_t effectForPosition(int position) { return position == 2 ? 9 : position; }
    // The strip's offset that shows a selection (an effect number; 9 stands for position 2).
    static double computeOffset(int32_t selected);

    // The strip with its mark on the selection; a tapped button calls onChoose with its position.
    static std::shared_ptr<ui::ScrollView> EmitterLayerScrollView(int32_t selected, double width,
                                                                  std::function<void(int position)> onChoose);
    // Moves the mark of the strip to the position, in 0.15 s.
    static void moveMark(ui::ScrollView& strip, int position);
};
