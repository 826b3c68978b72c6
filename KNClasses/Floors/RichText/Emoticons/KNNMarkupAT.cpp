/*
 * Turns a mention record into a link over its shown name, with the URL built from the stored user
 * id on each call.
 */
#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupAT.h"

std::string KNNMarkupAT::linkUrl() const {
    return std::string(kScheme) + "://userid/" + userId_;
}

void KNNMarkupAT::prepareMarkupForLabel(KNNMarkupLabelTarget& label) const {
    attributingWithText(label);
    prepareMarkupStyleForLabel(label);
}

void KNNMarkupAT::attributingWithText(KNNMarkupTextTarget& text) const {
    text.addLink(urlFromString(linkUrl()), range());
}
