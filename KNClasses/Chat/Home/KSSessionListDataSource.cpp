#include "KNClasses/Chat/Home/KSSessionListDataSource.h"

#include "KNClasses/Chat/Home/KSSessionListTableCell.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatPublicAccountManager.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"

#include <algorithm>
#include <cstdlib>

std::shared_ptr<KSSessionListDataSource> KSSessionListDataSource::init() {
    const auto member = KCUserSession::current();
    return std::make_shared<KSSessionListDataSource>(member ? member->chatSessions().sessions()
                                                            : std::vector<KSChatSessionPtr>{});
}

std::shared_ptr<KSSessionListDataSource> KSSessionListDataSource::initNoSystemMessage() {
    const auto member = KCUserSession::current();
    return std::make_shared<KSSessionListDataSource>(
        member ? member->chatSessions().sessions() : std::vector<KSChatSessionPtr>{}, false);
}

KSSessionListDataSource::KSSessionListDataSource(const std::vector<KSChatSessionPtr>& sessions, bool withSystemRows) {
    std::vector<KSObjectPtr> rows;
    for (const auto& session : sessions) {
        if (!session) {
            continue;
        }
        if (!withSystemRows &&
            (session->targetUserId == KSChatSession::kSystemTargetId ||
             KSChatPublicAccountManager::isPublicAccount(std::strtoll(session->targetUserId.c_str(), nullptr, 10)))) {
            continue;
        }
        rows.push_back(KSChatSessionItem::initWithSession(session));
    }
    if (!rows.empty()) {
        setFirstSectionItems(std::move(rows));
    }
}

size_t KSSessionListDataSource::count() {
    sequence_.check();
    auto* rows = firstSectionItems();
    return rows ? rows->size() : 0;
}

std::shared_ptr<KSChatSessionItem> KSSessionListDataSource::itemAtIndex(size_t index) {
    sequence_.check();
    auto* rows = firstSectionItems();
    if (!rows || index >= rows->size()) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<KSChatSessionItem>((*rows)[index]);
}

void KSSessionListDataSource::insertItem(const std::shared_ptr<KSChatSessionItem>& item, size_t index) {
    sequence_.check();
    if (!item || !item->session()) {
        return;
    }
    if (!firstSectionItems()) {
        setFirstSectionItems({});
    }
    auto& rows = *firstSectionItems();
    const std::string& target = item->session()->targetUserId;
    const bool listed = std::any_of(rows.begin(), rows.end(), [&](const KSObjectPtr& row) {
        const auto other = std::dynamic_pointer_cast<KSChatSessionItem>(row);
        return other && other->session() && other->session()->targetUserId == target;
    });
    if (listed) {
        return;
    }
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(std::min(index, rows.size())), item);
}

void KSSessionListDataSource::moveItemFrom(size_t from, size_t to) {
    sequence_.check();
    auto* rows = firstSectionItems();
    if (!rows || from >= rows->size()) {
        return;
    }
    auto item = (*rows)[from];
    rows->erase(rows->begin() + static_cast<std::ptrdiff_t>(from));
    rows->insert(rows->begin() + static_cast<std::ptrdiff_t>(std::min(to, rows->size())), std::move(item));
}

void KSSessionListDataSource::updateItem(const KSChatSessionPtr& session, size_t index) {
    sequence_.check();
    if (const auto item = itemAtIndex(index)) {
        item->resetWithSession(session);
    }
}

bool KSSessionListDataSource::deleteItemAtIndex(size_t index) {
    sequence_.check();
    auto* rows = firstSectionItems();
    if (!rows || index >= rows->size()) {
        return false;
    }
    if (const auto item = itemAtIndex(index); item && item->session()) {
        KCDataPersistenceAssistant::cleanChatMsgOfTargetUser(item->session()->targetUserId, true);
    }
    rows->erase(rows->begin() + static_cast<std::ptrdiff_t>(index));
    dropEmptySection();
    return true;
}

void KSSessionListDataSource::dropEmptySection() {
    sequence_.check();
    if (const auto* rows = firstSectionItems(); rows && rows->empty()) {
        setSections({});
    }
}

const KSTableViewCellClass& KSSessionListDataSource::cellClassForObject(ui::TableView&, const KSObjectPtr&) {
    sequence_.check();
    return KSTableViewCellClass::of<KSSessionListTableCell>();
}
