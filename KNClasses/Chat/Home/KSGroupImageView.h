#pragma once
// The head picture of a discussion group, composed of up to four members' heads (two side by side, three as
// one over two, four in a square), or the single picture of a location group. Each call rebuilds the heads,
// so a reused row shows only the new group's.
//
// Main thread only.

#include "platform/ui/ImageView.h"

#include <memory>
#include <string>
#include <vector>

class KSGroupImageView : public ui::ImageView {
public:
    static constexpr size_t kMaxHeads = 4;

    static std::shared_ptr<KSGroupImageView> create(const gfx::Rect& frame);
    explicit KSGroupImageView(const gfx::Rect& frame);

    // Fewer than two addresses show the plain group picture.
    void setHeadUrls(const std::vector<std::string>& urls, const gfx::Rect& frame);
    // An empty address shows the plain group picture.
    void setLbsHeadUrl(const std::string& url, const gfx::Rect& frame);

private:
    void clearHeads(const gfx::Rect& frame);
    std::shared_ptr<ui::ImageView> makeHead(const gfx::Rect& frame, const std::string& url);
};
