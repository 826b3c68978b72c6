/*
 * Opens conversations through one replaceable function shared by the whole process, or by a
 * navigation push when none is set. Callers build the parameters with dialogueParams and hand them
 * to openDialogue together with the message. Recommending a group is a separate path: it first
 * pops to the group's page, then asks, and sends from the alert's confirm button alone.
 */
#include "KNClasses/Chat/Pickers/KNChatPickerRoutes.h"

#include "platform/ui/ViewController.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Components/Widgets/HUDShortcuts.h"
#include "KNClasses/Groups/GroupsRoutes.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "core/KCConfig.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/ui/NavigationController.h"

namespace {

// The opener is never destroyed, so it stays usable while the process shuts down. The reset is
// registered once, on the first call.
KNChatPickerRoutes::DialogueOpener& pickerRoutesOpener() {
    static base::NoDestructor<KNChatPickerRoutes::DialogueOpener> opener;
    static const base::ResetRegistry::Registration reset("KNChatPickerRoutes",
                                                         [] { KNChatPickerRoutes::resetForTesting(); });
    return *opener;
}

} // namespace

void KNChatPickerRoutes::setDialogueOpener(DialogueOpener opener) {
    pickerRoutesOpener() = std::move(opener);
}

void KNChatPickerRoutes::openDialogue(const base::Value& params, const std::shared_ptr<KSChatMessage>& forwardMsg) {
    if (const auto& opener = pickerRoutesOpener()) {
        opener(params, forwardMsg);
        return;
    }
    KNNavigation::pushFromNavWithPath(std::string(kDialogueRoute), params);
}

base::Value KNChatPickerRoutes::dialogueParams(const std::string& uid, const std::string& name,
                                               std::string_view group) {
    base::Dictionary params{{"uid", base::Value(uid)}, {"name", base::Value(name)}};
    if (!group.empty()) {
        params.set("group", base::Value(std::string(group)));
    }
    const auto config = KCConfig::globalConfig();
    // Without a configuration the key is still present, with an empty string as its value.
    params.set("domain", base::Value(config ? config->talkServerAddr() : std::string()));
    return base::Value(std::move(params));
}

void KNChatPickerRoutes::resetForTesting() {
    pickerRoutesOpener() = nullptr;
}

bool KNChatPickerRoutes::recommendFromGroupPage(const std::shared_ptr<ui::NavigationController>& navigation,
                                                const KNGroupItemPtr& group, std::vector<int64_t> targets,
                                                int32_t targetType, std::function<void()> confirmed) {
    if (!navigation) {
        return false;
    }
    // Over a copy: popping changes the stack being read.
    for (const auto& screen : std::vector(navigation->viewControllers())) {
        if (!KNControllerFactory::isKindOfClass(screen.get(), GroupsRoutes::kGroupPageClass)) {
            continue;
        }
        navigation->popToViewController(screen, true);
        auto alert = KVAlertView::create(std::string(kRecommendQuestion), std::nullopt);
        alert->setCancelButtonWithTitle(std::string(KVAlertView::kCancelTitle), nullptr);
        // Held weakly because the answer can arrive after the page has closed; the card is still
        // sent then, but no message is shown.
        std::weak_ptr<ui::ViewController> page = screen;
        // The button is pressed after this function has returned, so everything is captured by
        // value. Cancel has no handler and therefore starts nothing.
        alert->addButtonWithTitle(
            std::string(KVAlertView::kDoneTitle), [page, group, targets, targetType, confirmed = std::move(confirmed)] {
                // Runs before the name card is sent, and its outcome is not waited for.
                if (confirmed) {
                    confirmed();
                }
                // Each reply callback keeps its own copy of this helper, because the replies can
                // outlive the button handler.
                const auto tell = [page](std::string_view text) {
                    if (const auto shown = page.lock()) {
                        HUDShortcuts::showHUDAddedTo(shown->view(), std::string(text), kRecommendMessageDelay);
                    }
                };
                KNGroupManager::sharedInstance()->recommendGroupToFriendsViaNameCard(
                    group, targets, "100", "1", targetType,
                    [tell](const KNGroupReply::Answer&) { tell(kRecommendSent); },
                    [tell](const std::vector<int64_t>&) { tell(kRecommendFailed); });
            });
        alert->show();
        // True means that the question is on screen, not that anything was sent.
        return true;
    }
    return false;
}
