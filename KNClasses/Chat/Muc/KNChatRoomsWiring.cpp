#include "KNClasses/Chat/Muc/KNChatRoomsWiring.h"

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

} // namespace

void KNChatRoomsWiring::install() {
    KNControllerFactory::registerClass(
        roomsWiringPickerClass<KNChatMucFriendsViewController>("KNChatMucFriendsViewController"));
    KNControllerFactory::registerClass(
        roomsWiringPickerClass<KNChatCardMucFriendsViewController>("KNChatCardMucFriendsViewController"));
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNChatFriendsViewController>("KNChatFriendsViewController"));
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNChatMucAllGroupViewController>("KNChatMucAllGroupViewController"));
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNChatMucRecommendFriendsViewController>("KNChatMucRecommendFriendsViewController"));
    // Pushed above a conversation by its settings.
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNChatBackgroundSettingViewController>("KNChatBackgroundSettingViewController"));
    KNChatMucRoomInfoViewController::registerClass();
    const std::string room(KNChatMucRoomInfoViewController::kClassName);
    KNControllerFactory::registerControllerWithURL(room, room);
}
