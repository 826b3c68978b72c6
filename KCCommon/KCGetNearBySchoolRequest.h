#pragma once
// The schools near a position ("place/getNearBySchools"), for the name step of the registration guide, which
// reads the position while the member types. Unlike the other requests of the guide it handles its own reply
// and tells its delegate once per call: the schools, or nothing when the reply has no list or the call failed.
// No error is shown.
//
// Main thread.

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCSchoolBaseInfo.h"

#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class KCGetNearBySchoolRequestDelegate {
public:
    virtual ~KCGetNearBySchoolRequestDelegate() = default;
    // An empty list is a list: the server knows no school there.
    virtual void onKCGetNearBySchoolRequestFinished(const std::optional<std::vector<KCSchoolBaseInfo>>& schools) = 0;
};

class KCGetNearBySchoolRequest : public KCBaseRequest {
public:
    // Every kind but universities: a new member is asked for a school nearby, not a university.
    static constexpr std::string_view kSchoolTypes = "1234";

    KCGetNearBySchoolRequest();
    static std::shared_ptr<KCGetNearBySchoolRequest> create() { return std::make_shared<KCGetNearBySchoolRequest>(); }

    // Latitude and longitude in millionths of a degree, as decimal text.
    void getNearBySchool(std::string_view lat, std::string_view lon);

    // The schools of a reply, in its order, skipping entries without an id or a name; nothing when the reply
    // has no "schools" list.
    static std::optional<std::vector<KCSchoolBaseInfo>> schoolsOfReply(const base::Value& reply);

    std::shared_ptr<KCGetNearBySchoolRequestDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KCGetNearBySchoolRequestDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    void tellDelegate(const std::optional<std::vector<KCSchoolBaseInfo>>& schools);

    std::weak_ptr<KCGetNearBySchoolRequestDelegate> delegate_;
    base::SequenceChecker sequence_;
};
