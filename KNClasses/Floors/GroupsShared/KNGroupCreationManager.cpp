/*
 * Turns the steps around creating a group into server calls and hands the answers back as typed
 * items, results or raw replies. The instance methods check their sequence first, and those with
 * preconditions report a bad input through the failure callback and send nothing. Calls then go
 * through KNGroupNetworkCommon, or through a KCBaseRequest made here when the caller wants the
 * reply untouched or a search that can be replaced. Where a reply carries a result, bySuccess
 * decides which callback gets it. The running school search is the one request kept between calls.
 */
#include "KNClasses/Floors/GroupsShared/KNGroupCreationManager.h"

#include "KNClasses/Floors/GroupsShared/KNGroupNetworkCommon.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserInfo.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"

#include "platform/base/Date.h"
#include "platform/base/Json.h"
#include "platform/base/Text.h"

#include <cmath>
#include <regex>

namespace {

using D = NSDictionaryKNAdditions;

// A code or result reply: the completion when it says success, else the failure with the server's words.
KNGroupNetworkCommon::Completion bySuccess(KNGroupManager::ResultCompletion completion, KNGroupManager::Failed failed) {
    // A reply that arrives can still be a refusal, so the choice rests on the result read from it,
    // not on its arrival. Both callbacks take that same result; if the chosen one is empty, the
    // outcome is dropped.
    return [completion = std::move(completion), failed = std::move(failed)](const base::Value& reply) {
        const auto result = KNGroupReply::read(reply);
        const auto& callback = result ? completion : failed;
        if (callback) {
            callback(result);
        }
    };
}

// Reports an input that fails a method's own check. Nothing has been sent by then, so the callback
// runs inside the caller's call, not later.
void missing(const KNGroupManager::Failed& failed) {
    if (failed) {
        failed(base::fail(KNGroupReply::failure(std::string(KNGroupCreationManager::kMissingText))));
    }
}

// Degrees as the shortest decimal text that reads back as the same number.
std::string degreesText(const base::Value& value) {
    // Text passes through unchanged, so a coordinate given as "39.90" keeps its last zero, which a
    // trip through a number would lose.
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    // A value that is neither text nor a number is written as 0.
    return base::Json::write(base::Value(value.asDouble().value_or(0)));
}

// A request of the manager's own, with the session key, giving the reply and the error as they come.
void sendOwn(base::Dictionary params, std::string_view method, KNGroupCreationManager::ReplyCompletion completion,
             KNGroupCreationManager::ErrorCallback failed) {
    // A fresh request per call, so two of these can run side by side, unlike the school searches,
    // which share one.
    auto request = KCBaseRequest::create();
    request->setOnCompletion(std::move(completion));
    request->setOnError(std::move(failed));
    params.set("session_key", base::Value(KCMainUser::sharedInstance()->sessionKey()));
    request->sendQuery(std::move(params), method);
}

} // namespace

std::shared_ptr<KNGroupCreationManager> KNGroupCreationManager::sharedInstance() {
    // Built on first use and kept until the program ends. The school search depends on that, since
    // its callbacks hold a bare pointer to the manager.
    static const auto manager = std::make_shared<KNGroupCreationManager>();
    return manager;
}

void KNGroupCreationManager::isQualifiedToCreateGroup(std::function<void(const KNGroupCreationGuideItem&)> completion,
                                                      Failed failed, const base::Dictionary& params) {
    sequence_.check();
    KNGroupNetworkCommon::isQualifiedToCreateGroup(
        params,
        [completion = std::move(completion)](const base::Value& qualification) {
            if (completion) {
                completion(KNGroupCreationGuideItem::initWithDictionary(qualification));
            }
        },
        KNGroupManager::failedWithError(std::move(failed)));
}

