#pragma once
// The nearby pages of the stand-in's web host: "/place/nearby-new", the nearby offers around the position the
// client writes into its address, and "/place/poi/<id>", the page of one of them (its picture, kind and
// offer). The nearby page's script lists the offers nearest first, with their icons and distances, asks the
// client for the filter bar of two lists (kind and range) with the entries its address chose, hands the offers
// it lists to the client's map and offers a link that opens the map. Its choices come back as "type" (0 all, 1 coupons, 2 group purchases, 3 merchants) and
// "range" (metres; 0 any), and "255" for lat and lon means the client found no position.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace server {

struct NearbyPages {
    static constexpr std::string_view kNearbyPath = "/place/nearby-new";
    static constexpr std::string_view kPlacePrefix = "/place/poi/";

    // The page of the path; `expand` fills the image host's placeholder ("{img}").
    static std::optional<std::string> pageFor(std::string_view path,
                                              const std::function<std::string(std::string_view)>& expand);
};

} // namespace server
