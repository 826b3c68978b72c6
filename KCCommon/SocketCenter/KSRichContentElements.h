#pragma once
// Locations, feed items shared into a chat (feed-to-talk) and invitations to location-based groups.

#include "KCCommon/SocketCenter/KSBasicContentElements.h"

#include "platform/base/Status.h"

class KSLocationElement : public KSMessageContentElement {
public:
    using KSMessageContentElement::KSMessageContentElement;
    static KSElementPtr elementWithXMPPElement(const KSXMLNode& child);
    std::shared_ptr<KSXMLNode> toXMPPElementNode() const override;
    KSElementPtr copyElement() const override;
    std::string summary() const override;
    std::shared_ptr<KSChatMessage> makeEmpty() const override { return std::make_shared<KSLocationElement>(); }
    std::string archiveClassName() const override { return "KSLocationElement"; }
    void encodeWithCoder(base::KeyedArchiver& coder) const override;
    void decodeWithCoder(base::KeyedUnarchiver& coder);

    std::optional<std::string> mapUrl, address;
    double longitude = 0;
    double latitude = 0;
};

// The identity of a shared feed item. Status posts and their shares travel as one wire type told apart by
// is_share; inside the client they have types of their own.
class KSNewsFeedBaseElement : public KSMessageContentElement {
public:
    using KSMessageContentElement::KSMessageContentElement;
    static KSElementPtr elementWithXMPPElement(const KSXMLNode& child);
    std::shared_ptr<KSXMLNode> toXMPPElementNode() const override;
    KSElementPtr copyElement() const override;
    std::shared_ptr<KSChatMessage> makeEmpty() const override { return std::make_shared<KSNewsFeedBaseElement>(); }
    std::string archiveClassName() const override { return "KSNewsFeedBaseElement"; }
    void encodeWithCoder(base::KeyedArchiver& coder) const override;
    void decodeWithCoder(base::KeyedUnarchiver& coder);

    // The wire type just read into the client form.
    void convertFromFeedType();
    // The client form back to the wire type; isShare follows it.
    int32_t convertToFeedType();

    int64_t fromNewsFeedId = 0;
    int32_t fromNewsFeedType = 0;
    int64_t fromNewsFeedSourceId = 0;
    int32_t fromNewsFeedCellType = 0;
    int64_t fromNewsFeedUserId = 0;
    std::string fromNewsFeedUserName;
    bool isShare = false;

protected:
    // The identity attributes into `element`; fails (kFormatDomain) when a required one is missing.
    static base::Result<void> readIdentity(const KSXMLNode& child, KSNewsFeedBaseElement& element);
    void writeIdentity(KSXMLNode& node) const;
    void copyIdentityInto(KSNewsFeedBaseElement& copy) const;
};

class KSNewsFeedStatusElement : public KSNewsFeedBaseElement {
public:
    using KSNewsFeedBaseElement::KSNewsFeedBaseElement;
    static KSElementPtr elementWithXMPPElement(const KSXMLNode& child);
    std::shared_ptr<KSXMLNode> toXMPPElementNode() const override;
    KSElementPtr copyElement() const override;
    std::string summary() const override { return getTitle(fromNewsFeedUserName, fromNewsFeedType); }
    std::string_view classIdentifier() const override { return "feed_to_talk"; }
    std::optional<std::string_view> richBodyType() const override { return "feed_to_talk"; }
    std::shared_ptr<KSChatMessage> makeEmpty() const override { return std::make_shared<KSNewsFeedStatusElement>(); }
    std::string archiveClassName() const override { return "KSNewsFeedStatusElement"; }
    void encodeWithCoder(base::KeyedArchiver& coder) const override;
    void decodeWithCoder(base::KeyedUnarchiver& coder);

    // A scheme followed by one slash gets its second one back.
    static std::string parseUrl(std::string url);
    static std::string getTitle(std::string_view ownerName, int32_t feedType);
    static std::string getParsedContent(std::string_view text);

    std::optional<std::string> statusTitle, statusContent, photoUrl, goodId;
    int64_t likeCount = 0;
    int64_t photoId = 0;
    int32_t isLike = 0;
};

class KSGroupInvitationElement : public KSMessageContentElement {
public:
    using KSMessageContentElement::KSMessageContentElement;
    static KSElementPtr elementWithXMPPElement(const KSXMLNode& child);
    std::shared_ptr<KSXMLNode> toXMPPElementNode() const override;
    KSElementPtr copyElement() const override;
    std::string summary() const override { return "邀请您加入这个好玩的群"; }
    std::shared_ptr<KSChatMessage> makeEmpty() const override { return std::make_shared<KSGroupInvitationElement>(); }
    std::string archiveClassName() const override { return "KSGroupInvitationElement"; }
    void encodeWithCoder(base::KeyedArchiver& coder) const override;
    void decodeWithCoder(base::KeyedUnarchiver& coder);

    std::optional<std::string> lbsGroupId, lbsGroupName, lbsGroupDescription, lbsGroupImageUrl,
        lbsGroupInvitationDescription, lbsGroupType;
};