void KNGroupCreationManager::getDepartmentList(int32_t universityId, ItemsCompletion completion, Failed failed) {
    sequence_.check();
    // An id of 0 or less asks for the member's own first university. Without user info, or with an
    // empty list, the number stays as it was and is still sent.
    if (universityId < 1) {
        if (const auto info = KCMainUser::sharedInstance()->userInfo(); info && !info->universityList().empty()) {
            // The id is wrapped in a one-key dictionary so that intForKey can turn it into a
            // number, with 0 as the default.
            universityId = static_cast<int32_t>(D::intForKey(
                base::Value(base::Dictionary{{"id", info->universityList().front().universityId()}}), "id", 0));
        }
    }
    // The university travels as JSON text, not as a nested dictionary: for id 1001 the value is
    // {"university_id":1001}.
    KNGroupNetworkCommon::getDepartmentList(
        base::Dictionary{{"type", base::Value(8)},
                         {"university", base::Value(base::Json::write(base::Value(
                                            base::Dictionary{{"university_id", base::Value(universityId)}})))}},
        [completion = std::move(completion)](const base::Value& reply) {
            std::vector<KNGroupSchoolDepartmentItem> departments;
            for (const auto& entry : reply["departmentList"].asArray()) {
                departments.push_back(KNGroupSchoolDepartmentItem::initWithDictionary(entry));
            }
            // An empty list still counts as an answer and goes to the completion, not to failed.
            if (completion) {
                completion(std::move(departments));
            }
        },
        KNGroupManager::failedWithError(std::move(failed)));
}

// The completion has no name because nothing here calls it; the one outcome is kUnbuiltText, given
// to failed before the method returns.
void KNGroupCreationManager::getGroupTags(std::function<void(std::vector<KNGroupTagItem>)>, Failed failed) {
    sequence_.check();
    if (failed) {
        failed(base::fail(KNGroupReply::failure(std::string(KNGroupManager::kUnbuiltText))));
    }
}

void KNGroupCreationManager::getPoiList(const base::Value& params, ReplyCompletion completion, Failed failed) {
    sequence_.check();
    const auto& location = userLocation();
    if (!location) {
        if (failed) {
            failed(base::fail(KNGroupReply::failure(std::string(kLocateFailedText))));
        }
        return;
    }
    // Millionths of a degree, cut and not rounded.
    const auto micro = [](double degrees) { return static_cast<int32_t>(std::trunc(degrees * 1000000)); };
    // For example, 39.9087654 degrees becomes 39908765, and -0.0000019 becomes -1, since trunc
    // cuts toward zero. The largest longitude, 180, gives 180000000, which fits in int32_t.
    KNGroupNetworkCommon::getPoiList(
        base::Dictionary{{"lat_gps", base::Value(micro(location->latitude))},
                         {"lon_gps", base::Value(micro(location->longitude))},
                         {"radius", base::Value(int64_t{D::intForKey(params, "radius", 1000)})},
                         {"d", base::Value(1)}},
        [completion = std::move(completion)](const base::Value& places) {
            if (completion) {
                completion(places);
            }
        },
        KNGroupManager::failedWithError(std::move(failed)));
}

void KNGroupCreationManager::createGroupWithInfo(const base::Value& info, ResultCompletion completion, Failed failed) {
    sequence_.check();
    // One missing coordinate is enough to end the call. Only the presence of the keys is tested;
    // what they hold is left to degreesText.
    if (!info.contains("latitude") || !info.contains("longitude")) {
        if (failed) {
            failed(base::fail(KNGroupReply::failure(std::string(kLocateFailedText))));
        }
        return;
    }
    // The other fields are optional: a missing groupType goes out as 5, groupVisibleState as 1 and
    // the texts empty. failed is copied, not moved, because it is needed twice, for a refusal in
    // the reply and for a request that fails.
    KNGroupNetworkCommon::createGroup(
        base::Dictionary{{"group_name", base::Value(D::stringForKey(info, "groupName", ""))},
                         {"group_type", base::Value(int64_t{D::intForKey(info, "groupType", 5)})},
                         {"latitude", base::Value(degreesText(info["latitude"]))},
                         {"longitude", base::Value(degreesText(info["longitude"]))},
                         {"group_description", base::Value(D::stringForKey(info, "groupDescription", ""))},
                         {"poi_id", base::Value(D::stringForKey(info, "poiId", ""))},
                         {"visible_state", base::Value(int64_t{D::intForKey(info, "groupVisibleState", 1)})}},
        bySuccess(completion, failed), KNGroupManager::failedWithError(failed));
}

