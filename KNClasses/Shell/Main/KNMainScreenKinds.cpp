#include "KNClasses/Shell/Main/KNMainScreenKinds.h"

#include "KNClasses/Shell/Screens/KNBaseViewController.h"

namespace {

class BlankScreen : public KNBaseViewController {};

} // namespace

std::shared_ptr<KNMainScreenKinds> KNMainScreenKinds::currentOrDefault() {
    static const auto fallback = std::make_shared<KNMainScreenKinds>();
    auto installed = current();
    return installed ? installed : fallback;
}

std::shared_ptr<ui::ViewController> KNMainScreenKinds::makeBlankScreen() {
    return KNBaseViewController::make<BlankScreen>();
}
