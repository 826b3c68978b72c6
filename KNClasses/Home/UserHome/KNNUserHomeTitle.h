#pragma once
// The title bar over a home's grid sub-page (visitors, albums): one line of text on the home's title stripe.
//
// Main thread only.

#include "platform/ui/Label.h"

#include <memory>
#include <string>

class KNNUserHomeTitle : public ui::View {
public:
    static constexpr double kHeight = 27;

    static std::shared_ptr<KNNUserHomeTitle> create(const gfx::Rect& frame, const std::string& title);
    explicit KNNUserHomeTitle(const gfx::Rect& frame);

    const std::shared_ptr<ui::Label>& title() const { return title_; }

private:
    std::shared_ptr<ui::Label> title_;
};
