#pragma once
// The one full-screen window that dims the screen behind the client's alerts, action sheets, prompts and the
// pop-up panels of the features. A panel goes on it with addToMainWindow and leaves with removeView; panels
// stack, the last one on top, and only the top one takes touches. The window hides when the last panel
// leaves, and the window that was key before it showed becomes key again.
//
// The panels animate themselves: the window's alpha is set to 0 whenever a panel arrives, and the panel's
// show animation brings it to 1; reduceAlphaIfEmpty, called inside the dismissal animation of the last panel,
// fades it out again.
//
// Panel controllers (alert, sheet) are not views: while their panel shows, the window keeps them alive
// (keepAlive / letGo), so that callers may show one and forget it.
//
// Not for: the platform's own alerts (ui::AlertWindow).
//
// Main thread only.

#include "platform/base/PassKey.h"
#include "platform/ui/Window.h"

#include <memory>
#include <vector>

class BlockBackground : public ui::Window {
public:
    static constexpr double kDimmingAlpha = 0.5;

    // The one window, made on first use over the main screen's bounds; hidden and untouchable until a panel
    // arrives.
    static std::shared_ptr<BlockBackground> sharedInstance();
    // Only sharedInstance() makes one.
    BlockBackground(base::PassKey<BlockBackground>, const gfx::Rect& frame);
    BlockBackground(const BlockBackground&) = delete;
    BlockBackground& operator=(const BlockBackground&) = delete;
    ~BlockBackground() override;

    // Shows the window (alpha 0, touchable, key), makes the current top panel untouchable and puts `view` on
    // top.
    void addToMainWindow(const ui::ViewPtr& view);
    // Takes `view` off; the panel below takes touches again, or, after the last one, the window hides and
    // gives the key role back.
    void removeView(const ui::ViewPtr& view);
    // With only the leaving panel left: alpha 0 and untouchable (inside that panel's dismissal animation).
    void reduceAlphaIfEmpty();

    // Holds `owner` until letGo is called with it: the controller of a panel that shows.
    void keepAlive(std::shared_ptr<void> owner);
    void letGo(const void* owner);
    // The end of a shown panel: takes it off (clearing `panel`) and lets go of its controller, which this may
    // destroy.
    void finishPanel(ui::ViewPtr& panel, const void* owner);
    // A panel whose controller goes away while the panel is still on the window (made and never shown): it
    // leaves, so that the window does not keep swallowing every touch.
    static void dropOrphan(const ui::ViewPtr& panel);
    size_t heldOwnerCount() const { return owners_.size(); }

    // Test fixtures: the window, its panels and the held controllers go; the next sharedInstance is new.
    static void resetForTesting();

private:
    std::vector<std::shared_ptr<void>> owners_;
    std::weak_ptr<ui::Window> previousKey_;
};
