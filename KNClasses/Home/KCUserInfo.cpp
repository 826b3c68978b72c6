/*
 * Reads the two head-image URLs through KCProfileInfo::textOf(), which treats unusable entries
 * alike.
 */
#include "KNClasses/Home/KCUserInfo.h"

#include "KNClasses/Home/KCProfileInfo.h"

KCUserInfo::KCUserInfo(const base::Value& reply)
    : headURL_(KCProfileInfo::textOf(reply, "head_url")), mainURL_(KCProfileInfo::textOf(reply, "main_url")) {}
