/*
 * Connects the chat pickers and group pages to the controller factory, and the feed's share to the
 * chat screens. install registers each screen class by name; some also get initialisers that turn
 * an untyped argument array into a typed call on a new screen. The feed share is a separate object
 * handed to KNChatFeedShare, which lets the feed open a picker or a confirmation card through that
 * interface alone. A class description must be complete before it is moved into the factory.
 */
#include "KNClasses/Chat/Muc/KNChatRoomsWiring.h"

#include "KNClasses/Chat/ChatRoutes.h"

#include "KNClasses/Chat/Background/KNChatBackgroundSettingViewController.h"
#include "KNClasses/Chat/Dialogue/KSChatNewsFeedAlert.h"
#include "KNClasses/Chat/Muc/KNChatMucRecommendFriendsViewController.h"
#include "KNClasses/Chat/Muc/KNChatMucRoomInfoViewController.h"
#include "KNClasses/Chat/Pickers/KNChatCardMucFriendsViewController.h"
#include "KNClasses/Chat/Pickers/KNChatFriendsViewController.h"
#include "KNClasses/Chat/Pickers/KNChatMucAllGroupViewController.h"
#include "KNClasses/Chat/Pickers/KNChatMucFriendsViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "platform/ui/NavigationController.h"

namespace {

// [target id, name, is group (bool), add members (bool, optional)].
template <class Picker> KNControllerClass roomsWiringPickerClass(std::string name) {
    auto screenClass = KNControllerClass::of<Picker>(std::move(name));
    screenClass.initialisers.emplace(
        KNChatRoomsWiring::kInitWithRoomId, [](const base::Array& arguments) -> KNControllerClass::ScreenPtr {
            auto picker = KNBaseViewController::make<Picker>();
            // Reads past the end as an empty value, so callers may leave out trailing arguments.
            const auto argument = [&arguments](size_t index) {
                return index < arguments.size() ? arguments[index] : base::Value();
            };
            // A missing target stays nullopt, which the picker can tell from an empty string. The
            // other arguments fall back to an empty name and false: an array with an id, a name
            // and true means a group without adding members.
            const auto target = argument(0).asString();
            picker->initWithRoomId(target ? std::optional<std::string>(*target) : std::nullopt,
                                   std::string(argument(1).asString().value_or("")),
                                   argument(2).asBool().value_or(false));
            // Decided at compile time, so the other picker classes need no setBAddMemeber.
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
            // An empty array still makes a picker; initWithDictionary is then given an empty
            // value.
            const base::Value group = arguments.empty() ? base::Value() : arguments[0];
            // The size is tested before index 1 is read, so a missing flag counts as not
            // recommending.
            picker->initWithGroup(KNGroupItem::initWithDictionary(group),
                                  arguments.size() > 1 && arguments[1].asBool().value_or(false));
            return picker;
        });
}

// The feed's share into a chat: the pickers of this folder and the conversation's confirmation card.
class RoomsWiringFeedShare final : public KNChatFeedShare {
public:
    // Opens the recent conversations or the friend picker, depending on recentChats. Both get the
    // message and the feed's delegate before the push, so they are already set when the screen
    // comes up.
    void pickConversation(const std::shared_ptr<ui::NavigationController>& navigation, bool recentChats,
                          const std::shared_ptr<KSChatMessage>& message,
                          const std::weak_ptr<KNNewsFeedToTalkDelegate>& delegate) override {
        // Without a navigation controller there is nothing to push onto, so the request is dropped
        // and the delegate is not told.
        if (!navigation) {
            return;
        }
        if (recentChats) {
            auto picker = KNBaseViewController::make<KNChatMucRecommendFriendsViewController>();
            // No group and no recommending: this picker is used here only to choose where the
            // message goes.
            picker->initWithGroup(nullptr, false);
            picker->setForwardMsg(message);
            picker->setNewsFeedDelegate(delegate);
            navigation->pushViewController(picker, true);
            return;
        }
        auto picker = KNBaseViewController::make<KNChatMucFriendsViewController>();
        picker->setNewsFeedDelegate(delegate);
        picker->setForwardMsg(message);
        navigation->pushViewController(picker, true);
    }

    // The message and delegate are attached before show, so the card has them by the time the user
    // can answer it. The card is also returned, for the caller to hold or control.
    std::shared_ptr<KNChatFeedShareCard>
    showCard(const Preview& preview, const std::shared_ptr<KSChatMessage>& message,
             const std::shared_ptr<KSChatNewsFeedAlertDelegate>& delegate) override {
        auto card = KSChatNewsFeedAlert::alertViewWith(preview.title, preview.messageTitle, preview.message,
                                                       preview.imageUrl, preview.type);
        card->setChatMessage(message);
        card->setNewsFeedDelegate(delegate);
        card->show();
        return card;
    }
};

} // namespace

// Can be called alone to provide just the share, without registering the screens; install includes
// it.
void KNChatRoomsWiring::installFeedShare() {
    KNChatFeedShare::install(std::make_shared<RoomsWiringFeedShare>());
}

// Meant to run before any of these screens is asked for by name, since the factory learns of them
// here.
void KNChatRoomsWiring::install() {
    installFeedShare();
    // This picker can be opened in two ways, by room id or by group, so the second initialiser is
    // added to the same description before it is moved away.
    auto friendsPicker = roomsWiringPickerClass<KNChatMucFriendsViewController>("KNChatMucFriendsViewController");
    roomsWiringGroupInitialiser<KNChatMucFriendsViewController>(friendsPicker);
    KNControllerFactory::registerClass(std::move(friendsPicker));
    KNControllerFactory::registerClass(
        roomsWiringPickerClass<KNChatCardMucFriendsViewController>("KNChatCardMucFriendsViewController"));
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNChatFriendsViewController>("KNChatFriendsViewController"));
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNChatMucAllGroupViewController>("KNChatMucAllGroupViewController"));
    // Gets the group initialiser only; unlike the friend pickers it has none that takes a room id.
    auto recentPicker =
        KNControllerClass::of<KNChatMucRecommendFriendsViewController>("KNChatMucRecommendFriendsViewController");
    roomsWiringGroupInitialiser<KNChatMucRecommendFriendsViewController>(recentPicker);
    KNControllerFactory::registerClass(std::move(recentPicker));
    // Pushed above a conversation by its settings.
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNChatBackgroundSettingViewController>("KNChatBackgroundSettingViewController"));
    // The page registers itself under kClassName. The mapping below uses that same string both as
    // the URL and as the class name, so the two cannot drift apart.
    KNChatMucRoomInfoViewController::registerClass();
    const std::string room(KNChatMucRoomInfoViewController::kClassName);
    KNControllerFactory::registerControllerWithURL(room, room);
}
