#pragma once
// The asker that stands for one view in the image manager: every request of a view goes through the same
// asker, so that a view that asks again (a reused cell) or cancels drops all its earlier requests, whatever
// they were for. The asker holds its view weakly; a view that has gone gets nothing, and its asker is
// dropped with its requests the next time any view asks.
//
// Main thread. Used by the view bindings (UIImageViewWebCache, UIButtonWebCache); not for screens.

#include "core/Picwell/PicwellManager.h"

#include "platform/ui/View.h"
#include "platform/base/SequenceChecker.h"

#include <functional>
#include <memory>

class PicwellViewAsker : public PicwellManagerDelegate {
public:
    // Shows a partial or final picture on the view; `userInfo` is the request's user object.
    using Apply = std::function<void(ui::View& view, const gfx::ImagePtr& image, const base::Value& userInfo)>;

    // The view's asker, made on its first request.
    static std::shared_ptr<PicwellViewAsker> forView(const std::shared_ptr<ui::View>& view, const Apply& apply);
    // The view's asker when it has one.
    static std::shared_ptr<PicwellViewAsker> existing(const ui::View& view);

    PicwellViewAsker(std::weak_ptr<ui::View> view, Apply apply) : view_(std::move(view)), apply_(std::move(apply)) {}

    void webImageManagerDidFinishWithImageForURLUserInfo(PicwellManager& manager, const gfx::ImagePtr& image,
                                                         const std::string& url, const base::Value& userInfo) override;
    void webImageManagerDidProgressWithPartialImageForURLUserInfo(PicwellManager& manager, const gfx::ImagePtr& image,
                                                                  const std::string& url,
                                                                  const base::Value& userInfo) override;

private:
    void show(const gfx::ImagePtr& image, const base::Value& userInfo);

    std::weak_ptr<ui::View> view_;
    Apply apply_;
    base::SequenceChecker sequence_;
};
