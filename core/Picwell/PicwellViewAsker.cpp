/*
 * Keeps a process-wide registry from view address to asker, so that repeated requests of one view
 * reach the image manager under one delegate. A binding calls forView() to get the asker and hands
 * it to the manager; the manager's partial and final callbacks both end in show(), which runs the
 * stored function on the view if it still lives. The registry owns the askers while entries and
 * askers hold the view weakly, so neither keeps a view alive.
 */
#include "core/Picwell/PicwellViewAsker.h"

#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <unordered_map>

namespace {

struct Registered {
    std::weak_ptr<ui::View> view;
    std::shared_ptr<PicwellViewAsker> asker;
};

// By address; the weak reference tells a live view from a new one at a freed address.
std::unordered_map<const ui::View*, Registered>& registry() {
    static base::NoDestructor<std::unordered_map<const ui::View*, Registered>> askers;
    // Registered once, on the first use of the registry; the captureless lambda can reach askers
    // because it is a static.
    static const base::ResetRegistry::Registration reset("PicwellViewAsker", [] { askers->clear(); });
    return *askers;
}

// Cancels before erasing, because the entry holds the asker that the manager needs to find the
// requests.
void dropGoneViews() {
    auto& askers = registry();
    for (auto it = askers.begin(); it != askers.end();) {
        if (it->second.view.expired()) {
            PicwellManager::sharedManager()->cancelForDelegate(it->second.asker);
            it = askers.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace

std::shared_ptr<PicwellViewAsker> PicwellViewAsker::forView(const std::shared_ptr<ui::View>& view, const Apply& apply) {
    base::assertMainThread();
    // Must come before the lookup: a new view at a freed address would otherwise find the old
    // view's asker, whose weak reference can no longer be locked.
    dropGoneViews();
    auto& entry = registry()[view.get()];
    // Only the first call for a view stores its function; later calls get the same asker and their
    // `apply` is not used.
    if (!entry.asker) {
        entry.view = view;
        entry.asker = std::make_shared<PicwellViewAsker>(view, apply);
    }
    return entry.asker;
}

std::shared_ptr<PicwellViewAsker> PicwellViewAsker::existing(const ui::View& view) {
    base::assertMainThread();
    auto found = registry().find(&view);
    // Nothing is purged here, so an entry left by an earlier view at this address has to be told
    // apart by its expired reference.
    if (found == registry().end() || found->second.view.expired()) {
        return nullptr;
    }
    return found->second.asker;
}

void PicwellViewAsker::webImageManagerDidFinishWithImageForURLUserInfo(PicwellManager&, const gfx::ImagePtr& image,
                                                                       const std::string&,
                                                                       const base::Value& userInfo) {
    sequence_.check();
    show(image, userInfo);
}

void PicwellViewAsker::webImageManagerDidProgressWithPartialImageForURLUserInfo(PicwellManager&,
                                                                                const gfx::ImagePtr& image,
                                                                                const std::string&,
                                                                                const base::Value& userInfo) {
    sequence_.check();
    show(image, userInfo);
}

void PicwellViewAsker::show(const gfx::ImagePtr& image, const base::Value& userInfo) {
    sequence_.check();
    base::assertMainThread();
    // The locked pointer keeps the view alive until apply_ returns.
    if (auto view = view_.lock()) {
        apply_(*view, image, userInfo);
    }
}
