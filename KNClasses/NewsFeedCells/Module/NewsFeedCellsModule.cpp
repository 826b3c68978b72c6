/*
 * Registers the feed's cell classes with KNNNewsFeedCell, each under its class name with a
 * function that makes the cell and one that measures its row. The first group goes through
 * registerCell, which also records the names in a list that a reset clears. The further group is
 * registered directly, and its names are a fixed list kept by hand. install runs both groups.
 */
#include "KNClasses/NewsFeedCells/Module/NewsFeedCellsModule.h"

#include "KNClasses/NewsFeedCells/Kinds/KNNActivityNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNAdvertNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNAlbumNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNBlogNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNCheckInFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNEdmDownloadNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNGameDefineNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPlayingApplicationsNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPubPageAttentionNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNShareAlbumNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNShareBlogNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNShareCheckinCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNShareLinkNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNSharePhotosNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNShareStatusNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNShareVideoNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNSimpleNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNSocialGraphicCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNUpdateHeadNewsFeedCell.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <algorithm>

namespace {

// The list is created on first use and never destroyed, so references to it stay valid until the
// program ends. The reset hook is registered once, along with it, and empties the list; the names
// return when registerCells runs again.
std::vector<std::string_view>& registeredNames() {
    static base::NoDestructor<std::vector<std::string_view>> names;
    static const base::ResetRegistry::Registration reset("NewsFeedCellsModule names", [] { names->clear(); });
    return *names;
}

// Requires a Cell with kClassName, a static create and a static cellHeight. The cast gives the
// makers one common return type, whichever class they build.
template <class Cell> void factoryRegister() {
    KNNNewsFeedCell::registerCellClass(Cell::kClassName,
                                       {[](const std::string& identifier) {
                                            return std::static_pointer_cast<KNNNewsFeedCell>(Cell::create(identifier));
                                        },
                                        &Cell::cellHeight});
}

// The first kinds keep the names they went under; the further kinds' names are a fixed list.
template <class Cell> void registerCell() {
    auto& names = registeredNames();
    // Keeps a name from appearing twice when registration is repeated without a reset. The factory
    // registration below runs either way. Storing a view is enough, as kClassName is a static
    // constant.
    if (std::find(names.begin(), names.end(), Cell::kClassName) == names.end()) {
        names.push_back(Cell::kClassName);
    }
    factoryRegister<Cell>();
}

} // namespace

// Returns the live list, not a copy: it is empty until registerCells has run and again after a
// reset.
const std::vector<std::string_view>& NewsFeedCellsModule::cellClassNames() {
    return registeredNames();
}

// The order of these calls is the order of the names in cellClassNames().
void NewsFeedCellsModule::registerCells() {
    registerCell<KNNSimpleNewsFeedCell>();
    registerCell<KNNPhotoNewsFeedCell>();
    registerCell<KNNShareBlogNewsFeedCell>();
    registerCell<KNNShareStatusNewsFeedCell>();
    registerCell<KNNUpdateHeadNewsFeedCell>();
    registerCell<KNNAdvertNewsFeedCell>();
    registerCell<KNNPubPageAttentionNewsFeedCell>();
    registerCell<KNNShareLinkNewsFeedCell>();
    registerCell<KNNShareVideoNewsFeedCell>();
    registerCell<KNNCheckInFeedCell>();
    registerCell<KNNSocialGraphicCell>();
}

// Available before any registration and unaffected by a reset. It isn't derived from
// registerTailCells, so a kind added to one must be added to the other; both hold the same nine
// classes now, though blog and shared album are in a different order.
const std::vector<std::string_view>& NewsFeedCellsModule::tailCellClassNames() {
    static const std::vector<std::string_view> names{
        KNNAlbumNewsFeedCell::kClassName,       KNNActivityNewsFeedCell::kClassName,
        KNNEdmDownloadNewsFeedCell::kClassName, KNNPlayingApplicationsNewsFeedCell::kClassName,
        KNNGameDefineNewsFeedCell::kClassName,  KNNShareCheckinCell::kClassName,
        KNNBlogNewsFeedCell::kClassName,        KNNShareAlbumNewsFeedCell::kClassName,
        KNNSharePhotosNewsFeedCell::kClassName};
    return names;
}

// Calls factoryRegister directly, so these names don't enter the list behind cellClassNames().
void NewsFeedCellsModule::registerTailCells() {
    factoryRegister<KNNAlbumNewsFeedCell>();
    factoryRegister<KNNActivityNewsFeedCell>();
    factoryRegister<KNNEdmDownloadNewsFeedCell>();
    factoryRegister<KNNPlayingApplicationsNewsFeedCell>();
    factoryRegister<KNNGameDefineNewsFeedCell>();
    factoryRegister<KNNShareCheckinCell>();
    factoryRegister<KNNShareAlbumNewsFeedCell>();
    factoryRegister<KNNBlogNewsFeedCell>();
    factoryRegister<KNNSharePhotosNewsFeedCell>();
}

void NewsFeedCellsModule::install() {
    registerCells();
    registerTailCells();
}
