#include "KNClasses/Shell/Main/KNMainScreenKinds.h"

#include "KNClasses/Shell/Screens/KNBaseViewController.h"

namespace {

class BlankScreen : public KNBaseViewController {};
class TalkListStandIn : public KNBaseViewController {};

} // namespace

std::shared_ptr<KNMainScreenKinds> KNMainScreenKinds::currentOrDefault() {
    static const auto fallback = std::make_shared<KNMainScreenKinds>();
    auto installed = current();
    return installed ? installed : fallback;
}

std::shared_ptr<ui::ViewController> KNMainScreenKinds::makeBlankScreen() {
    return KNBaseViewController::make<BlankScreen>();
}

std::shared_ptr<ui::ViewController> KNMainScreenKinds::makeTalkListStandIn() {
    return KNBaseViewController::make<TalkListStandIn>();
}

bool KNMainScreenKinds::isTalkListStandIn(const ui::ViewController& screen) {
    return dynamic_cast<const TalkListStandIn*>(&screen) != nullptr;
}
