/*
 * Turns what a tapped row carries into a page pushed on the host's navigation, or into a sheet.
 * Ids arrive as text and are parsed to 64-bit numbers before they reach a route; a message without
 * the expected element opens nothing. Kinds with a typed route use it, the others go by controller
 * name with a dictionary. Phone links are the exception: they raise a sheet whose answer comes
 * later, through a delegate this object holds.
 */
#include "KNClasses/Chat/Dialogue/KSChatDialogueRowActions.h"

#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Groups/GroupsRoutes.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Tessel/TesselRoutes.h"

#include "KCCommon/KCUser.h"
#include "KCCommon/SocketCenter/KSChatPublicAccountManager.h"
#include "KCCommon/SocketCenter/KSRichContentElements.h"
#include "platform/base/Text.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Pasteboard.h"

namespace {

// The phone sheet: call (when the system can), copy.
class KSChatDialoguePhoneSheet final : public ui::ActionSheetDelegate {
public:
    KSChatDialoguePhoneSheet(std::string number, std::string link, bool canCall)
        : number_(std::move(number)), link_(std::move(link)), canCall_(canCall) {}
    // Buttons are told apart by title because the call button is left out when the system cannot
    // call, which moves the copy button's index. The titles must stay equal to those built in
    // openLink; cancel matches neither and does nothing.
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) override {
        const std::string title = sheet.buttonTitleAtIndex(index);
        if (title == "拨打电话" && canCall_) {
            ui::Application::sharedInstance().openURL(link_);
        } else if (title == "复制") {
            ui::Pasteboard::general().setString(number_);
        }
    }

private:
    std::string number_, link_;
    bool canCall_;
};

} // namespace

void KSChatDialogueRowActions::push(const std::string& route, base::Dictionary params) {
    sequence_.check();
    KNNavigation::pushFromNavigation(host_.navigation(), route, base::Value(std::move(params)));
}

void KSChatDialogueRowActions::showSender(const KSChatMessage& message, bool opensSettings) {
    sequence_.check();
    if (opensSettings) {
        host_.openSettings();
        return;
    }
    // Ids stay 64-bit.
    HomeRoutes::kUserHome.pushOn(host_.navigation(), {base::text::longLongValue(message.fromUserId())});
}

void KSChatDialogueRowActions::showGroupInvitation(const KSChatMessage& message) {
    sequence_.check();
    const auto invitation = message.lastElementAs<KSGroupInvitationElement>();
    if (!invitation) {
        return;
    }
    GroupsRoutes::kGroupPage.pushOn(host_.navigation(),
                                    {base::text::longLongValue(invitation->lbsGroupId.value_or("")), std::nullopt});
}

void KSChatDialogueRowActions::showNameCard(const KSChatMessage& message) {
    sequence_.check();
    const auto card = message.lastElementAs<KSNameCardElement>();
    if (!card) {
        return;
    }
    // Ids stay 64-bit.
    const int64_t id = base::text::longLongValue(card->nameCardUserId.value_or(""));
    // Type "0" covers members and pages alike, so the id itself decides between the two homes.
    // Type "100" is a group. With any other type the card opens only if its id is a public
    // account's; otherwise the tap does nothing.
    const std::string type = card->nameCardType.value_or("");
    if (type == "0") {
        if (KCUser::isPageUser(base::Value(id))) {
            HomeRoutes::kPageHome.pushOn(host_.navigation(), {id});
        } else {
            HomeRoutes::kUserHome.pushOn(host_.navigation(), {id});
        }
    } else if (type == "100") {
        GroupsRoutes::kGroupPage.pushOn(host_.navigation(), {id, std::nullopt});
    } else if (KSChatPublicAccountManager::isPublicAccount(static_cast<uint64_t>(id))) {
        push("KNPublicPlatformViewController", {{"publicAccountId", base::Value(std::to_string(id))}});
    }
}

void KSChatDialogueRowActions::showFeedItem(int64_t uid, int64_t blogId, const std::string& userName, int feedType) {
    sequence_.check();
    TesselRoutes::kBlog.pushOn(host_.navigation(), {blogId, uid, userName, feedType});
}

void KSChatDialogueRowActions::showComments(const base::Value& dictionary) {
    sequence_.check();
    KNNavigation::pushFromNavigation(host_.navigation(), "KNNCommentListController", dictionary);
}

void KSChatDialogueRowActions::openLink(const std::string& link) {
    sequence_.check();
    constexpr std::string_view kTel = "tel://";
    if (link.starts_with(kTel)) {
        std::string number = link.substr(kTel.size());
        if (number.starts_with("+86")) {
            number = number.substr(3);
        }
        const bool canCall = ui::Application::sharedInstance().canOpenURL(link);
        std::vector<std::string> buttons;
        if (canCall) {
            buttons.emplace_back("拨打电话");
        }
        buttons.emplace_back("复制");
        // Held in a member so that the delegate outlives this call, since the button is pressed
        // later; the next phone link replaces it.
        phoneListener_ = std::make_shared<KSChatDialoguePhoneSheet>(number, link, canCall);
        ui::ActionSheet::create(number, phoneListener_, "取消", std::nullopt, buttons)->showInView(host_.hostView());
        return;
    }
    // Links of this scheme open nothing here; whatever is left goes to the web page.
    if (link.starts_with("kelvor://")) {
        return;
    }
    push("webView", {{"url", base::Value(link)}});
}
