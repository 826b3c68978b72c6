#pragma once
// What the feed model and the markup engine need of the program: where a tapped link of a markup label
// leads (a member's home page by the route "userhome" with "fid", any other link the in-app web page).

struct KNNFeedModelWiring {
    static void install();
};
