#include "KCCommon/SocketCenter/KSChatPublicAccountManager.h"

#include "KCCommon/SocketCenter/KSChatController.h"
#include "platform/base/SharedInstance.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/KCConfig.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/Regex.h"
#include "platform/base/ResetRegistry.h"
#include "platform/device/Device.h"
#include "platform/net/Reachability.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string textOf(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    if (const auto number = value.asInt64()) {
        return std::to_string(*number);
    }
    return {};
}

int64_t numberOf(const base::Value& value) {
    if (const auto number = value.asInt64()) {
        return *number;
    }
    return std::strtoll(textOf(value).c_str(), nullptr, 10);
}

} // namespace

KNAccountItem KNAccountItem::initWithDic(const base::Value& d) {
    KNAccountItem item;
    item.uid = numberOf(d["id"]);
    item.name = textOf(d["name"]);
    item.head_url = textOf(d["head_url"]);
    item.main_url = textOf(d["main_url"]);
    item.desc = textOf(d["desc"]);
    item.type = static_cast<int32_t>(numberOf(d["type"]));
    item.followcounts = static_cast<int32_t>(numberOf(d["followcounts"]));
    item.command = textOf(d["command"]);
    return item;
}

base::Value KNAccountItem::toDictionary() const {
    return base::Dictionary{{"id", base::Value(uid)},
                            {"name", base::Value(name)},
                            {"head_url", base::Value(head_url)},
                            {"main_url", base::Value(main_url)},
                            {"desc", base::Value(desc)},
                            {"type", base::Value(type)},
                            {"followcounts", base::Value(followcounts)},
                            {"command", base::Value(command)}};
}

std::optional<std::vector<KSChatPublicAccountCommand>>
KSChatPublicAccountCommand::publicAccountCommandsFromString(std::string_view text) {
    static base::NoDestructor<base::Regex> list(R"(^\[[^\[\]]*\])");
    static base::NoDestructor<base::Regex> group(R"(\{[^\{\}]*\})");
    static base::NoDestructor<base::Regex> quoted(R"(".*")");
    const auto lists = list->findAll(text);
    if (lists.empty()) {
        return std::nullopt;
    }
    const auto groups = group->findAll(lists.back().text());
    if (groups.empty()) {
        return std::nullopt;
    }
    auto unquote = [&](std::string_view part) -> std::optional<std::string> {
        const auto matches = quoted->findAll(part);
        if (matches.empty()) {
            return std::nullopt;
        }
        const std::string& m = matches.back().text();
        return m.size() >= 2 ? m.substr(1, m.size() - 2) : std::string();
    };
    std::vector<KSChatPublicAccountCommand> commands;
    for (const auto& g : groups) {
        const std::string& text = g.text();
        std::vector<std::string_view> parts;
        size_t start = 0;
        while (true) {
            const size_t colon = text.find(':', start);
            parts.push_back(
                std::string_view(text).substr(start, colon == std::string::npos ? std::string::npos : colon - start));
            if (colon == std::string::npos) {
                break;
            }
            start = colon + 1;
        }
        if (parts.size() != 2) {
            continue;
        }
        const auto action = unquote(parts[0]);
        const auto content = unquote(parts[1]);
        if (!action || !content) {
            continue;
        }
        commands.push_back({*action, *content});
    }
    return commands;
}

KSChatPublicAccount KSChatPublicAccount::initWithAccountItem(const KNAccountItem& item) {
    KSChatPublicAccount account;
    account.userId = std::to_string(item.uid);
    account.userName = item.name;
    account.mainUrl = item.main_url;
    account.headUrl = item.head_url;
    account.accountDescription = item.desc;
    account.followCounts = item.followcounts;
    account.type = item.type;
    account.commands = KSChatPublicAccountCommand::publicAccountCommandsFromString(item.command)
                           .value_or(std::vector<KSChatPublicAccountCommand>{});
    return account;
}

std::optional<KSChatPublicAccountCommand> KSChatPublicAccount::commandWithActionName(std::string_view action) const {
    for (auto it = commands.rbegin(); it != commands.rend(); ++it) {
        if (it->action == action) {
            return *it;
        }
    }
    return std::nullopt;
}

std::shared_ptr<KSChatPublicAccountManager> KSChatPublicAccountManager::sharedInstance() {
    return base::SharedInstance<KSChatPublicAccountManager>::get(
        [] { return std::make_shared<KSChatPublicAccountManager>(); });
}

void KSChatPublicAccountManager::resetForTesting() {
    if (const auto old = base::SharedInstance<KSChatPublicAccountManager>::take()) {
        old->queue_.drain();
    }
}

bool KSChatPublicAccountManager::isPublicAccount(uint64_t userId) {
    return userId >= 630000001 && userId <= 639999999;
}

bool KSChatPublicAccountManager::isKelvorWall(std::string_view userId) {
    return userId == kWallAccountId;
}

std::optional<std::string> KSChatPublicAccountManager::searchForActivityIdInText(std::string_view text) {
    static base::NoDestructor<base::Regex> activity("^#.+#");
    const auto match = activity->findFirst(text);
    if (!match) {
        return std::nullopt;
    }
    const std::string& found = match->text();
    return found.substr(1, found.size() - 2);
}

