/*
 * Turns private photos and the reports about them into "img" nodes and back, and copies and
 * archives them. The photo's node holds the resource id alone; show time, remaining seconds and
 * state stay on the client and live on through copies and the archive. The report class builds on
 * the photo's copy and archive code and adds the photo message's key. An open photo also owns a
 * running countdown, which is neither copied nor archived.
 */
#include "KCCommon/SocketCenter/KSPrivatePhotoElements.h"

namespace {
// The names repeat what archiveClassName() returns in each class, so the two have to change
// together.
const KSElementArchiveRegistration<KSPrivatePhotoElement> privateRegistration("KSPrivatePhotoElement");
const KSElementArchiveRegistration<KSPrivatePhotoReadStateElement> readRegistration("KSPrivatePhotoReadStateElement");
} // namespace

KSPrivatePhotoElement::KSPrivatePhotoElement() {
    remainSeconds_ = -1;
}

KSPrivatePhotoElement::~KSPrivatePhotoElement() {
    // The timer is shared, so dropping this reference alone could leave it ticking for another
    // holder.
    if (privatePhotoViewTimer_) {
        privatePhotoViewTimer_->stop();
    }
}

void KSPrivatePhotoElement::setPrivatePhotoViewTimer(std::shared_ptr<base::Timer> timer) {
    // Setting the timer already held leaves it running; a different one, or null, stops the old
    // one first.
    if (privatePhotoViewTimer_ && privatePhotoViewTimer_ != timer) {
        privatePhotoViewTimer_->stop();
    }
    privatePhotoViewTimer_ = std::move(timer);
}

void KSPrivatePhotoElement::resetAttributes() {
    KSPhotoElement::resetAttributes();
    remainSeconds_ = -1;
}

KSElementPtr KSPrivatePhotoElement::elementWithXMPPElement(const KSXMLNode& child) {
    if (!child.isElement() || child.name() != "img") {
        return nullptr;
    }
    auto element = std::make_shared<KSPrivatePhotoElement>();
    // The spelling "resourseid" belongs to the wire format and must stay. A node without it still
    // gives an element, with no resource id.
    element->setResourceId(child.attributeStringValue("resourseid"));
    return element;
}

std::shared_ptr<KSXMLNode> KSPrivatePhotoElement::toXMPPElementNode() const {
    auto node = KSElementXml::element("img");
    KSElementXml::attribute(*node, "resourseid", resourceId_);
    return node;
}

// Leaves the timer out: a copy sharing it would stop the original's countdown when the copy is
// destroyed.
void KSPrivatePhotoElement::copyPrivateFieldsInto(KSPrivatePhotoElement& copy) const {
    copyPhotoFieldsInto(copy);
    copy.remainSeconds_ = remainSeconds_;
    copy.privatePhotoShowTime_ = privatePhotoShowTime_;
    copy.privatePhotoState_ = privatePhotoState_;
    copy.resourceId_ = resourceId_;
}

KSElementPtr KSPrivatePhotoElement::copyElement() const {
    auto copy = copyBase<KSPrivatePhotoElement>();
    copyPrivateFieldsInto(*copy);
    return copy;
}

void KSPrivatePhotoElement::encodeWithCoder(base::KeyedArchiver& coder) const {
    KSPhotoElement::encodeWithCoder(coder);
    coder.encodeInt64(remainSeconds_, "remainSeconds");
    coder.encodeInt64(privatePhotoShowTime_, "privatePhotoShowTime");
    coder.encodeInt64(privatePhotoState_, "privatePhotoState");
    // A missing id is not written at all, so decoding gives back no value instead of an empty
    // string.
    if (resourceId_) {
        coder.encodeString(*resourceId_, "resourceId");
    }
}

void KSPrivatePhotoElement::decodeWithCoder(base::KeyedUnarchiver& coder) {
    KSPhotoElement::decodeWithCoder(coder);
    remainSeconds_ = static_cast<int32_t>(coder.decodeInt64ForKey("remainSeconds"));
    privatePhotoShowTime_ = static_cast<int32_t>(coder.decodeInt64ForKey("privatePhotoShowTime"));
    privatePhotoState_ = static_cast<uint32_t>(coder.decodeInt64ForKey("privatePhotoState"));
    resourceId_ = coder.decodeStringForKey("resourceId");
}

// Photo and report use the same node name, so the node cannot tell which class to build; the
// caller chooses. The state stays 0 here, as no attribute carries it.
KSElementPtr KSPrivatePhotoReadStateElement::elementWithXMPPElement(const KSXMLNode& child) {
    if (!child.isElement() || child.name() != "img") {
        return nullptr;
    }
    auto element = std::make_shared<KSPrivatePhotoReadStateElement>();
    element->setResourceId(child.attributeStringValue("resourseid"));
    element->setAuxMsgKey(child.attributeStringValue("msgkey"));
    return element;
}

std::shared_ptr<KSXMLNode> KSPrivatePhotoReadStateElement::toXMPPElementNode() const {
    auto node = KSElementXml::element("img");
    KSElementXml::attribute(*node, "resourseid", resourceId());
    KSElementXml::attribute(*node, "msgkey", auxMsgKey_);
    return node;
}

KSElementPtr KSPrivatePhotoReadStateElement::copyElement() const {
    auto copy = copyBase<KSPrivatePhotoReadStateElement>();
    copyPrivateFieldsInto(*copy);
    copy->setAuxMsgKey(auxMsgKey_);
    return copy;
}

void KSPrivatePhotoReadStateElement::encodeWithCoder(base::KeyedArchiver& coder) const {
    // The photo part goes first through the parent, and decodeWithCoder mirrors this; only the key
    // is this class's own.
    KSPrivatePhotoElement::encodeWithCoder(coder);
    if (auxMsgKey_) {
        coder.encodeString(*auxMsgKey_, "auxMsgKey");
    }
}

void KSPrivatePhotoReadStateElement::decodeWithCoder(base::KeyedUnarchiver& coder) {
    KSPrivatePhotoElement::decodeWithCoder(coder);
    auxMsgKey_ = coder.decodeStringForKey("auxMsgKey");
}
