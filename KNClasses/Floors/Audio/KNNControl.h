#pragma once
// The skinned base control: follows skin changes from its first use to its destruction, like KNView does for
// views. Make it with KNNControl::make<T>(...).

#include "KNClasses/Floors/Shell/Screens/KNSkinRegistration.h"

#include "core/Skin/KCResChangeSkinProtocol.h"

#include "platform/ui/Control.h"

#include <memory>

class KNNControl : public ui::Control, public KCResChangeSkinProtocol {
public:
    template <class T, class... Args> static std::shared_ptr<T> make(Args&&... args) {
        auto control = std::make_shared<T>(std::forward<Args>(args)...);
        control->skinRegistration_.registerObject(std::static_pointer_cast<KCResChangeSkinProtocol>(control));
        return control;
    }

    explicit KNNControl(const gfx::Rect& frame = {}) : ui::Control(frame) {}
    void changeSkinAction(KCResManager& manager) override { (void)manager; }

private:
    KNSkinRegistration skinRegistration_;
};
