#include "KNClasses/Chat/Muc/KNChatRoomsWiring.h"

#include "KNClasses/Chat/ChatRoutes.h"

#include "KNClasses/Chat/Background/KNChatBackgroundSettingViewController.h"
#include "KNClasses/Chat/Muc/KNChatMucRecommendFriendsViewController.h"
#include "KNClasses/Chat/Muc/KNChatMucRoomInfoViewController.h"
#include "KNClasses/Chat/Pickers/KNChatCardMucFriendsViewController.h"
#include "KNClasses/Chat/Pickers/KNChatFriendsViewController.h"
#include "KNClasses/Chat/Pickers/KNChatMucAllGroupViewController.h"
#include "KNClasses/Chat/Pickers/KNChatMucFriendsViewController.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"

namespace {

// [target id, name, is group (bool), add members (bool, optional)].
template <class Picker> KNControllerClass roomsWiringPickerClass(std::string name) {
    auto screenClass = KNControllerClass::of<Picker>(std::move(name));
    screenClass.initialisers.emplace(
        KNChatRoomsWiring::kInitWithRoomId, [](const base::Array& arguments) -> KNControllerClass::ScreenPtr {
            auto picker = KNBaseViewController::make<Picker>();
            const auto argument = [&arguments](size_t index) {
                return index < arguments.size() ? arguments[index] : base::Value();
            };
            const auto target = argument(0).asString();
            picker->initWithRoomId(target ? std::optional<std::string>(*target) : std::nullopt,
                                   std::string(argument(1).asString().value_or("")),
                                   argument(2).asBool().value_or(false));
            if constexpr (std::is_same_v<Picker, KNChatMucFriendsViewController>) {
                picker->setBAddMemeber(argument(3).asBool().value_or(false));
            }
            return picker;
        });
    return screenClass;
}

// [the group in the client's keys, recommend (bool)]: the picker recommends the group from its page.
template <class Picker> void roomsWiringGroupInitialiser(KNControllerClass& screenClass) {
    screenClass.initialisers.emplace(
        std::string(ChatRoutes::kInitWithGroup), [](const base::Array& arguments) -> KNControllerClass::ScreenPtr {
            auto picker = KNBaseViewController::make<Picker>();
            const base::Value group = arguments.empty() ? base::Value() : arguments[0];
            picker->initWithGroup(KNGroupItem::initWithDictionary(group),
                                  arguments.size() > 1 && arguments[1].asBool().value_or(false));
            return picker;
        });
}

} // namespace

void KNChatRoomsWiring::install() {
    auto friendsPicker = roomsWiringPickerClass<KNChatMucFriendsViewController>("KNChatMucFriendsViewController");
    roomsWiringGroupInitialiser<KNChatMucFriendsViewController>(friendsPicker);
    KNControllerFactory::registerClass(std::move(friendsPicker));
    KNControllerFactory::registerClass(
        roomsWiringPickerClass<KNChatCardMucFriendsViewController>("KNChatCardMucFriendsViewController"));
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNChatFriendsViewController>("KNChatFriendsViewController"));
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNChatMucAllGroupViewController>("KNChatMucAllGroupViewController"));
    auto recentPicker =
        KNControllerClass::of<KNChatMucRecommendFriendsViewController>("KNChatMucRecommendFriendsViewController");
    roomsWiringGroupInitialiser<KNChatMucRecommendFriendsViewController>(recentPicker);
    KNControllerFactory::registerClass(std::move(recentPicker));
    // Pushed above a conversation by its settings.
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNChatBackgroundSettingViewController>("KNChatBackgroundSettingViewController"));
    KNChatMucRoomInfoViewController::registerClass();
    const std::string room(KNChatMucRoomInfoViewController::kClassName);
    KNControllerFactory::registerControllerWithURL(room, room);
}
