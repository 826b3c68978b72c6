#include "KCCommon/SocketCenter/KSMessageContentElement.h"

#include "KCCommon/DataPersistence/KCChatFileStore.h"
#include "KLBaseLibs/KLUUID.h"

namespace {
constexpr std::string_view kElementsKey = "elements";
}

KSMessageContentElement::KSMessageContentElement() {
    KSMessageContentElement::resetAttributes();
}

void KSMessageContentElement::resetAttributes() {
    elementId_ = generateUUID();
}

void KSMessageContentElement::configureWithMessage(const KSChatMessage& message) {
    message.copyHeaderInto(*this);
}

std::string KSMessageContentElement::generateUUID() {
    return KLUUID::uuidString();
}

void KSMessageContentElement::encodeWithCoder(base::KeyedArchiver& coder) const {
    coder.encodeString(elementId_, "elementId");
}

void KSMessageContentElement::decodeWithCoder(base::KeyedUnarchiver& coder) {
    elementId_ = coder.decodeStringForKey("elementId").value_or(std::string());
}

base::Bytes KSMessageContentElement::archiveElements(const KSElementList& elements) {
    base::Array items;
    items.reserve(elements.size());
    for (const auto& element : elements) {
        items.push_back(base::KeyedArchiver::encodedValue(*element));
    }
    base::Dictionary root;
    root.set(std::string(kElementsKey), base::Value(std::move(items)));
    return base::KeyedArchiver::archivedData(base::Value(std::move(root)));
}

KSElementList KSMessageContentElement::unarchiveElements(std::span<const uint8_t> data) {
    KSElementList elements;
    if (data.empty()) {
        return elements;
    }
    const auto root = base::KeyedUnarchiver::unarchiveValueWithData(data);
    if (!root) {
        return elements;
    }
    for (const auto& item : (*root)[kElementsKey].asArray()) {
        auto element = std::dynamic_pointer_cast<KSMessageContentElement>(base::KeyedUnarchiver::decodeObject(item));
        if (!element) {
            // One damaged element makes the whole archive unreadable, as the client's unarchiver does.
            return {};
        }
        elements.push_back(std::move(element));
    }
    return elements;
}

std::optional<std::string> KSMessageContentElement::archivedPath(const std::optional<std::string>& value) {
    if (!value || value->empty() || value->front() != '/') {
        return value;
    }
    return KCChatFileStore::relativePathForChatFilePath(*value);
}

std::optional<std::string> KSMessageContentElement::restoredPath(const std::optional<std::string>& value) {
    if (!value) {
        return value;
    }
    if (auto full = KCChatFileStore::fullPathForChatFileRelativePath(*value)) {
        return full;
    }
    return value;
}
