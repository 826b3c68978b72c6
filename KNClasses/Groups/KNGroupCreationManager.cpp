/*
 * Asks the server whether the signed-in member may create a group and turns the reply into a plain
 * record. The request is asynchronous: its result reaches the caller through one of two callbacks,
 * and the shared manager keeps nothing between calls. The parser stands apart from the request, so
 * other code can build the record from any value with the same keys.
 */
#include "KNClasses/Groups/KNGroupCreationManager.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCMainUser.h"

KNGroupCreationGuideItem KNGroupCreationGuideItem::initWithDictionary(const base::Value& reply) {
    // A missing key or a value that isn't an integer reads as 0, so gaps in a reply make
    // conditions unfulfilled rather than fulfilled. Flags count as set for anything but 0.
    const auto number = [&reply](std::string_view key) { return reply[key].asInt64().value_or(0); };
    KNGroupCreationGuideItem item;
    item.canCreatedCount = number("can_create_count");
    item.alreadyCreatedGroup = number("group_created_count");
    item.auditGroupCount = number("audit_group_count");
    item.hasTrueName = number("is_real_name") != 0;
    item.hasTrueHead = number("is_real_head_img") != 0;
    item.hasSchool = number("has_school") != 0;
    item.hasCompany = number("has_company") != 0;
    item.hasGender = number("has_gender") != 0;
    item.hasBandMobile = number("has_mobile_binded") != 0;
    return item;
}

std::shared_ptr<KNGroupCreationManager> KNGroupCreationManager::sharedInstance() {
    // Created on the first call and kept until the program ends; the language makes this
    // initialisation happen once.
    static const auto manager = std::make_shared<KNGroupCreationManager>();
    return manager;
}

void KNGroupCreationManager::isQualifiedToCreateGroup(std::function<void(const KNGroupCreationGuideItem&)> completion,
                                                      KNGroupManager::ResultCompletion failed,
                                                      const base::Dictionary& params) {
    auto request = KCBaseRequest::create();
    // With automatic display off, telling the member about an error is left to the caller's failed
    // callback.
    request->setAutoShowError(false);
    // The callbacks are moved into the handlers because they must outlive this call. Either may be
    // empty, hence the tests before calling.
    request->setOnCompletion([completion = std::move(completion)](const base::Value& reply) {
        if (completion) {
            completion(KNGroupCreationGuideItem::initWithDictionary(reply));
        }
    });
    request->setOnError([failed = std::move(failed)](const KCError& error) {
        if (failed) {
            failed(KNGroupResultCommonItem{error.titleForError()});
        }
    });
    // The caller's parameters are copied, then the session key is set last, so it replaces a
    // session_key the caller may have passed.
    base::Dictionary query = params;
    query.set("session_key", base::Value(KCMainUser::getInstance()->sessionKey()));
    request->sendQuery(query, kQualifiedMethod);
}
