/*
 * Both outcomes of the request end in finished(), because the constructor sets the two handlers
 * before a query can be sent.
 */
#include "KNClasses/Floors/Settings/KCStatisticParaRequest.h"

#include "KCCommon/KCMainUser.h"

#include <limits>

KCStatisticParaRequest::KCStatisticParaRequest() {
    setAutoShowError(false);
    setOnCompletion([this](const base::Value& reply) {
        // The test is on the optional, not on the number, so a reply with sample 0 is stored as
        // well.
        if (const auto sample = reply["sample"].asInt64()) {
            // Out of range counts as no sampling rather than wrapping into a value of the other sign.
            const bool fits =
                *sample >= std::numeric_limits<int32_t>::min() && *sample <= std::numeric_limits<int32_t>::max();
            KCMainUser::sharedInstance()->setSample(fits ? static_cast<int32_t>(*sample) : 0);
        }
        finished();
    });
    setOnError([this](const KCError&) { finished(); });
}

void KCStatisticParaRequest::sendStatisticPraraRequest() {
    sequence_.check();
    sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())}},
              "phoneclient/getstatisticPara");
}

void KCStatisticParaRequest::finished() const {
    // The delegate is held weakly: one that has gone by the time of the reply is skipped.
    if (const auto delegate = delegate_.lock()) {
        delegate->statisticParaRequestFinished();
    }
}
