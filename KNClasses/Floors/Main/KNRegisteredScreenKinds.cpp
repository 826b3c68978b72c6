/*
 * Tells what kind a screen is by asking the factory about class names, so the screen classes
 * themselves need not be included here. The kind questions go through isAny, and each call first
 * checks the sequence it runs on.
 */
#include "KNClasses/Floors/Main/KNRegisteredScreenKinds.h"

#include "KNClasses/Floors/Main/KNMainScreenKinds.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

namespace {

// Stops at the first name that matches; an empty list gives false.
bool isAny(const ui::ViewController& screen, std::initializer_list<std::string_view> classNames) {
    for (const std::string_view name : classNames) {
        if (KNControllerFactory::isKindOfClass(&screen, name)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool KNRegisteredScreenKinds::isRotating(const ui::ViewController& screen) const {
    sequence_.check();
    return isAny(screen, {"KNTesVideoViewController", "KNPhotoViewController"});
}

bool KNRegisteredScreenKinds::isInstantMessage(const ui::ViewController& screen) const {
    sequence_.check();
    // The empty chat list counts as instant messaging too, though its class name isn't in the
    // list.
    return isAny(screen, {"KNInstantMessageViewController"}) || KNMainScreenKinds::isEmptyChatList(screen);
}

bool KNRegisteredScreenKinds::isPublicHome(const ui::ViewController& screen) const {
    sequence_.check();
    return isAny(screen, {"KNPublicHomeViewController", "KNNPublicPageHomeViewController"});
}

std::shared_ptr<KNNavigationBar> KNRegisteredScreenKinds::navBarOf(const ui::ViewController& screen) const {
    sequence_.check();
    (void)screen;
    return nullptr;
}
