/*
 * Asks for the public accounts of the signed-in user, turns the reply's dictionaries into account
 * items and saves them through the persistence assistant before the base finishes the load.
 */
#include "KNClasses/Friends/KNChatPublicAccountModel.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"

void KNChatPublicAccountModel::loadAllPublicAccounts() {
    sequence_.check();
    const auto user = KCMainUser::sharedInstance();
    setIsLoadding(true);
    sendQuery(base::Dictionary{{"user_id", base::Value(std::to_string(user->userId().value_or(0)))},
                               {"session_key", base::Value(user->sessionKey())}},
              kMethod);
}

void KNChatPublicAccountModel::didFinishLoad(const base::Value& reply) {
    sequence_.check();
    const base::Value& list = reply.find("account_list");
    if (list.isArray()) {
        accountArray_.clear();
        base::Array stored;
        for (const base::Value& entry : list.asArray()) {
            if (entry.isDictionary()) {
                accountArray_.push_back(KNAccountItem::initWithDic(entry));
                // Stored in the form the item gives back, not as the raw entry, so the saved list
                // matches accountArray_ one for one.
                stored.push_back(accountArray_.back().toDictionary());
            }
        }
        if (!stored.empty()) {
            KCDataPersistenceAssistant::savePublicAccount(base::Value(std::move(stored)));
        }
    }
    KNModel::didFinishLoad(reply);
}
