#include "KNClasses/Home/UserHome/KNNProfileEditViewControllers.h"

#include "KNClasses/Home/UserHome/KNNProfileModel.h"
#include "KNClasses/Home/UserHome/KNNProfileView.h"

#include "core/Skin/KCResManager.h"

#include "platform/gfx/Screen.h"

namespace {

constexpr double kProfileEditSide = 10;
constexpr double kProfileEditRowHeight = 40;

// The profile reply around a section's entries, so that the profile's own rows describe them.
base::Value profileEditInfo(int32_t tag, const base::Value& data) {
    static constexpr std::string_view kKeys[] = {"", "", "", "workplace_list", "contact", "personal_info"};
    if (tag == 1 || tag == 2) {
        return data;
    }
    base::Value info(base::Dictionary{});
    if (tag > 2 && tag <= 5) {
        info.set(std::string(kKeys[tag]), data);
    }
    return info;
}

} // namespace

KNNProfileEditViewController::KNNProfileEditViewController(int32_t sectionTag, std::string title)
    : sectionTag_(sectionTag) {
    setTitle(std::move(title));
}

void KNNProfileEditViewController::loadView() {
    KNNavigationViewController::loadView();
    const gfx::Size screen = gfx::Screen::size();
    view()->setFrame({0, 0, screen.width, screen.height - 20});
    const auto skin = KCResManager::getInstance();
    view()->setBackgroundColor(skin->colorForKey("profileBackgroundColor").value_or(gfx::Color::white(0.95)));
    content_ = ui::ScrollView::create({0, 44, screen.width, screen.height - 20 - 44});
    content_->setBackgroundColor(gfx::Color::clearColor());
    view()->addSubview(content_);

    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& section : KNNProfileModel::sectionsOf(profileEditInfo(sectionTag_, originSource_), true)) {
        if (section.tag == sectionTag_) {
            rows = section.rows;
        }
    }
    if (rows.empty()) {
        rows.emplace_back("", "尚未填写");
    }
    auto block = KNNProfileView::rowsBlock(gfx::Point(kProfileEditSide, 12), screen.width - 2 * kProfileEditSide, rows,
                                           kProfileEditRowHeight);
    content_->addSubview(block);
    content_->setContentSize({screen.width, block->frame().maxY() + 12});
}
