#pragma once
// Plain values that the control centre and the chat controller read when they write reports, receipts and
// group invitations, and the record of a system counter presence.

#include <string>
#include <string_view>

struct KSDeliverReport {
    bool isMuc = false;
    std::string from;
    std::string to;
    std::string msgkey;
};

struct KSReadReport {
    bool isMuc = false;
    std::string from;
    std::string to;
    std::string msgkey;
    bool isContainDeliverReport = false;
};

struct KSLbsInviteToGroup {
    std::string from;
    std::string to;
    std::string lbsGroupName;
    std::string lbsGroupImageUrl;
    std::string lbsGroupId;
    std::string lbsGroupDescription;
};

struct KSLbsGroupRecommendationNameCard : KSLbsInviteToGroup {
    std::string type;
    std::string subType;
};

struct KSPresenceSnSys {
    std::string from;
    std::string to;
    std::string chat_type;
    std::string msgid;
    std::string fname;
    std::string text;
    std::string time;
    // The sender id of system counter presences.
    static constexpr std::string_view snsysFixedId() { return "99999999"; }
};
