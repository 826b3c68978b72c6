#pragma once
// The base cell of the framework: shows one row object (`object`), may follow that object's properties, and
// knows its row height without being built (a class function, reached through KSTableViewCellClass).
//
// Following an item: a subclass registers the keys it shows with addObservedProperty in
// startObserveObjectProperty, removes them in finishObserveObjectProperty, and redraws in
// objectPropertyChanged. setObject calls the two hooks around a change of object, so a cell follows at most
// one object at a time; a change heard from any other object drops that stale registration.
//
// Looks: the text and detail labels take the shared style sheet's table fonts and colours. The cell follows
// skin changes (changeSkinAction does nothing here; the skin manager lays the cell out again after it).
//
// Double-tap guard: with userInteractionBlockSafe set, the end of a touch turns the cell's touches off for
// kInteractionBlockSeconds, so a second tap in that time does not reach it.
//
// Main thread, except that objectPropertyChanged runs on the thread that changed the object.

#include "KNClasses/Floors/Components/Table/KSTableObject.h"

#include "KNClasses/Floors/Shell/Screens/KNSkinRegistration.h"

#include "core/Skin/KCResChangeSkinProtocol.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace ui {
class TableView;
}

// What the client does with a cell class object: its name (the reuse identifier), its row height for an
// object, and making a cell. One static instance per cell class (of<Cell>()); compared by identity.
class KSTableViewCellClass {
public:
    using RowHeight = double (*)(ui::TableView& tableView, const KSObjectPtr& object);
    using Factory = ui::TableViewCellPtr (*)(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    KSTableViewCellClass(std::string_view name, RowHeight rowHeight, Factory factory)
        : name_(name), rowHeight_(rowHeight), factory_(factory) {}
    KSTableViewCellClass(const KSTableViewCellClass&) = delete;
    KSTableViewCellClass& operator=(const KSTableViewCellClass&) = delete;

    // Needs Cell::kClassName, static Cell::tableViewRowHeightForObject and a (style, reuseIdentifier)
    // constructor.
    template <class Cell> static const KSTableViewCellClass& of();

    const std::string& name() const { return name_; }
    double rowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object) const {
        return rowHeight_(tableView, object);
    }
    ui::TableViewCellPtr makeCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier) const {
        return factory_(style, reuseIdentifier);
    }
    bool operator==(const KSTableViewCellClass& other) const { return this == &other; }

private:
    std::string name_;
    RowHeight rowHeight_;
    Factory factory_;
};

class KSTableViewCell : public ui::TableViewCell, public KSKeyValueObserver, public KCResChangeSkinProtocol {
public:
    static constexpr std::string_view kClassName = "KSTableViewCell";
    static constexpr double kRowHeight = 44.0;
    static constexpr double kInteractionBlockSeconds = 1.2;

    // Cells are made through here (or a class's create), so that they follow skin changes from the start.
    template <class Cell, class... Args> static std::shared_ptr<Cell> make(Args&&... args) {
        auto cell = std::make_shared<Cell>(std::forward<Args>(args)...);
        cell->registerForSkinChanges();
        return cell;
    }
    static std::shared_ptr<KSTableViewCell> create(ui::TableViewCellStyle style, const std::string& reuseIdentifier) {
        return make<KSTableViewCell>(style, reuseIdentifier);
    }

    static double tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object);

    // The platform cell is always made in the Value2 style (a title and a detail text), whatever is passed.
    KSTableViewCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    ~KSTableViewCell() override;

    const KSObjectPtr& object() const { return object_; }
    // Nothing when `object` is the one shown; else the old one's observation ends and the new one's begins.
    virtual void setObject(const KSObjectPtr& object);
    const std::optional<ui::IndexPath>& indexPath() const { return indexPath_; }
    void setIndexPath(std::optional<ui::IndexPath> indexPath) { indexPath_ = indexPath; }
    bool userInteractionBlockSafe() const { return userInteractionBlockSafe_; }
    void setUserInteractionBlockSafe(bool safe) { userInteractionBlockSafe_ = safe; }

    // Hooks of the observation; empty here.
    virtual void startObserveObjectProperty() {}
    virtual void finishObserveObjectProperty() {}
    virtual void objectPropertyChanged(std::string_view keyPath) { (void)keyPath; }
    // Registers (removes) this cell for a key of the current object.
    void addObservedProperty(std::string_view keyPath);
    void removeObservedProperty(std::string_view keyPath);

    // Turns touches off now and on again kInteractionBlockSeconds later.
    void detachInteractionBlock();

    void observeValueForKeyPath(std::string_view keyPath, KSTableObject& object) override;
    void changeSkinAction(KCResManager& manager) override;
    SkinFollowUp skinFollowUp() const override { return SkinFollowUp::Layout; }
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;

protected:
    void registerForSkinChanges();

private:
    std::shared_ptr<KSKeyValueObserver> selfAsObserver();

    KSObjectPtr object_;
    std::optional<ui::IndexPath> indexPath_;
    bool userInteractionBlockSafe_ = false;
    base::DelayedCall interactionUnblock_;
    KNSkinRegistration skinRegistration_;
};

template <class Cell> const KSTableViewCellClass& KSTableViewCellClass::of() {
    static const KSTableViewCellClass cellClass(Cell::kClassName, &Cell::tableViewRowHeightForObject,
                                                [](ui::TableViewCellStyle style, const std::string& reuseIdentifier) {
                                                    ui::TableViewCellPtr cell;
                                                    if constexpr (std::is_base_of_v<KSTableViewCell, Cell>) {
                                                        cell = KSTableViewCell::make<Cell>(style, reuseIdentifier);
                                                    } else {
                                                        cell = std::make_shared<Cell>(style, reuseIdentifier);
                                                    }
                                                    return cell;
                                                });
    return cellClass;
}