std::string KSChatPublicAccountManager::networkTypeString() {
    const auto& reachability = net::Reachability::sharedInstance();
    if (reachability.isReachableViaWiFi()) {
        return "wifi";
    }
    return reachability.isReachableViaWWAN() ? "3g" : "na";
}

std::string KSChatPublicAccountManager::enterDialogueText(std::string_view content) {
    auto value = [](std::string_view name) -> std::optional<std::string> {
        if (name == "net") {
            return networkTypeString();
        }
        if (name == "ver") {
            return KCConfig::globalConfig()->version();
        }
        if (name == "model") {
            return UIDeviceIdentifierAddition::prettyMachineModelName();
        }
        if (name == "os") {
            return device::Device::systemVersion();
        }
        if (name == "ip") {
            // No diagnosis host answers here: the device's external address is not known.
            return std::string();
        }
        if (name == "mac") {
            return UIDeviceIdentifierAddition::macAddress();
        }
        if (name == "uniqid") {
            return KCConfig::globalConfig()->udid();
        }
        if (name == "screen") {
            char text[64];
            std::snprintf(text, sizeof text, "%.0fX%.0f", UIDeviceIdentifierAddition::screenWidth(),
                          UIDeviceIdentifierAddition::screenHeight());
            return std::string(text);
        }
        return std::nullopt;
    };
    std::string out;
    size_t start = 0;
    while (true) {
        const size_t comma = content.find(',', start);
        const auto name =
            content.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (const auto v = value(name)) {
            out += *v;
        }
        out += ";";
        if (comma == std::string_view::npos) {
            return out;
        }
        start = comma + 1;
    }
}

void KSChatPublicAccountManager::loadAllPublicAccounts() {
    sequence_.check();
    queue_.async([weak = weak_from_this()] {
        base::mainQueue().async([weak] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            auto request = std::make_shared<KCBaseRequest>();
            request->setAutoShowError(false);
            request->setOnCompletion([weak](const base::Value& reply) {
                if (auto self = weak.lock()) {
                    self->didFinishLoad(reply);
                }
            });
            request->setOnError([](const KCError&) {});
            self->request_ = request;
            const auto user = KCMainUser::sharedInstance()->identity();
            request->sendQuery(base::Dictionary{{"user_id", base::Value(std::to_string(user->userId.value_or(0)))},
                                                {"session_key", base::Value(user->sessionKey)},
                                                {"page", base::Value(1)},
                                                {"page_size", base::Value(10)}},
                               "user/getPublicAccounts");
        });
    });
}

void KSChatPublicAccountManager::didFinishLoad(const base::Value& reply) {
    if (!reply.isDictionary() || reply.asDictionary().empty()) {
        return;
    }
    const auto& list = reply["account_list"].asArray();
    {
        std::lock_guard lock(mutex_);
        accountArray_.clear();
        for (const auto& entry : list) {
            if (entry.isDictionary()) {
                accountArray_.push_back(KNAccountItem::initWithDic(entry));
            }
        }
    }
    if (!list.empty()) {
        base::Array stored;
        for (const auto& item : accounts()) {
            stored.push_back(item.toDictionary());
        }
        KCDataPersistenceAssistant::savePublicAccount(base::Value(std::move(stored)));
    }
    activateAccounts();
}

void KSChatPublicAccountManager::activateAccounts() {
    for (const auto& item : accounts()) {
        const std::string id = std::to_string(static_cast<uint64_t>(item.uid));
        if (id.empty() || KCDataPersistenceAssistant::getPublicAccountActivationStatus(id)) {
            continue;
        }
        KSChatSession session;
        session.targetUserId = id;
        session.telegraphType = 1;
        if (const auto member = KCUserSession::current()) {
            member->chatController().sendPublicAccountCommandWithActionName("activation", "", session);
        }
        KCDataPersistenceAssistant::updatePublicAccountActivationStatus(id, true);
    }
}

std::vector<KNAccountItem> KSChatPublicAccountManager::accounts() const {
    std::lock_guard lock(mutex_);
    return accountArray_;
}

std::optional<KSChatPublicAccount> KSChatPublicAccountManager::getPublicAccountWithId(std::string_view userId) const {
    const int64_t id = std::strtoll(std::string(userId).c_str(), nullptr, 10);
    const auto list = accounts();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->uid == id) {
            return KSChatPublicAccount::initWithAccountItem(*it);
        }
    }
    return std::nullopt;
}

void KSChatPublicAccountManager::sendEnterDialogueCommandForPublicAccount(const KSChatPublicAccount& account) {
    sequence_.check();
    if (account.userId.empty()) {
        return;
    }
    queue_.async([account] {
        const auto command = account.commandWithActionName("enterdialog");
        if (!command) {
            return;
        }
        KSChatSession session;
        session.targetUserId = account.userId;
        session.telegraphType = 1;
        if (const auto member = KCUserSession::current()) {
            member->chatController().sendPublicAccountCommandWithActionName(
                command->action, enterDialogueText(command->content), session);
        }
    });
}
