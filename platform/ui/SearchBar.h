#pragma once
// A search field on a bar: the text, a placeholder, a cancel button that can be shown (animated), a scope
// bar of segments, and a delegate that hears begin and end of editing, every change of the text, the search
// key and the cancel button.
//
// Its parts are subviews that screens reach and restyle: the background (backgroundView(), first subview,
// which screens may remove), the field (searchField(), a TextField: background picture, border, left view),
// and the cancel button (cancelButton(), the bar's only Button subview, disabled while the field does not
// edit, as on the platform; screens enable it again to keep it usable without the keyboard).
//
// Setting the text in code tells the delegate (textDidChange), as the platform does.
//
// A SearchDisplayController attached to the bar hears the same events before the delegate.
//
// Main thread only.

#include "platform/ui/Button.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class SearchBar;
class SearchDisplayController;

// Every function is optional; the defaults allow everything.
class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(SearchBar& searchBar) {
        (void)searchBar;
        return true;
    }
    virtual void searchBarTextDidBeginEditing(SearchBar& searchBar) { (void)searchBar; }
    virtual bool searchBarShouldEndEditing(SearchBar& searchBar) {
        (void)searchBar;
        return true;
    }
    virtual void searchBarTextDidEndEditing(SearchBar& searchBar) { (void)searchBar; }
    // The user replaces `range` (UTF-16 units) with `text`.
    virtual bool shouldChangeTextInRange(SearchBar& searchBar, base::text::Range range, std::string_view text) {
        (void)searchBar;
        (void)range;
        (void)text;
        return true;
    }
    virtual void textDidChange(SearchBar& searchBar, std::string_view searchText) {
        (void)searchBar;
        (void)searchText;
    }
    virtual void searchBarSearchButtonClicked(SearchBar& searchBar) { (void)searchBar; }
    virtual void searchBarCancelButtonClicked(SearchBar& searchBar) { (void)searchBar; }
    virtual void selectedScopeButtonIndexDidChange(SearchBar& searchBar, int selectedScope) {
        (void)searchBar;
        (void)selectedScope;
    }
};

class SearchBar : public View {
public:
    static constexpr double kHeight = 44;
    static constexpr double kScopeBarHeight = 44;
    static constexpr double kFieldHeight = 31;
    static constexpr double kMargin = 6;
    static constexpr double kAnimationDuration = 0.25;

    static std::shared_ptr<SearchBar> create(const gfx::Rect& frame = {});
    explicit SearchBar(const gfx::Rect& frame = {});
    ~SearchBar() override;

    std::shared_ptr<SearchBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SearchBarDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::string& text() const;
    // Tells the delegate when the text changes.
    void setText(std::string_view text);
    const std::string& placeholder() const;
    void setPlaceholder(std::string placeholder);

    bool showsCancelButton() const { return showsCancelButton_; }
    void setShowsCancelButton(bool shows, bool animated = false);

    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle style);
    const std::optional<gfx::Color>& tintColor() const { return tint_; }
    void setTintColor(std::optional<gfx::Color> color);

    // The scope bar under the field: segments with these titles, shown while showsScopeBar.
    const std::vector<std::string>& scopeButtonTitles() const { return scopeTitles_; }
    void setScopeButtonTitles(std::vector<std::string> titles);
    bool showsScopeBar() const { return showsScopeBar_; }
    void setShowsScopeBar(bool shows);
    int selectedScopeButtonIndex() const;
    void setSelectedScopeButtonIndex(int index);

    // --- Parts
    // Nullptr once removed from the bar.
    ViewPtr backgroundView() const;
    const std::shared_ptr<TextField>& searchField() const { return field_; }
    const ButtonPtr& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<SegmentedControl>& scopeBar() const { return scopeBar_; }

    // The field takes or gives up the keyboard.
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isEditing() const { return field_->isEditing(); }

    // The width it has; kHeight high, more with the scope bar.
    gfx::Size sizeThatFits(gfx::Size size) const override;
    void layoutSubviews() override;

private:
    friend class SearchDisplayController;
    class FieldRelay;

    void textDidChange();
    void cancelTapped();
    void layoutParts();
    SearchDisplayController* displayController() const;

    std::weak_ptr<SearchBarDelegate> delegate_;
    std::shared_ptr<FieldRelay> relay_;
    std::weak_ptr<View> background_;
    std::shared_ptr<TextField> field_;
    ButtonPtr cancelButton_;
    std::shared_ptr<SegmentedControl> scopeBar_;
    bool showsCancelButton_ = false;
    bool showsScopeBar_ = false;
    std::vector<std::string> scopeTitles_;
    BarStyle barStyle_ = BarStyle::Default;
    std::optional<gfx::Color> tint_;
    // Set by the display controller that drives this bar.
    std::weak_ptr<SearchDisplayController> displayController_;
};

using SearchBarPtr = std::shared_ptr<SearchBar>;

} // namespace ui
