/*
 * Builds the address of a sized picture copy by rewriting the last path component, and starts the
 * download into the view itself.
 */
#include "KNClasses/Home/UserHome/KNNUserHead.h"

#include "core/Picwell/UIImageViewWebCache.h"

std::string KNNUserHead::resetURL(std::string_view url, gfx::Size size) {
    int width = static_cast<int>(size.width);
    int height = static_cast<int>(size.height);
    // Sizes are cut to whole numbers first, and only two zeros bring the default: 50 x 0 stays
    // "w50h0". With 50 x 50, "a/b.jpg" becomes "a/p/m3w50h50q85lt_b.jpg"; an address ending in a
    // slash comes back unchanged.
    if (width == 0 && height == 0) {
        width = 150;
        height = 150;
    }
    const size_t slash = url.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? url : url.substr(slash + 1);
    if (last.empty()) {
        return std::string(url);
    }
    const std::string_view head = url.substr(0, url.size() - last.size());
    return std::string(head) + "p/m3w" + std::to_string(width) + "h" + std::to_string(height) + "q85lt_" +
           std::string(last);
}

void KNNUserHead::setImageWithResetURL(std::string_view url, gfx::Size size, gfx::ImagePtr placeholder) {
    auto self = std::static_pointer_cast<ui::ImageView>(shared_from_this());
    UIImageViewWebCache::setImageWithURL(self, url.empty() ? std::string() : resetURL(url, size),
                                         std::move(placeholder));
}
