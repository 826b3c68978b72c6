#pragma once
// The drop-down under the account field of the sign-in forms that completes an e-mail address: once the member
// has typed the "@", it offers the typed name joined to each of a fixed list of mail domains, narrowed to those
// that still begin with what was typed. Choosing a row hands the whole address to the delegate and hides the
// list. The view is its own table's data source and delegate.
//
// The table always has a row for every domain; rows past the current completions are blank, and choosing one
// hands nothing on.
//
// Main thread only.

#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KPLoginEmailPromptDelegate {
public:
    virtual ~KPLoginEmailPromptDelegate() = default;
    virtual void SelectEmailAddress(const std::string& address) = 0;
};

class KNLoginEmailPromptView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr double kRowHeight = 30;
    static constexpr std::string_view kCellIdentifier = "Cell";
    // Rows show their completion after this many blanks.
    static constexpr std::string_view kRowIndent = "     ";

    // Starts hidden. Always made through create, which makes the view its table's data source and delegate.
    static std::shared_ptr<KNLoginEmailPromptView> create(const gfx::Rect& frame);
    explicit KNLoginEmailPromptView(const gfx::Rect& frame);

    // The part of the text before its first "@"; the text itself without one; nothing for nothing.
    static std::optional<std::string> filterAitAndAfterChars(const std::optional<std::string>& text);
    // The completions become the prefix joined to every domain, in the domains' order.
    bool updateEmailList(std::string_view prefix);
    // Keeps, in order, the completions that begin with the whole text (case matters); a completion shorter than
    // the text stays only when the two are equal.
    bool filterEmailList(std::string_view text);
    // Reloads the table and, with completions, scrolls back to its first rows.
    void refreshView();

    // What the sign-in screens do on every change of the account field's text: rebuild the completions from
    // the name, narrow them to the text and show the list with its top edge at `top` (right under the field)
    // while the text holds an "@" and completions remain; otherwise hide it.
    void accountTextChanged(std::string_view text, double top);

    // The domains with their "@", in row order.
    const std::vector<std::string>& emailAddressesOriginal() const { return emailAddressesOriginal_; }
    // The complete addresses offered now.
    const std::vector<std::string>& emailAddressesCurrent() const { return emailAddressesCurrent_; }
    const ui::TableViewPtr& tableView() const { return m_tableView; }
    const ui::ImageViewPtr& backgroundView() const { return backgroundView_; }

    std::shared_ptr<KPLoginEmailPromptDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KPLoginEmailPromptDelegate> delegate) { delegate_ = std::move(delegate); }

    // --- Table
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    ui::ImageViewPtr backgroundView_;
    std::vector<std::string> emailAddressesOriginal_;
    std::vector<std::string> emailAddressesCurrent_;
    std::weak_ptr<KPLoginEmailPromptDelegate> delegate_;
    ui::TableViewPtr m_tableView;
};
