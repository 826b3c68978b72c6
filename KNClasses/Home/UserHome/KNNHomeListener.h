#pragma once
// What the home screens' listeners share: a screen held weakly, so that a call after it went does nothing and
// answers what an absent delegate would; and the grids' listener, which the homes and the visitors screen use.
//
// Main thread only.

#include "KNClasses/Home/UserHome/KNGridView.h"

#include "platform/base/MainThread.h"

#include <memory>
#include <utility>

// A listener of one screen, which it holds weakly.
template <class Home> class KNNHomeListener {
public:
    explicit KNNHomeListener(std::weak_ptr<Home> home) : home_(std::move(home)) {}

protected:
    template <class F> void with(F&& work) const {
        base::assertMainThread();
        if (const auto home = home_.lock()) {
            work(*home);
        }
    }
    // The home's answer while it lives, the fallback after.
    template <class R, class F> R ask(R fallback, F&& work) const {
        base::assertMainThread();
        const auto home = home_.lock();
        return home ? work(*home) : fallback;
    }
    std::weak_ptr<Home> home_;
};

// A screen's grids (albums, visitors): their cells and taps.
template <class Screen>
class KNNGridListener final : public KNGridDataSourceDelegate,
                              public KNGridViewDelegate,
                              public KNNHomeListener<Screen> {
public:
    using KNNHomeListener<Screen>::KNNHomeListener;
    ui::ViewPtr instanceGridCellWithFrame(const gfx::Rect& frame, const std::any& data) override {
        return this->ask(ui::ViewPtr(), [&](Screen& screen) { return screen.instanceGridCellWithFrame(frame, data); });
    }
    void gridViewItemSelected(int32_t index, const std::any& data) override {
        this->with([&](Screen& screen) { screen.gridViewItemSelected(index, data); });
    }
};
