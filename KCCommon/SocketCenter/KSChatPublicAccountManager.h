#pragma once
// Public accounts: chat partners the network runs (its own wall account among them). The manager downloads
// their list ("user/getPublicAccounts", kept per member as "publicAccountsList.dat"), sends each account its
// "activation" command once per member, sends "enterdialog" with facts about the device when a dialogue with
// an account opens, and recognises public-account ids and the wall's activity ids.
//
// Downloads report on the main thread; commands are built on the serial queue "queue.public_account_manager".

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One account as the server lists it.
struct KNAccountItem {
    int64_t uid = 0;
    std::string name, head_url, main_url, desc;
    int32_t type = 0;
    int32_t followcounts = 0;
    std::string command;

    static KNAccountItem initWithDic(const base::Value& dictionary);
    base::Value toDictionary() const;
};

struct KSChatPublicAccountCommand {
    std::string action;
    std::string content;

    // The command menu text: a bracketed list of {"action":"content"} objects; nothing when the text does
    // not start with such a list or holds no object; malformed objects are skipped.
    static std::optional<std::vector<KSChatPublicAccountCommand>>
    publicAccountCommandsFromString(std::string_view text);
};

struct KSChatPublicAccount {
    std::string userId, userName, headUrl, mainUrl, accountDescription;
    int32_t followCounts = 0;
    int32_t type = 0;
    std::vector<KSChatPublicAccountCommand> commands;

    static KSChatPublicAccount initWithAccountItem(const KNAccountItem& item);
    // The last command of that action.
    std::optional<KSChatPublicAccountCommand> commandWithActionName(std::string_view action) const;
};

class KSChatPublicAccountManager : public std::enable_shared_from_this<KSChatPublicAccountManager> {
public:
    static constexpr std::string_view kWallAccountId = "630000003";

    static std::shared_ptr<KSChatPublicAccountManager> sharedInstance();
    static void resetForTesting();

    static bool isPublicAccount(uint64_t userId);
    static bool isKelvorWall(std::string_view userId);
    // The wall's activity id: the text between the "#" that opens the text and the last "#" of its line.
    static std::optional<std::string> searchForActivityIdInText(std::string_view text);
    // "wifi", "3g" or "na".
    static std::string networkTypeString();
    // The text of an enter-dialogue command: each name of the content followed by ";" with its value
    // before it when it is one of net, ver, model, os, ip, mac, uniqid and screen.
    static std::string enterDialogueText(std::string_view content);

    void loadAllPublicAccounts();
    std::optional<KSChatPublicAccount> getPublicAccountWithId(std::string_view userId) const;
    void sendEnterDialogueCommandForPublicAccount(const KSChatPublicAccount& account);
    // The accounts of this run's download.
    std::vector<KNAccountItem> accounts() const;

    const base::DispatchQueue& queue() const { return queue_; }

private:
    void didFinishLoad(const base::Value& reply);
    void activateAccounts();

    base::DispatchQueue queue_ = base::DispatchQueue::createSerial("queue.public_account_manager");
    mutable std::mutex mutex_;
    std::vector<KNAccountItem> accountArray_;
    std::shared_ptr<KCBaseRequest> request_;
    base::SequenceChecker sequence_;
};
