#pragma once
// The pages of the world's places on the stand-in's web host, as the client's place links open them:
// "/place/poi/<pid>" by the place's key and "/place/poi/<uid>/<place id>" for a member's own place. A page names
// the place and lists its check-ins: who (with their head photo), when, what they wrote and their photo. The offers of
// the nearby pages have pages of their own (NearbyPages).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace server {

struct PlacePages {
    static constexpr std::string_view kPrefix = "/place/poi/";

    // Nothing for a path that names no place of the world. `expand` fills the image host's placeholder ("{img}").
    static std::optional<std::string> pageFor(std::string_view path,
                                              const std::function<std::string(std::string_view)>& expand);
};

} // namespace server
