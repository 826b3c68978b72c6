#pragma once
// Creating a location-based group: whether the member may ("lbsgroup/isQualifiedToCreateGroup"), how many
// the member may create and has created or has under review, and which parts of the profile the creation
// asks for. The creation screens themselves open by name.
//
// Main thread only.

#include "KNClasses/Groups/Shared/KNGroupItem.h"
#include "KNClasses/Groups/Shared/KNGroupLogicManagerBasic.h"
#include "KNClasses/Groups/Shared/KNGroupManager.h"

#include "platform/base/Value.h"

#include <functional>
#include <memory>

class KNGroupCreationManager : public KNGroupLogicManagerBasic {
public:
    static std::shared_ptr<KNGroupCreationManager> sharedInstance();

    void isQualifiedToCreateGroup(std::function<void(const KNGroupCreationGuideItem&)> completion,
                                  KNGroupManager::ResultCompletion failed, const base::Dictionary& params);
};
