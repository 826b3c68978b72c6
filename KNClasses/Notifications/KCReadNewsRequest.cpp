/*
 * Tells the server which notices were read, each named by its type and source id. The batch call
 * queues one small query per record in the inherited array and sends them together, while the
 * single call sends its query directly. Both take the type from readType.
 */
#include "KNClasses/Notifications/KCReadNewsRequest.h"

#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNotifyTypeManager.h"
#include "KNClasses/Notifications/KNNoticeText.h"

#include "KCCommon/DataPersistence/KCNoticeRecord.h"
#include "KCCommon/KCMainUser.h"

std::string KCReadNewsRequest::readType(const base::Value& record) {
    // Asked before the type, because KCMessageListRequest files a like under its converted type,
    // such as 19, and the mark alone shows that it is a like.
    if (KCNoticeRecord::integer(record["likeMsg"]) == 1) {
        return std::to_string(KNNotifyTypeManager::kLikeParentType);
    }
    return kn_notices::valueText(record["type"]);
}

void KCReadNewsRequest::readNewsBatchRequestWithDataArray(base::ArrayView records) {
    sequence_.check();
    // Read once, so all queries of the batch carry the same key.
    const std::string sessionKey = KCMainUser::sharedInstance()->sessionKey();
    for (const base::Value& record : records) {
        requestAry().push_back(base::Value(base::Dictionary{
            {"session_key", base::Value(sessionKey)},
            {"type", base::Value(readType(record))},
            {"source_id", base::Value(kn_notices::valueText(record["source_id"]))},
            {"method", base::Value("news.readNewsBySourceId")},
        }));
    }
    sendBatchQuery();
}

void KCReadNewsRequest::readNewsRequestWithData(const base::Value& record) {
    sequence_.check();
    sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                               {"type", base::Value(readType(record))},
                               {"source_id", base::Value(kn_notices::valueText(record["source_id"]))}},
              "news/readNewsBySourceId");
}
