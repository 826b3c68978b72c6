/*
 * Fetches feeds with one request and lists them as text in a plain table. viewDidLoad starts the
 * request after loadView has made the table; the reply goes into data_, and the table is reloaded.
 * The row count and the cell text are both read from data_, so the reload has to follow each
 * change to it. Rows have one fixed height, and their cells are reused.
 */
#include "KNClasses/NewsFeed/KNNTestViewController.h"

#include "KNClasses/Floors/RichText/KNNAttributedLabel.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"

#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/WeakCallback.h"

namespace {

// The two literals join into one string, so the comma that ends the first is needed: without it
// 2002 and 2003 would be sent as 20022003.
constexpr std::string_view kFeedTypes = "102,103,104,107,110,501,502,601,701,702,709,801,1101,1104,1105,1201,2002,"
                                        "2003,2004,2005,2006,2008,2009,2012,2013,2015,2038,8020,8022";

} // namespace

void KNNTestViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNNTestViewController>(std::string(kClassName)));
}

void KNNTestViewController::loadView() {
    KNNavigationViewController::loadView();
    mtableView_ = ui::TableView::create({0, 50, view()->bounds().width(), view()->bounds().height()});
    // shared_from_this() needs a page that a shared_ptr already owns, which is why this is done
    // here and not in a constructor.
    mtableView_->setDataSource(std::dynamic_pointer_cast<ui::TableViewDataSource>(shared_from_this()));
    mtableView_->setDelegate(std::dynamic_pointer_cast<ui::TableViewDelegate>(shared_from_this()));
    view()->addSubview(mtableView_);
}

void KNNTestViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    requestNewsFeed();
}

void KNNTestViewController::requestNewsFeed() {
    // Kept in a member so that the request object outlives this method. The completion is set
    // before the query goes out, and its weak binding lets a reply that arrives after the page is
    // gone do nothing.
    request_ = KCBaseRequest::create();
    request_->setAutoShowError(false);
    request_->setOnCompletion(base::bindWeak(this, [](KNNTestViewController& page, const base::Value& reply) {
        // Stored unchecked: if "feed_list" is missing or not an array, numberOfRowsInSection makes
        // the table empty.
        page.data_ = reply["feed_list"];
        base::log(base::LogLevel::Debug, "newsfeed..." + base::Json::write(reply));
        // This method is public and may run before loadView, when there is no table yet; data_
        // then waits for the table's first load.
        if (page.mtableView_) {
            page.mtableView_->reloadData();
        }
    }));
    request_->sendQuery(base::Dictionary{{"session_key", KCMainUser::sharedInstance()->sessionKey()},
                                         {"has_at_id", "1"},
                                         {"page_size", "1000"},
                                         {"type", std::string(kFeedTypes)}},
                        "feed/get");
}

std::string KNNTestViewController::rowText(const base::Value& feed) {
    std::string text;
    // Joins the fields in this order with single spaces. A feed with only user_name "Ann" and
    // title "Hi" gives "Ann (null) Hi (null) (null) (null)", so an absent key can be told from an
    // empty value.
    for (const char* key : {"user_name", "prefix", "title", "description", "content", "url"}) {
        if (!text.empty()) {
            text += " ";
        }
        text += feed.contains(key) ? NSDictionaryKNAdditions::stringForKey(feed, key, "") : std::string("(null)");
    }
    return text;
}

int KNNTestViewController::numberOfRowsInSection(ui::TableView&, int) {
    return data_.isArray() ? static_cast<int>(data_.size()) : 0;
}

ui::TableViewCellPtr KNNTestViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                  const ui::IndexPath& indexPath) {
    // A new cell gets its label once, sized to the table's width at that moment; a reused cell
    // brings the label along and is not resized.
    auto cell = table.dequeueReusableCellWithIdentifier("cellx");
    if (!cell) {
        cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "cellx");
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        auto label = KNNAttributedLabel::create({0, 0, table.bounds().width(), kRowHeight});
        label->setBackgroundColor(gfx::Color::grayColor());
        label->setTag(kLabelTag);
        label->setLineBreakMode(gfx::LineBreakMode::WordWrap);
        label->setFont(
            gfx::Font::fontWithName("AmericanTypewriter", kFontSize).value_or(gfx::Font::systemFont(kFontSize)));
        label->setHighlightedLinkColor(gfx::Color::redColor());
        label->setUnderlineLinks(true);
        cell->contentView()->addSubview(label);
    }
    // The label is found again by its tag, for new and reused cells alike, and its text is always
    // replaced, or a reused cell would show an earlier row's feed. The row is within data_ because
    // the count came from there.
    if (auto label = std::dynamic_pointer_cast<KNNAttributedLabel>(cell->contentView()->viewWithTag(kLabelTag))) {
        label->setRichText(rowText(data_[static_cast<size_t>(indexPath.row)]));
    }
    return cell;
}

std::optional<double> KNNTestViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}
