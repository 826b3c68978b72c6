#pragma once
// Private photos: a picture the receiver may look at once, for seconds chosen by the sender. The message
// carries only the server's resource id ("resourseid" on the wire); the reports of a viewed (2) or captured
// (3) photo carry the photo message's key as well. The kind of a report decides its state, not the wire.

#include "KCCommon/SocketCenter/KSBasicContentElements.h"

#include "platform/base/Timer.h"

class KSPrivatePhotoElement : public KSPhotoElement {
public:
    using KSPhotoElement::KSPhotoElement;
    KSPrivatePhotoElement();
    ~KSPrivatePhotoElement() override;

    static KSElementPtr elementWithXMPPElement(const KSXMLNode& child);
    std::shared_ptr<KSXMLNode> toXMPPElementNode() const override;
    KSElementPtr copyElement() const override;
    void resetAttributes() override;
    std::string summary() const override { return "[私密图片]"; }
    std::shared_ptr<KSChatMessage> makeEmpty() const override { return std::make_shared<KSPrivatePhotoElement>(); }
    std::string archiveClassName() const override { return "KSPrivatePhotoElement"; }
    void encodeWithCoder(base::KeyedArchiver& coder) const override;
    void decodeWithCoder(base::KeyedUnarchiver& coder);

    const std::optional<std::string>& resourceId() const { return resourceId_; }
    void setResourceId(std::optional<std::string> value) { resourceId_ = std::move(value); }
    int32_t privatePhotoShowTime() const { return privatePhotoShowTime_; }
    void setPrivatePhotoShowTime(int32_t value) { privatePhotoShowTime_ = value; }
    // -1 before the first opening.
    int32_t remainSeconds() const { return remainSeconds_; }
    void setRemainSeconds(int32_t value) { remainSeconds_ = value; }
    // 0 not opened, 1 viewing, 2 viewed and destroyed, 3 captured.
    uint32_t privatePhotoState() const { return privatePhotoState_; }
    void setPrivatePhotoState(uint32_t value) { privatePhotoState_ = value; }
    // The countdown of an open photo (the screen starts it); stopped when the element goes.
    const std::shared_ptr<base::Timer>& privatePhotoViewTimer() const { return privatePhotoViewTimer_; }
    void setPrivatePhotoViewTimer(std::shared_ptr<base::Timer> timer);

protected:
    void copyPrivateFieldsInto(KSPrivatePhotoElement& copy) const;

private:
    std::optional<std::string> resourceId_;
    int32_t privatePhotoShowTime_ = 0;
    int32_t remainSeconds_ = -1;
    uint32_t privatePhotoState_ = 0;
    std::shared_ptr<base::Timer> privatePhotoViewTimer_;
};

class KSPrivatePhotoReadStateElement : public KSPrivatePhotoElement {
public:
    using KSPrivatePhotoElement::KSPrivatePhotoElement;
    static KSElementPtr elementWithXMPPElement(const KSXMLNode& child);
    std::shared_ptr<KSXMLNode> toXMPPElementNode() const override;
    KSElementPtr copyElement() const override;
    std::shared_ptr<KSChatMessage> makeEmpty() const override {
        return std::make_shared<KSPrivatePhotoReadStateElement>();
    }
    std::string archiveClassName() const override { return "KSPrivatePhotoReadStateElement"; }
    void encodeWithCoder(base::KeyedArchiver& coder) const override;
    void decodeWithCoder(base::KeyedUnarchiver& coder);

    // The key of the photo message whose fate this reports.
    const std::optional<std::string>& auxMsgKey() const { return auxMsgKey_; }
    void setAuxMsgKey(std::optional<std::string> value) { auxMsgKey_ = std::move(value); }

private:
    std::optional<std::string> auxMsgKey_;
};
