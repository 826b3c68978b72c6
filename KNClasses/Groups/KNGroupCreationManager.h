#pragma once
// Whether the member may create a location-based group ("lbsgroup/isQualifiedToCreateGroup"): how many the
// member may create and has created or has under review, and which parts of the profile the creation asks
// for. The creation screens themselves open by name.
//
// Main thread only.

#include "KNClasses/Groups/KNGroupManager.h"

#include "platform/base/Value.h"

#include <functional>
#include <memory>

struct KNGroupCreationGuideItem {
    int64_t canCreatedCount = 0;
    int64_t alreadyCreatedGroup = 0;
    int64_t auditGroupCount = 0;
    bool hasTrueName = false;
    bool hasTrueHead = false;
    bool hasSchool = false;
    bool hasCompany = false;
    bool hasGender = false;
    bool hasBandMobile = false;

    static KNGroupCreationGuideItem initWithDictionary(const base::Value& reply);
    // Created and under review reach the member's limit.
    bool isAtLimit() const { return alreadyCreatedGroup + auditGroupCount >= canCreatedCount; }
    // Real name and head, a school or a company, a gender and a bound phone.
    bool hasCompleteProfile() const {
        return hasTrueName && hasTrueHead && (hasSchool || hasCompany) && hasGender && hasBandMobile;
    }
};

class KNGroupCreationManager {
public:
    static constexpr std::string_view kQualifiedMethod = "lbsgroup/isQualifiedToCreateGroup";

    static std::shared_ptr<KNGroupCreationManager> sharedInstance();

    void isQualifiedToCreateGroup(std::function<void(const KNGroupCreationGuideItem&)> completion,
                                  KNGroupManager::ResultCompletion failed, const base::Dictionary& params);
};