// The number is not tested here, so a caller that wants it checked must run isMobileNumberLegal
// first.
void KNGroupCreationManager::getMobileVerificationCode(const std::string& phoneNumber, ResultCompletion completion,
                                                       Failed failed) {
    sequence_.check();
    KNGroupNetworkCommon::getMobileVerificationCode(base::Dictionary{{"phone_number", base::Value(phoneNumber)}},
                                                    bySuccess(completion, failed),
                                                    KNGroupManager::failedWithError(failed));
}

void KNGroupCreationManager::verifyMobileVerificationCode(const std::string& code, ResultCompletion completion,
                                                          Failed failed) {
    sequence_.check();
    KNGroupNetworkCommon::verifyMobileVerificationCode(base::Dictionary{{"verify_code", base::Value(code)}},
                                                       bySuccess(completion, failed),
                                                       KNGroupManager::failedWithError(failed));
}

// One request object serves all searches until an answer comes. A caller whose callbacks are
// replaced by a newer search is not told; neither of its callbacks runs.
void KNGroupCreationManager::searchSchoolByKeywords(const std::string& keywords, ItemsCompletion completion,
                                                    Failed failed) {
    sequence_.check();
    if (!searchSchoolRequest_) {
        searchSchoolRequest_ = KCBaseRequest::create();
    }
    // Back to idle after either answer. The callbacks hold the request, so it outlives its own answer; clearing
    // them ends that hold. The manager lives as long as the program.
    const auto idle = [this, request = std::weak_ptr<KCBaseRequest>(searchSchoolRequest_)] {
        // The comparison protects a newer search: once the member has been reset or replaced,
        // idle() from an old request leaves it alone. kept also holds the request while the
        // callbacks that own it are cleared.
        if (const auto kept = request.lock(); kept && kept == searchSchoolRequest_) {
            kept->setOnCompletion(nullptr);
            kept->setOnError(nullptr);
            searchSchoolRequest_.reset();
        }
    };
    searchSchoolRequest_->setOnCompletion(
        [completion = std::move(completion), idle, hold = searchSchoolRequest_](const base::Value& reply) {
            std::vector<KNGroupSchoolDepartmentItem> schools;
            for (const auto& entry : reply["university_list"].asArray()) {
                // An entry is an id, a comma and a name, perhaps with more after a second comma:
                // "1001,North College,East" gives schoolId "1001" and schoolName "North College".
                // Without a second comma the whole rest is the name. An entry that is not text
                // becomes an empty line and is skipped.
                const std::string line(entry.asString().value_or(""));
                const size_t comma = line.find(',');
                // A line without its name is no school.
                if (comma == std::string::npos) {
                    continue;
                }
                const std::string name = line.substr(comma + 1);
                schools.push_back(KNGroupSchoolDepartmentItem::initWithDictionary(
                    base::Value(base::Dictionary{{"schoolId", base::Value(line.substr(0, comma))},
                                                 {"schoolName", base::Value(name.substr(0, name.find(',')))}})));
            }
            // The completion is copied out before idle() clears the callback that owns it. idle()
            // must come before done(): a search started inside done() then makes its own request,
            // while in the other order idle() would wipe the callbacks that search had just set.
            const auto done = completion;
            idle();
            if (done) {
                done(std::move(schools));
            }
        });
    searchSchoolRequest_->setOnError(
        [failed = std::move(failed), idle, hold = searchSchoolRequest_](const KCError& error) {
            const auto done = failed;
            idle();
            if (done) {
                done(base::fail(KNGroupReply::ofError(error)));
            }
        });
    // Returning before cancelRequest leaves a running query alive, so its answer goes to the
    // callbacks set above.
    if (keywords.empty()) {
        return;
    }
    searchSchoolRequest_->cancelRequest();
    searchSchoolRequest_->sendQuery(
        base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                         {"type", base::Value(4)},
                         {"school", base::Value(base::Json::write(
                                        base::Value(base::Dictionary{{"school_name", base::Value(keywords)},
                                                                     {"school_type", base::Value(0)},
                                                                     {"parse_type", base::Value(1)}})))}},
        "user/searchInfo");
}

// The whole text must fit: a three-digit prefix and eight more digits, with no spaces or country
// code. The prefixes are 130 to 139, 150 to 159 except 154, 180, and 185 to 189; a number starting
// with 181 is refused.
bool KNGroupCreationManager::isMobileNumberLegal(std::string_view number) {
    static const std::regex pattern("^((13[0-9])|(15[0-35-9])|(18[05-9]))[0-9]{8}$");
    return std::regex_match(number.begin(), number.end(), pattern);
}

