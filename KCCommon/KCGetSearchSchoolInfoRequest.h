#pragma once
// Schools whose name matches a text ("user/searchInfo" of type 4), of the kinds asked for: the guide's school
// search, the school editors of the profile and the group screens. The caller installs the callbacks and reads
// the reply ("university_list": texts of an id, a comma and a name). No error is shown.
//
// Main thread.

#include "KCCommon/KCBaseRequest.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class KCGetSearchSchoolInfoRequest : public KCBaseRequest {
public:
    // The server's kinds are digits: "0" university, "1" high school, "2" technical secondary school, "3" junior
    // high school, "4" primary school. The mask names them by the bits 1, 2, 4, 8 and 16.
    static constexpr int32_t kUniversityMask = 1;
    // A mask of its own, sent as "5" (the freshman group's search).
    static constexpr int32_t kFreshmanMask = 32;

    KCGetSearchSchoolInfoRequest();
    static std::shared_ptr<KCGetSearchSchoolInfoRequest> create() {
        return std::make_shared<KCGetSearchSchoolInfoRequest>();
    }

    // Universities, high schools, technical schools and junior high schools ("0123").
    void getSearchSchoolInfo(std::string_view name);
    // Universities only ("0").
    void getSearchUniversityInfo(std::string_view name);
    void getSearchSchoolInfo(std::string_view name, int32_t schoolTypeMask);

    // The kind digits of a mask, in ascending order ("" when no kind bit is set); "5" for kFreshmanMask.
    static std::string schoolTypeForMask(int32_t mask);

private:
    void search(std::string_view name, std::string_view schoolType);
    base::SequenceChecker sequence_;
};
