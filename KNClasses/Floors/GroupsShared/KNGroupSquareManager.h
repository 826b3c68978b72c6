#pragma once
// Lists of groups beside the group manager: the freshman groups offered after a registration and the groups
// and friends recommended to a freshman. The other lists (a school's groups, recommended, nearby, searched and
// tagged groups, hot tags) load through the list screens' own models; their operations here are not offered
// and fail at once, sending nothing.
//
// Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/GroupsShared/KNGroupLogicManagerBasic.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"

#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KNGroupSquareManager : public KNGroupLogicManagerBasic {
public:
    using GroupsCompletion = KNGroupManager::GroupsCompletion;
    using ResultCompletion = KNGroupManager::ResultCompletion;
    using Failed = KNGroupManager::Failed;
    using List = std::optional<std::vector<base::Value>>;

    static std::shared_ptr<KNGroupSquareManager> sharedInstance();

    // "lbsgroup/getFreshmanGroups" from its first entry: one record per group of the reply, in order.
    void getFreshmanRegisterGroupList(GroupsCompletion completion, Failed failed);
    // "lbsgroup/recommendFriendAndGroups" with the caller's parameters; the reply as the server gave it.
    void getFreshmanRecommendGroupAndFriends(const base::Dictionary& params,
                                             std::function<void(const base::Value& reply)> succeeded, Failed failed);

    // --- Not offered: the failure at once.
    void getHotGroupTags(std::function<void(std::vector<KNGroupTagItem>)> completion, Failed failed);
    void getStudentGroupSummary(std::function<void(const base::Value&)> completion, Failed failed);
    void getStudentGroupList(int32_t schoolId, GroupsCompletion completion, Failed failed);
    void getRecommendGroupList(GroupsCompletion completion, Failed failed);
    void getNearbyGroupList(GroupsCompletion completion, Failed failed);
    void getGroupListByKeyword(const std::string& keyword, GroupsCompletion completion, Failed failed);
    void getGroupListByTags(const base::Value& tags, GroupsCompletion completion, Failed failed);

    // Lists kept for the list screens; nothing until set.
    void clearStudentGroupData() { clear(studentGroupList_); }
    void clearStudentGroupSummaryData() { clear(studentGroupSummaryList_); }
    void clearRecommendGroupData() { clear(recommendGroupList_); }
    void clearNearbyGroupData() { clear(nearbyGroupList_); }
    void clearSearchResultGroupData() { clear(searchResultGroupList_); }
    const List& studentGroupList() const { return studentGroupList_; }
    const List& studentGroupSummaryList() const { return studentGroupSummaryList_; }
    const List& recommendGroupList() const { return recommendGroupList_; }
    const List& nearbyGroupList() const { return nearbyGroupList_; }
    const List& searchResultGroupList() const { return searchResultGroupList_; }
    void setStudentGroupList(List list) { studentGroupList_ = std::move(list); }
    void setStudentGroupSummaryList(List list) { studentGroupSummaryList_ = std::move(list); }
    void setRecommendGroupList(List list) { recommendGroupList_ = std::move(list); }
    void setNearbyGroupList(List list) { nearbyGroupList_ = std::move(list); }
    void setSearchResultGroupList(List list) { searchResultGroupList_ = std::move(list); }

    // The failure of an operation that is not offered, before it returns.
    static void notOffered(const Failed& failed);

private:
    static void clear(List& list) {
        if (list) {
            list->clear();
        }
    }

    List studentGroupList_;
    List studentGroupSummaryList_;
    List recommendGroupList_;
    List nearbyGroupList_;
    List searchResultGroupList_;
    base::SequenceChecker sequence_;
};

// Group system messages load through the notice screen's own model; the one operation here is not offered.
class KNGroupMessageManager : public KNGroupLogicManagerBasic {
public:
    static std::shared_ptr<KNGroupMessageManager> sharedInstance();

    void getGroupMessage(std::function<void(const std::vector<KNGroupMessageItem>&)> completion,
                         KNGroupManager::Failed failed);
    void clearMessageDataArray() { messageDataArray_.clear(); }
    const std::vector<KNGroupMessageItem>& messageDataArray() const { return messageDataArray_; }

private:
    std::vector<KNGroupMessageItem> messageDataArray_;
};
