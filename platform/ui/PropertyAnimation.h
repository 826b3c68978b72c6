#pragma once
// An animation of one layer property named by a key path (see AnimatableValue.h for the paths).

#include "platform/ui/AnimatableValue.h"
#include "platform/ui/Animation.h"

#include <string>

namespace ui {

class PropertyAnimation : public Animation {
public:
    const std::string& keyPath() const { return keyPath_; }
    void setKeyPath(std::string keyPath) { keyPath_ = std::move(keyPath); }
    // Added to the model value instead of replacing it.
    bool isAdditive() const { return additive_; }
    void setAdditive(bool additive) { additive_ = additive; }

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
