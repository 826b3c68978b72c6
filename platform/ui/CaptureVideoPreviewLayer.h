#pragma once
// The camera's picture as a layer: each frame the session hands out becomes the layer's contents, filling its
// frame with the aspect kept and cut at the edges; a portrait layer shows the landscape frames turned upright.
//
// Main thread only.

#include "platform/device/Camera.h"
#include "platform/ui/Layer.h"

#include <memory>

namespace ui {

class CaptureVideoPreviewLayer : public Layer {
public:
    static std::shared_ptr<CaptureVideoPreviewLayer> create(const std::shared_ptr<device::CaptureSession>& session);
    ~CaptureVideoPreviewLayer() override;

    std::shared_ptr<device::CaptureSession> session() const { return session_.lock(); }

private:
    std::weak_ptr<device::CaptureSession> session_;
};

} // namespace ui
