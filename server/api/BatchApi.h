#pragma once
// "batch/run": method_feed is a JSON array of signed query texts, one per inner call ("method=friends.accept&
// …&sig=…", signed over the encoded parts with the user secret). Each inner call is checked and run like a
// call of its own; the reply is the array of their results, errors included, in order.

#include "server/ApiRouter.h"

namespace server {

struct BatchApi {
    static void registerIn(ApiRouter& router);
};

} // namespace server
