/*
 * Builds the merchant block from a promotion record and answers taps on its three touch areas: the
 * logo, the order button and the rest of the block. The record's promotion kind picks the icon,
 * the text and the page, while its action type and order number decide whether the button exists.
 * Construction lays everything out once and then applies the skin. A tap on the logo or block goes
 * through one shared helper that opens the page and reports the click; the button asks first and
 * reports only once the user agrees to call.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNCheckInView.h"

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/TesselPage/KNTesWebViewController.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNCheckInStatic.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>

namespace {

// The logo is placed back from this right edge: 60 - 50 puts it at x 10, and the texts begin 5
// points after it ends, at 65.
constexpr double kCheckInViewLogoRight = 60;
constexpr double kCheckInViewTop = 10;
constexpr double kCheckInViewTextX = 65;
// The two text heights add up to 50, the logo's height, so name and description together run from
// y 10 to 60 beside it. The name gets one third for its single line, the description two thirds
// for its two.
constexpr double kCheckInViewNameHeight = 50.0 / 3;
constexpr double kCheckInViewDescriptionHeight = 100.0 / 3;

// The promotion kinds: a certified merchant, a promotion, a group buy.
constexpr int32_t kCheckInViewCertified = 0;
constexpr int32_t kCheckInViewPromotion = 1;
constexpr int32_t kCheckInViewGroupBuy = 2;

std::string KNNCheckInViewText(const base::Value& info, std::string_view key) {
    return KNNNewsFeedItemBase::stringForKey(key, info);
}

bool KNNCheckInViewHasOrder(const base::Value& info) {
    // The key's presence decides, not its text. The answer narrows the text column in createUI and
    // is one of the two conditions for the order button.
    return info.contains("orderNum3G");
}

// The page of a promotion kind and the action type its block tap reports; none for other kinds.
std::optional<std::pair<std::string_view, int32_t>> KNNCheckInViewBlockPage(int32_t promotionType) {
    switch (promotionType) {
    case kCheckInViewGroupBuy:
        return std::pair<std::string_view, int32_t>{"grouponUrl3G", 4};
    case kCheckInViewPromotion:
        return std::pair<std::string_view, int32_t>{"promotionUrl3G", 3};
    case kCheckInViewCertified:
        return std::pair<std::string_view, int32_t>{"logoUrl", 5};
    default:
        return std::nullopt;
    }
}

// Opens the page under `key` and reports the click; nothing without the page.
void KNNCheckInViewOpenAndReport(const base::Value& info, std::string_view key, int32_t actionType) {
    // The page is looked up before anything happens, so a record without it neither navigates nor
    // counts as a click. The report is given the key rather than the page, because it reads the
    // link from the record itself.
    const std::string page = KNNNewsFeedItemBase::textForKey(key, info);
    if (page.empty()) {
        return;
    }
    KNNCheckInView::openPage(page);
    KNNCheckInStatic::sharedInstance().reportClick(info, key, actionType);
}

std::shared_ptr<KNNCheckInCoverView> KNNCheckInViewCover(const gfx::Rect& frame) {
    auto cover = std::make_shared<KNNCheckInCoverView>(frame);
    cover->setPressed(false);
    // A cover takes no touches of its own, so they go to the view it lies in, whose handlers drive
    // its colour. On the logo and the order button it is the topmost subview and would otherwise
    // be in the way.
    cover->setUserInteractionEnabled(false);
    return cover;
}

} // namespace

void KNNCheckInCoverView::setPressed(bool pressed) {
    setBackgroundColor(pressed ? gfx::Color::rgba(218.0 / 255, 218.0 / 255, 218.0 / 255, 0.5)
                               : gfx::Color::clearColor());
}

// --- Logo

KNNCompanyLogoView::KNNCompanyLogoView(const gfx::Rect& frame, base::Value checkinInfo)
    : ui::View(frame), checkinInfo_(std::move(checkinInfo)) {
    // The subviews use the view's own coordinates, so the picture and cover start at 0,0 whatever
    // the frame's origin.
    const gfx::Rect inside{0, 0, frame.width(), frame.height()};
    logoView_ = ui::ImageView::create(inside);
    addSubview(logoView_);
    // This has to read the member: the parameter of nearly the same name was moved from in the
    // initialiser list.
    UIImageViewWebCache::setImageWithURL(logoView_, KNNCheckInViewText(checkinInfo_, "logo"),
                                         KCResManager::sharedInstance()->imageForKey("room_default_pic"));
    coverView_ = KNNCheckInViewCover(inside);
    addSubview(coverView_);
}

void KNNCompanyLogoView::touchesBegan(const ui::TouchSet&, const ui::Event&) {
    coverView_->setPressed(true);
}
// Movement lifts the cover, and only a new touch puts it back.
void KNNCompanyLogoView::touchesMoved(const ui::TouchSet&, const ui::Event&) {
    coverView_->setPressed(false);
}
void KNNCompanyLogoView::touchesCancelled(const ui::TouchSet&, const ui::Event&) {
    coverView_->setPressed(false);
}

void KNNCompanyLogoView::touchesEnded(const ui::TouchSet&, const ui::Event&) {
    coverView_->setPressed(false);
    // Action type 2 marks a tap on the logo. The block of a certified merchant opens the same
    // "logoUrl" but reports 5, so the two taps stay distinct in the statistics.
    KNNCheckInViewOpenAndReport(checkinInfo_, "logoUrl", 2);
}

// --- Order button

std::string KNNPhoneView::dialableNumber(std::string_view number) {
    std::string dialable;
    for (const char c : number) {
        // Characters are kept in order and the rest dropped, so "+86 (10) 1234" becomes
        // "+86101234". Comparing with plain ranges also drops each byte of a multi-byte character,
        // and text without a dialable character gives an empty string.
        if ((c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#') {
            dialable.push_back(c);
        }
    }
    return dialable;
}

KNNPhoneView::KNNPhoneView(const gfx::Rect& frame, std::string phoneNumber, std::string chargingUrl, bool phoneType)
    : ui::View(frame), phoneNumber_(std::move(phoneNumber)), chargingUrl_(std::move(chargingUrl)) {
    const double w = frame.width();
    const double h = frame.height();
    // The icon fills the upper half and the caption the lower: in the 40 by 50 frame createUI
    // passes, each is 25 high. Centre mode keeps the icon at its own size instead of stretching
    // it.
    tagView_ = ui::ImageView::create({0, 0, w, h / 2});
    tagView_->setContentMode(ui::ContentMode::Center);
    tagView_->setImage(KCResManager::sharedInstance()->imageForKey(phoneType ? "checkinphone" : "checkinsell"));
    addSubview(tagView_);
    phoneLabel_ = ui::Label::create();
    phoneLabel_->setFrame({0, h / 2, w, h / 2});
    phoneLabel_->setTextColor(gfx::Color::rgba(58.0 / 255, 147.0 / 255, 221.0 / 255, 1));
    phoneLabel_->setFont(gfx::Font::systemFont(9));
    phoneLabel_->setBackgroundColor(gfx::Color::clearColor());
    phoneLabel_->setTextAlignment(gfx::TextAlignment::Center);
    phoneLabel_->setText(phoneType ? "电话" : "闪购");
    addSubview(phoneLabel_);
    coverView_ = KNNCheckInViewCover({0, 0, w, h});
    addSubview(coverView_);
}

void KNNPhoneView::touchesBegan(const ui::TouchSet&, const ui::Event&) {
    coverView_->setPressed(true);
}
void KNNPhoneView::touchesMoved(const ui::TouchSet&, const ui::Event&) {
    coverView_->setPressed(false);
}
void KNNPhoneView::touchesCancelled(const ui::TouchSet&, const ui::Event&) {
    coverView_->setPressed(false);
}

void KNNPhoneView::touchesEnded(const ui::TouchSet&, const ui::Event&) {
    coverView_->setPressed(false);
    // The tap only asks; dialling and reporting wait for the alert's answer below. Naming this
    // view as delegate goes through shared_from_this, so the view must be owned by a shared
    // pointer, as createUI arranges with make_shared.
    auto alert =
        ui::AlertView::create("", "电话:" + phoneNumber_,
                              std::dynamic_pointer_cast<ui::AlertViewDelegate>(shared_from_this()), "取消", {"确定"});
    alert->show();
}

void KNNPhoneView::alertViewClickedButtonAtIndex(ui::AlertView&, int index) {
    // Index 1 is the confirming button. Any other answer ends here, with no report and no call.
    if (index != 1) {
        return;
    }
    // The report goes out before the dialler opens and does not depend on the number having
    // dialable characters. An empty charging address is logged and dropped by the reporter, and
    // the call still goes ahead.
    KNNCheckInStatic::sharedInstance().checkInCharging(chargingUrl_);
    // The number comes from the server: only what a phone dials goes into the address.
    const std::string dialable = dialableNumber(phoneNumber_);
    if (!dialable.empty()) {
        ui::Application::sharedInstance().openURL("tel://" + dialable);
    }
}

// --- Block

std::shared_ptr<KNNCheckInView> KNNCheckInView::create(const gfx::Rect& frame, base::Value checkinInfo,
                                                       int32_t newsfeedType) {
    return std::make_shared<KNNCheckInView>(frame, std::move(checkinInfo), newsfeedType);
}

KNNCheckInView::KNNCheckInView(const gfx::Rect& frame, base::Value checkinInfo, int32_t newsfeedType)
    : ui::ImageView(frame), checkinInfo_(std::move(checkinInfo)), newsfeedType_(newsfeedType) {
    // The block handles touches itself and also holds the logo and the button, which need touches
    // to get through it.
    setUserInteractionEnabled(true);
    createUI();
}

void KNNCheckInView::openPage(const std::string& url) {
    const auto delegate = KSAppDelegate::sharedInstance();
    // Without a delegate or a root controller nothing is pushed.
    if (const auto root = delegate ? delegate->rootNavViewController() : nullptr) {
        root->pushViewController(std::make_shared<KNTesWebViewController>(url), false);
    }
}

void KNNCheckInView::createUI() {
    const int32_t promotion = KNNNewsFeedItemBase::intForKey("promotionType", checkinInfo_);
    const bool order = KNNCheckInViewHasOrder(checkinInfo_);
    // The text column gives way to the order button. At 140 it ends at x 205, the line stands at
    // 220 and the button runs from 221 to 261; at 200 the texts reach 265 instead.
    const double textWidth = order ? 140 : 200;

    // The cover goes in first and so lies beneath the logo and texts: a press greys the background
    // without dimming what is on it.
    coverView_ = KNNCheckInViewCover({0, 0, frame().width(), frame().height()});
    addSubview(coverView_);
    logoView_ = std::make_shared<KNNCompanyLogoView>(gfx::Rect{kCheckInViewLogoRight - 50, kCheckInViewTop, 50, 50},
                                                     checkinInfo_);
    addSubview(logoView_);

    auto manager = KCResManager::sharedInstance();
    // Icons take their room from the name. A group buy's 15-point icon plus a gap of 5 comes
    // before it, so the name starts at 85; the 30-point icon of a certified merchant or promotion
    // comes after it. With an order button, the name is thus 120 wide in the first case and 110 in
    // the others.
    const double before = promotion == kCheckInViewGroupBuy ? 20 : 0;
    const bool iconAfter = promotion == kCheckInViewCertified || promotion == kCheckInViewPromotion;
    const double after = iconAfter ? 30 : 0;
    if (promotion == kCheckInViewGroupBuy) {
        tagView_ = ui::ImageView::create({kCheckInViewTextX, kCheckInViewTop, 15, 15});
        tagView_->setImage(manager->imageForKey("tuan"));
        addSubview(tagView_);
    }
    nameLabel_ = ui::Label::create();
    nameLabel_->setFrame(
        {kCheckInViewTextX + before, kCheckInViewTop, textWidth - before - after, kCheckInViewNameHeight});
    nameLabel_->setText(KNNCheckInViewText(checkinInfo_, "name"));
    nameLabel_->setFont(gfx::Font::boldSystemFont(12));
    nameLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    nameLabel_->setBackgroundColor(gfx::Color::clearColor());
    addSubview(nameLabel_);
    if (iconAfter) {
        // The icon follows the visible text, not the label's edge, so text and font must be set
        // before this measurement. In a 110-wide label a name measuring 60 puts the icon at 65 +
        // 60 + 5 = 130; a name measuring 150 is cut to 110, and the icon stands at 180, still
        // clear of the line at 220.
        const double shown =
            std::min(gfx::TextMeasure::width(nameLabel_->text(), nameLabel_->font()), nameLabel_->frame().width());
        tagView_ = ui::ImageView::create({nameLabel_->frame().x() + shown + 5, kCheckInViewTop, 30, 15});
        tagView_->setImage(manager->imageForKey(promotion == kCheckInViewCertified ? "renzheng" : "youhui"));
        addSubview(tagView_);
    }

    descriptionLabel_ = ui::Label::create();
    descriptionLabel_->setFrame(
        {kCheckInViewTextX, nameLabel_->frame().maxY(), textWidth, kCheckInViewDescriptionHeight});
    // Promotions and group buys describe the offer; a certified merchant or an unknown kind falls
    // back to the general description.
    const bool promoted = promotion == kCheckInViewPromotion || promotion == kCheckInViewGroupBuy;
    descriptionLabel_->setText(KNNCheckInViewText(checkinInfo_, promoted ? "promotionDesc" : "description"));
    descriptionLabel_->setFont(gfx::Font::systemFont(11));
    descriptionLabel_->setNumberOfLines(2);
    descriptionLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    descriptionLabel_->setBackgroundColor(gfx::Color::clearColor());
    addSubview(descriptionLabel_);

    const int32_t action = KNNNewsFeedItemBase::intForKey("actionType", checkinInfo_);
    // Both a non-zero action type and an order number are needed. Otherwise the line and button
    // stay null, which changeSkinAction allows for.
    if (action != 0 && order) {
        cutline_ = ui::View::create({descriptionLabel_->frame().maxX() + 15, kCheckInViewTop, 1, 50});
        addSubview(cutline_);
        const std::string_view link = promotion == kCheckInViewPromotion ? "promotionUrl3G" : "grouponUrl3G";
        // Action 2 makes a flash-sale button that reports 7; any other non-zero action makes a
        // phone button that reports 6.
        const bool flashSale = action == 2;
        // The tracking address is worked out now, so the button needs only a string and not the
        // record. A missing tracking base becomes an empty string, which the reporter drops when
        // the user confirms.
        const std::string charging =
            KNNCheckInStatic::trackingAddress(checkinInfo_, KNNNewsFeedItemBase::textForKey(link, checkinInfo_),
                                              flashSale ? 7 : 6, 1)
                .value_or("");
        phoneView_ =
            std::make_shared<KNNPhoneView>(gfx::Rect{cutline_->frame().maxX(), kCheckInViewTop, 40, 50},
                                           KNNCheckInViewText(checkinInfo_, "orderNum3G"), charging, !flashSale);
        addSubview(phoneView_);
    }
    // Comes last because it colours the labels and the line created above.
    changeSkinAction();
}

// Expects createUI to have made both labels; only the line is optional. A colour the skin lacks
// leaves the present one in place.
void KNNCheckInView::changeSkinAction() {
    auto manager = KCResManager::sharedInstance();
    setImage(manager->imageForKey("checkinbackground"));
    if (const auto colour = manager->colorForKey("checkinnametextcolor")) {
        nameLabel_->setTextColor(*colour);
    }
    restoreDescriptionColour();
    if (cutline_) {
        if (const auto colour = manager->colorForKey("checkincutlinecolor")) {
            cutline_->setBackgroundColor(*colour);
        }
    }
}

void KNNCheckInView::restoreDescriptionColour() {
    if (const auto colour = KCResManager::sharedInstance()->colorForKey("checkindescriptiontextcolor")) {
        descriptionLabel_->setTextColor(*colour);
    }
}

void KNNCheckInView::touchesBegan(const ui::TouchSet&, const ui::Event&) {
    coverView_->setPressed(true);
    // The description turns black for the length of the press. Each of the other three touch
    // handlers calls restoreDescriptionColour to undo it.
    descriptionLabel_->setTextColor(gfx::Color::blackColor());
}

void KNNCheckInView::touchesMoved(const ui::TouchSet&, const ui::Event&) {
    coverView_->setPressed(false);
    restoreDescriptionColour();
}

void KNNCheckInView::touchesCancelled(const ui::TouchSet&, const ui::Event&) {
    coverView_->setPressed(false);
    restoreDescriptionColour();
}

void KNNCheckInView::touchesEnded(const ui::TouchSet&, const ui::Event&) {
    coverView_->setPressed(false);
    restoreDescriptionColour();
    // The kind is read again from the record at the tap. Kind 2, for instance, opens
    // "grouponUrl3G" and reports 4, while a kind outside the table only loses its pressed look.
    const auto page = KNNCheckInViewBlockPage(KNNNewsFeedItemBase::intForKey("promotionType", checkinInfo_));
    if (page) {
        KNNCheckInViewOpenAndReport(checkinInfo_, page->first, page->second);
    }
}
