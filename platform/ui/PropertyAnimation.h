#pragma once
// An animation of one layer property named by a key path (see AnimatableValue.h for the paths).

#include "platform/ui/AnimatableValue.h"
#include "platform/ui/Animation.h"

#include <string>
#include <string_view>

namespace ui {

class PropertyAnimation : public Animation {
public:
    const std::string& keyPath() const { return keyPath_; }
    void setKeyPath(std::string keyPath) { keyPath_ = std::move(keyPath); }
    // Added to the model value instead of replacing it.
    bool isAdditive() const { return additive_; }
    void setAdditive(bool additive) { additive_ = additive; }

    // The value a key path names in a set of layer values; nothing for an unknown path.
    static std::optional<AnimatableValue> valueForKeyPath(const LayerProperties& values, std::string_view keyPath);
    // False (and nothing set) for an unknown path or a value of the wrong kind.
    static bool setValueForKeyPath(LayerProperties& values, std::string_view keyPath, const AnimatableValue& value);

protected:
    explicit PropertyAnimation(std::string keyPath) : keyPath_(std::move(keyPath)) {}
    // The property's model value, and writing a value into the presentation (additive when set).
    std::optional<AnimatableValue> modelValue(const LayerProperties& model) const;
    void write(const AnimatableValue& value, LayerProperties& presentation) const;

private:
    std::string keyPath_;
    bool additive_ = false;
};

} // namespace ui
