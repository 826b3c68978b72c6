#pragma once
// The titles of the client's alerts on screen, oldest first (each alert's first label).

#include "KNClasses/Floors/Components/Alert/BlockBackground.h"

#include "platform/ui/Label.h"

#include <memory>
#include <string>
#include <vector>

namespace accountstest {

inline std::vector<std::string> shownAlertTitles() {
    std::vector<std::string> titles;
    for (const auto& panel : BlockBackground::sharedInstance()->subviews()) {
        for (const auto& part : panel->subviews()) {
            if (auto label = std::dynamic_pointer_cast<ui::Label>(part)) {
                titles.push_back(label->text());
                break;
            }
        }
    }
    return titles;
}

} // namespace accountstest