void KNGroupCreationManager::completeUserInfo(ResultCompletion, Failed failed) {
    sequence_.check();
    if (failed) {
        failed(base::fail(KNGroupReply::failure(std::string(KNGroupManager::kUnbuiltText))));
    }
}

std::string KNGroupCreationManager::universityInfoText(const KNGroupUpdateUserInfoItem& info) {
    // A year of 0 or less counts as not given: 0 becomes the current year, while 2012 stays 2012.
    const int32_t year = info.enrollYear > 0 ? info.enrollYear : base::Date::now().components().year;
    return base::Json::write(base::Value(base::Dictionary{
        {"university_list",
         base::Value(base::Array{base::Value(base::Dictionary{{"university_id", base::Value(info.universityId)},
                                                              {"university_name", base::Value(info.universityName)},
                                                              {"enroll_year", base::Value(year)},
                                                              {"department", base::Value(info.departmentName)}})})}}));
}

void KNGroupCreationManager::completeFreshmanUniversityInfo(const KNGroupUpdateUserInfoItem& info,
                                                            ResultCompletion completion, Failed failed) {
    sequence_.check();
    // The id and the name are required. An empty department is sent as it is, and
    // universityInfoText fills in a missing year.
    if (info.universityId < 1 || info.universityName.empty()) {
        missing(failed);
        return;
    }
    KNGroupNetworkCommon::updateFreshmanUniversityInfo(
        base::Dictionary{{"type", base::Value(1)}, {"save_university_info", base::Value(universityInfoText(info))}},
        bySuccess(completion, failed), KNGroupManager::failedWithError(failed));
}

void KNGroupCreationManager::completeRegisterUserBaseInfo(const KNGroupUpdateUserInfoItem& info,
                                                          ResultCompletion completion, Failed failed) {
    sequence_.check();
    // Stricter than completeUserSchoolInfo, which sends the same three fields unchecked and hands
    // back the raw reply.
    if (info.userName.empty() || info.universityId < 1 || info.universityName.empty()) {
        missing(failed);
        return;
    }
    KNGroupNetworkCommon::simpleFillInfo(base::Dictionary{{"name", base::Value(info.userName)},
                                                          {"school_id", base::Value(info.universityId)},
                                                          {"school_name", base::Value(info.universityName)}},
                                         bySuccess(completion, failed), KNGroupManager::failedWithError(failed));
}

void KNGroupCreationManager::updateUserHeadPhoto(const gfx::ImagePtr& image, ResultCompletion completion,
                                                 Failed failed) {
    sequence_.check();
    KNGroupManager::uploadHeadPhoto(image, {}, kHeadMethod, std::move(completion), std::move(failed));
}

void KNGroupCreationManager::completeUserBaseInfo(const std::string& name, int32_t gender, int32_t birthYear,
                                                  int32_t birthMonth, int32_t birthDay, int32_t stage,
                                                  ReplyCompletion completion, ErrorCallback failed) {
    sequence_.check();
    // Any gender other than 1, including 0, goes out as the second text. The parts of the birthday
    // are not checked here.
    sendOwn(base::Dictionary{{"name", base::Value(name)},
                             {"gender", base::Value(gender == 1 ? "男生" : "女生")},
                             {"year", base::Value(birthYear)},
                             {"month", base::Value(birthMonth)},
                             {"day", base::Value(birthDay)},
                             {"stage", base::Value(stage)}},
            "user/fillInfo", std::move(completion), std::move(failed));
}

void KNGroupCreationManager::completeUserSchoolInfo(const std::string& name, int32_t schoolId,
                                                    const std::string& schoolName, ReplyCompletion completion,
                                                    ErrorCallback failed) {
    sequence_.check();
    // No result is read from the reply, so a refusal worded in it arrives at the completion like a
    // success and the caller has to tell them apart.
    sendOwn(base::Dictionary{{"name", base::Value(name)},
                             {"school_id", base::Value(schoolId)},
                             {"school_name", base::Value(schoolName)}},
            "user/simpleFillInfo", std::move(completion), std::move(failed));
}
