#pragma once
// Base of the text-input tests: the UI fixture plus a keyboard, edit menu and pasteboard that start down,
// empty and unused, and a recorder of the notices the text classes post.

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Pasteboard.h"
#include "tests/platform/ui/UiFixture.h"

#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

class TextInputTest : public UiTest {
protected:
    ui::Keyboard& keyboard() { return ui::Keyboard::sharedInstance(); }

    // Records every post of the names, in order, with its user info.
    void record(std::initializer_list<std::string_view> names) {
        for (std::string_view name : names) {
            tokens_.push_back(
                base::NotificationCenter::defaultCenter().addObserver(name, [this](const base::Notification& n) {
                    notices.push_back(n.name());
                    infos.push_back(n.userInfo());
                }));
        }
    }

    std::vector<std::string> notices;
    std::vector<base::Value> infos;

private:
    std::vector<base::ObserverToken> tokens_;
};

} // namespace testsupport
