#pragma once
// The token field of the @-picker: every chosen name as a button in rows, then an input line for the search
// text. A token goes by tapping it and pressing backspace, or by pressing backspace twice at the start of the
// empty line. The field grows with its rows up to a limit and then scrolls; it tells its client every change
// of size, every removed token and every change of the typed text.
//
// The input line always starts with two blanks, so that a backspace into an otherwise empty line is seen.
//
// Main thread only.

#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KNCustomText;

// Every operation is optional.
class KNCustomTextDelegate {
public:
    virtual ~KNCustomTextDelegate() = default;
    virtual void customTextDidChangeSize(KNCustomText& field, gfx::Size size) { (void)field, (void)size; }
    virtual void customTextDidDelete(int64_t key) { (void)key; }
    virtual void customTextDidBeginEditing(KNCustomText& field) { (void)field; }
    virtual bool customTextShouldReturn(KNCustomText& field) {
        (void)field;
        return true;
    }
    // The typed text without blanks at either end.
    virtual void textDidChange(KNCustomText& field, const std::string& text) { (void)field, (void)text; }
};

class KNCustomText : public ui::ScrollView, public ui::TextFieldDelegate {
public:
    struct KeyValuePair {
        int64_t key = 0;
        std::string value;
    };
    static constexpr int kSelectionTag = 1024;
    static constexpr double kLineWidth = 300;
    static constexpr std::string_view kBlanks = "  ";

    static std::shared_ptr<KNCustomText> create(const gfx::Rect& frame, std::weak_ptr<KNCustomTextDelegate> client);
    explicit KNCustomText(const gfx::Rect& frame);

    // With repeat false an id already present is not added again.
    void addItemWithKey(int64_t key, const std::string& text, bool canRepeat);
    // False when there is no such token.
    bool deleteItemWithKey(int64_t key);
    int findItem(int64_t key) const;
    void clearNotMatchText();
    void resResponderAct() { myTextField_->resignFirstResponder(); }

    // The fixed label in front of the tokens.
    void setLeftView(std::shared_ptr<ui::View> view);
    void setBackgroundView(std::shared_ptr<ui::ImageView> view);
    void setTokenImages(gfx::ImagePtr normal, gfx::ImagePtr selected);

    const std::vector<KeyValuePair>& pairs() const { return myPairArray_; }
    const std::vector<std::shared_ptr<ui::Button>>& buttons() const { return myButtonArray_; }
    const std::shared_ptr<ui::TextField>& textField() const { return myTextField_; }
    std::optional<int64_t> selectedKey() const;
    double maxHeight() const { return maxHeight_; }

    // A tap on a token (or a backspace into the blanks) selects it for deletion.
    void deleteButton(const ui::Button& button);

    bool shouldChangeCharactersInRange(ui::TextField& textField, base::text::Range range,
                                       std::string_view replacement) override;
    bool textFieldShouldBeginEditing(ui::TextField& textField) override;
    bool textFieldShouldReturn(ui::TextField& textField) override;

private:
    void build(std::weak_ptr<KNCustomTextDelegate> client);
    void changeIt();
    void restoreSelectionButtonStat();
    void selectLast();
    void textChanged();

    std::shared_ptr<ui::ImageView> backgroundView_;
    std::shared_ptr<ui::TextField> myTextField_;
    std::shared_ptr<ui::View> leftview_;
    std::vector<KeyValuePair> myPairArray_;
    std::vector<std::shared_ptr<ui::Button>> myButtonArray_;
    std::optional<size_t> selected_;
    gfx::Rect scrollFrame_;
    double maxHeight_ = 0;
    bool isDeleteButton_ = false;
    bool isShouldBeDelete_ = false;
    gfx::ImagePtr btnNomalImage_;
    gfx::ImagePtr btnHeightImage_;
    std::weak_ptr<KNCustomTextDelegate> client_;
    base::ObserverToken textChange_;
};
