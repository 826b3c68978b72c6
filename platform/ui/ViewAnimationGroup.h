#pragma once
// The open animation blocks of View::animate and View::beginAnimations: while one is open, the view setters
// report each change of an animatable property here, and committing the block turns the changes into basic
// animations on the layers (one per layer and key path, keyed by the path, so that a later block on the same
// property replaces the earlier one, which then stops with finished false).
//
// Internal to the UI layer. Main thread only.

#include "platform/ui/AnimatableValue.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class Layer;

class ViewAnimationGroup {
public:
    struct Settings {
        double duration = 0.2;
        double delay = 0;
        unsigned options = 0;
        double repeatCount = 0;
        bool autoreverses = false;
        bool blocksInteraction = true;
        std::string animationId;
        std::function<void(bool finished)> completion;
        std::function<void(const std::string&)> willStart;
        std::function<void(const std::string&, bool)> didStop;
    };

    static void begin(Settings settings);
    // The innermost open block, or nullptr.
    static Settings* current();
    static void commit();

    // The value to animate from when `layer` changes `keyPath` now; nothing when no block is open (or
    // animations are off), in which case the change is not reported.
    static std::optional<AnimatableValue> captureFrom(const Layer& layer, std::string_view keyPath);
    static void record(Layer& layer, std::string_view keyPath, AnimatableValue from, AnimatableValue to);

    // A transition of `view` around `changes` (made without animating them, unless the options allow animated
    // content), picked by the transition bits of `options`; without a kind it only makes the changes.
    static void transition(View& view, double duration, unsigned options, const std::function<void()>& changes,
                           std::function<void(bool finished)> completion);

    static void setEnabled(bool enabled);
    static bool isEnabled();

    // Test fixtures: closes every block without animating and turns animations back on.
    static void resetForTesting();

private:
    struct Change {
        std::weak_ptr<Layer> layer;
        std::string keyPath;
        AnimatableValue from;
        AnimatableValue to;
    };
    struct Block {
        Settings settings;
        std::vector<Change> changes;
    };
    static std::vector<Block>& blocks();
    static void finish(Block block);
};

} // namespace ui
