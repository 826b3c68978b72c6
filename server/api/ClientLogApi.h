#pragma once
// What the client reports about itself: the first run of a version ("phoneclient/activeClient", signed with the
// application secret), the counts of member actions ("phoneclient/actionLog") and events such as the crash log
// of the last run ("phoneclient/eventLog") and usage records ("phoneclient/statisticLog", at most 50 a call). They
// only check their form and answer {"result": 1}; the request log keeps what was sent. Their error switches are
// the fault switches. "phoneclient/getstatisticPara" answers the member's sampling value ("sample").

#include "server/ApiRouter.h"

namespace server {

struct ClientLogApi {
    static void registerIn(ApiRouter& router);
};

} // namespace server
