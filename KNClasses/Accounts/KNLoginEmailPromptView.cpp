/*
 * Turns each change of the typed text into a fresh list of addresses and shows it in a table.
 * accountTextChanged drives the whole path: it rebuilds the list from the name, narrows it,
 * reloads the table, then places or hides the view. The table callbacks read
 * emailAddressesCurrent_ only when asked for a cell, so a change to that list reaches the screen
 * through refreshView. A choice travels back through the text of the chosen cell, not through the
 * list.
 */
#include "KNClasses/Accounts/KNLoginEmailPromptView.h"

#include "KNClasses/Accounts/KNLoginEmailPromptCell.h"

#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Text.h"
#include "platform/ui/ImageView.h"

#include <algorithm>

namespace {

// Public mail services, most used first.
const std::vector<std::string>& mailDomains() {
    // Built once, on the first call. The order here is the order of the rows, and the number of
    // entries is also the table's row count.
    static const std::vector<std::string> domains = {
        "@qq.com",       "@163.com",  "@126.com",     "@sina.com",  "@sina.cn",  "@sohu.com",    "@yahoo.com",
        "@yahoo.com.cn", "@yahoo.cn", "@hotmail.com", "@gmail.com", "@139.com",  "@189.cn",      "@wo.com.cn",
        "@21cn.com",     "@yeah.net", "@tom.com",     "@live.cn",   "@live.com", "@foxmail.com",
    };
    return domains;
}

} // namespace

std::shared_ptr<KNLoginEmailPromptView> KNLoginEmailPromptView::create(const gfx::Rect& frame) {
    auto view = std::make_shared<KNLoginEmailPromptView>(frame);
    // Wired here and not in the constructor, because a shared pointer to the view exists only once
    // make_shared has returned.
    view->m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(view));
    view->m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(view));
    return view;
}

KNLoginEmailPromptView::KNLoginEmailPromptView(const gfx::Rect& frame) : ui::View(frame) {
    if (emailAddressesOriginal_.empty()) {
        emailAddressesOriginal_ = mailDomains();
    }

    // One point is left free on each side: a 200 by 100 frame gives a 198 by 98 table at (1, 1).
    m_tableView = ui::TableView::create(gfx::Rect{1, 1, frame.size.width - 2, frame.size.height - 2});
    m_tableView->layer()->setCornerRadius(2);
    m_tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_tableView->setBackgroundColor(gfx::Color::clearColor());
    addSubview(m_tableView);

    backgroundView_ =
        ui::ImageView::create(UIImageKNAdditions::middleStretchableImageWithKey("login_email_background"));
    backgroundView_->setBackgroundColor(gfx::Color::whiteColor());
    backgroundView_->layer()->setCornerRadius(5);
    addSubview(backgroundView_);

    // The background was added after the table and would otherwise lie over the rows.
    bringSubviewToFront(m_tableView);
    setHidden(true);
}

std::optional<std::string> KNLoginEmailPromptView::filterAitAndAfterChars(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    // Without an "@", find gives npos, and substr then takes the text to its end.
    return text->substr(0, text->find('@'));
}

bool KNLoginEmailPromptView::updateEmailList(std::string_view prefix) {
    emailAddressesCurrent_.clear();
    for (const auto& suffix : emailAddressesOriginal_) {
        emailAddressesCurrent_.push_back(std::string(prefix) + suffix);
    }
    return true;
}

bool KNLoginEmailPromptView::filterEmailList(std::string_view text) {
    const size_t textLength = base::text::utf16Length(text);
    std::erase_if(emailAddressesCurrent_, [&](const std::string& entry) {
        const size_t n = std::min(base::text::utf16Length(entry), textLength);
        return base::text::compareLiteral(base::text::substringUtf16(entry, 0, n), text) != 0;
    });
    return true;
}

void KNLoginEmailPromptView::refreshView() {
    m_tableView->reloadData();
    if (!emailAddressesCurrent_.empty()) {
        // Row 1 exists even when a single completion is left, since the row count follows the
        // domains.
        m_tableView->scrollToRowAtIndexPath(ui::IndexPath::forRow(1, 0), ui::TableViewScrollPosition::Bottom, false);
    }
}

void KNLoginEmailPromptView::accountTextChanged(std::string_view text, double top) {
    // The rebuild has to come first: filtering only removes entries, so those dropped for a longer
    // text return here when the member deletes characters.
    updateEmailList(*filterAitAndAfterChars(std::string(text)));
    filterEmailList(text);
    refreshView();
    const bool show = text.find('@') != std::string_view::npos && !emailAddressesCurrent_.empty();
    if (show) {
        gfx::Rect placed = frame();
        placed.origin.y = top;
        setFrame(placed);
    }
    setHidden(!show);
}

int KNLoginEmailPromptView::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(emailAddressesOriginal_.size());
}

ui::TableViewCellPtr KNLoginEmailPromptView::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                   const ui::IndexPath& indexPath) {
    ui::TableViewCellPtr cell = tableView.dequeueReusableCellWithIdentifier(std::string(kCellIdentifier));
    if (!cell) {
        cell = KNLoginEmailPromptCell::create(std::string(kCellIdentifier));
    }
    const auto row = static_cast<size_t>(indexPath.row);
    cell->textLabel()->setText(
        row < emailAddressesCurrent_.size() ? std::string(kRowIndent) + emailAddressesCurrent_[row] : std::string());
    return cell;
}

std::optional<double> KNLoginEmailPromptView::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

void KNLoginEmailPromptView::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    if (auto cell = tableView.cellForRowAtIndexPath(indexPath)) {
        const std::string& text = cell->textLabel()->text();
        auto delegate = delegate_.lock();
        if (!text.empty() && delegate) {
            // The indent is plain blanks, so its byte count is also its count of UTF-16 units.
            delegate->SelectEmailAddress(base::text::substringUtf16(text, kRowIndent.size()));
        }
    }
    // Also reached from a blank row or without a delegate, so any choice closes the list.
    setHidden(true);
}
