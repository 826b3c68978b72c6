/*
 * Shows a capture session's frames in a layer: create installs a handler on the session that makes
 * each frame the layer's contents, and the destructor takes that handler off again. Both the
 * handler's pointer to the layer and the layer's pointer to the session are weak, so neither keeps
 * the other alive.
 */
#include "platform/ui/CaptureVideoPreviewLayer.h"

#include "platform/ui/Transaction.h"

#include "platform/gfx/ImageOps.h"

#include <numbers>

namespace ui {

std::shared_ptr<CaptureVideoPreviewLayer>
CaptureVideoPreviewLayer::create(const std::shared_ptr<device::CaptureSession>& session) {
    auto layer = std::make_shared<CaptureVideoPreviewLayer>();
    layer->setContentsGravity(ContentsGravity::ResizeAspectFill);
    layer->setMasksToBounds(true);
    layer->session_ = session;
    if (session) {
        std::weak_ptr<CaptureVideoPreviewLayer> weak = layer;
        session->setPreviewHandler([weak](const gfx::ImagePtr& frame) {
            if (const auto shown = weak.lock()) {
                // The sensor's landscape picture stands upright in a portrait layer, turned a quarter clockwise.
                const gfx::Size size = shown->bounds().size;
                // A 1280 by 720 frame is turned in a 320 by 568 layer and left alone in a 568 by
                // 320 one. A null frame is never turned.
                const bool turn = frame && size.height > size.width && frame->size().width > frame->size().height;
                // A live picture, not a cross-fade between frames.
                Transaction::begin();
                Transaction::setDisableActions(true);
                shown->setContents(turn ? gfx::ImageOps::rotated(frame, std::numbers::pi / 2) : frame);
                Transaction::commit();
            }
        });
    }
    return layer;
}

CaptureVideoPreviewLayer::~CaptureVideoPreviewLayer() {
    if (const auto session = session_.lock()) {
        session->setPreviewHandler(nullptr);
    }
}

} // namespace ui
