#include "KNClasses/Chat/Pickers/KNChatPickerRoutes.h"

#include "KNClasses/Shell/Main/KNNavigation.h"

#include "core/KCConfig.h"

namespace {

KNChatPickerRoutes::DialogueOpener& pickerRoutesOpener() {
    static KNChatPickerRoutes::DialogueOpener opener;
    return opener;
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
    params.set("domain", base::Value(config ? config->talkServerAddr() : std::string()));
    return base::Value(std::move(params));
}

void KNChatPickerRoutes::resetForTesting() {
    pickerRoutesOpener() = nullptr;
}
