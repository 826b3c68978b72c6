#!/usr/bin/env python3
"""Writes the two skins and the animation table into resources/.

  resources/skintype_light.bundle/color_font.plist   style key -> name, size, rgb, shadow_rgb, shadow
  resources/skintype_night.bundle/color_font.plist   the same keys for the night skin
  resources/skintype_{light,night}.bundle/<key>@2x.png one picture per image key, drawn here
  resources/Animation.plist                          lists of frame image keys by group and entry
  resources/<key>@2x.png                             the few pictures taken from the application, not a skin

The keys are the ones the screens look up; their looks (colours, sizes, pictures) are ours. Every picture is
drawn by this script from a few shapes chosen by the key's name, so both skins always have the same keys.
Run it again after changing a table: the output is the same bytes for the same tables.

Usage: scripts/skins.py [--check]   (--check: exit 1 when the files in resources/ are not what it would write)
"""

import math
import os
import plistlib
import re
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RESOURCES = os.path.join(ROOT, "resources")
SCALE = 2  # the pictures are drawn for a screen of scale 2 and named "@2x"

# ---------------------------------------------------------------------------------------------------------------
# The keys the screens look up.

STYLE_KEYS = """
10ButtonLittleHightLight 13WhiteTextViewPlaceholder 14WhiteTextView 16DarkTextView
16MiniPublishRecordButtonPressTitle 16MiniPublishRecordButtonTitle 17aSearchBarBackgroundColor
20SectionOutOfTableView 21PubliserCommentCountButton 29aExternCellLabel 29bExternCellNew 2NavigationBarTitle
31MainCatalogItemName 32MainCatalogSectionName 35aProfilePageNameLabelBG 35ProfilePageAgeLabel
35ProfilePageNameLabel 36FriendListSectionEnIndex 37FriendListSectionCount 38aFriendListBackgroundColor
38bFriendListPopupViewLabel 38FriendListSectionZhIndex 39aFriendListBackgroundColor 39SearchBarCancelText
3NavigationBarTitleButton 40SectionIndexColor 41PhotoQuality 42PhotoQualityHightLight 43PublisherWordsLimited
44bPublisherTextViewBG 44PublisherBlogTitle 45PublisherBlogBody 46PublisherLBSFailed 47aMiniPublisherBG
47bMiniPublisherTextViewBG 47PublisherLBSSuccessed 4aFindMyId 4ListMainLabel 50aPublisherEmotionLineColor
50bPublisherEmotionViewBG 50cPublisherEmotionPageControl 50dPublisherEmotionPageControlOther
50PublisherEmotionHightLight 51bPublisherEmotionBG 51PublisherEmotion 52DragRefreshServerLabel
53DragRefreshStatusLabel 53NetWorkStatusLabel 54DragRefreshLastTime 55AtFunctionFriendNameLabel
56AtFunctionCategoryButton 5aListDrawLineTop 5bListDrawLineBottom 5ListViceLabel 60PushLabel 61PushUnreadCount
73ListEmptyLabel 75SettingCellFooterLabel 76ExternControllerBG 90DedidTextLabel 9ButtonLittle _atButtonTextColor
_audioPlayProgressColor _audioVoiceCommentLenthLabel _audioVoiceLenthLabel _audioVoicePhotoLenthLabel
_comment_cell_bg_color _comment_feed_bg_color _commentMoreLabel _customTextHighlightBgColor _edmLinkDescription
_edmLinkTitle _homePageAlbumPhotoCount _homePageDescribeCellColor _homePageDescribeCellShadow
_hotAppRecomendName _hotRecNewsFeedBackground _hotRecNewsFeedExplain _hotRecNewsFeedMore _hotRecNewsFeedUserName
_imageViewDefaultBgColor _newsFeed_Comment_Like_Label_Font _newsFeed_User_Operation_Button_Like_Color
_newsFeedAudioPlayCountLabel _newsFeedBlogContent _newsFeedComment _newsFeedCommentTime _newsFeedDivider
_newsFeedLookForMore _newsFeedPersonAction _newsFeedPersonName _newsFeedPhotoAlbum _newsFeedPhotoFrameBackground
_newsFeedPhotoFrameBorder _newsFeedPhotoLoadBackgroud _newsFeedPosition _newsFeedPublicPageName
_newsFeedSelfStatus _newsFeedShareAndCommentBtn _newsFeedShareLeftLine _newsFeedShareLinkContentNoThumbnail
_newsFeedShareLinkContentWithThumbnail _newsFeedShareLinkTarget _newsFeedSharePhotoAlbum
_newsFeedShareSinglePhotoAlbum _newsFeedShareTargetBlogTitle _newsFeedShareTargetPersonName
_newsFeedShareTargetStatus _newsFeedShareVedio _newsFeedTimeAndDeviceDescribe _newsFeedUploadPhotoNumber
_newsFeedWhisper acceptFriendBtnLabel acceptIgnoreBtnLabel acceptShadowColor chatSettingLableColor chattime
chatusername checkincutlinecolor checkindescriptiontextcolor checkinnametextcolor colorGroupContent
colorGroupTitle colorOfChatBarExtensionButtonBackground colorOfChatBarExtensionButtonTitle
colorOfChatBarTextView colorOfChatDateCell colorOfChatReceiveCell colorOfChatSendCell colorOfChatTopHintText
colorOfNavigationBtnItem colorOfNewMessageMessageLabel colorOfPromptBg colorOfRefreshHeaderLabel
colorOfRefreshHeaderLabelShadow colorOfSessionLastMsgLabel colorOfSessionPartnerNameLabel_hl
colorSendQueueSendBtn colorSendQueueSendDisableBtn commentTipLabel fontTypeA freshmanCountLabelColor
FreshmanRegistListBackgroundColor groupNameBackgroundColor groupProfileBackgroundColor
groupProfileNameLabelColor groupProfileViewsBackgroundColor ignoreFriendBtnLabel lbsFilterTopBarBgColor
lbsFilterTopBarLabelBgColor lbsFilterTopBarListBgColor lbsFilterTopBarListSeparatorBgColor
lbsItemCellDescriptionFont lbsItemCellDistanceFont lbsItemCellMemberColor mainCatalogLoadMoreButtonFont
multiPicsItemTextColor multiPicsSelectViewBgColor multiPicsSettingTableViewBgColor navBarTitle
networkAlbumBgColor networkAlbumCellBgColor networkAlbumCellTextColor networkAlbumPickTopBgColor
networkAlbumPickTopSelBgColor newsFeedAlertAlbumCount newsFeedAlertCancelButtonTextView
newsFeedAlertChatTextPreView newsFeedAlertChatTextView newsFeedAlertDescriptionLabel
newsFeedAlertOKButtonTextView newsFeedAlertTitleLabel newsFeedCellCutlineView newsfeedPopupChatButtonTextColor
newsFeedPopupCoverImageViewColor newsfeedPopupGoHomeButtonTextColor newsfeedPopupNameLabelTextColor
newsFeedShareLeftLine notifycenter_cell_processed_font profileBackgroundColor profileHeaderColor profileRowColor
profileTitleColor publishViewButtonTitileColor publishViewButtonTitileShadowColor recommendSessionListTextColor
recordViewCtrlViewBgColor registerSelectDepartment registerSelectDepartmentHeader registerSelectSchoolButton
session_friend_list_view_color systemSettingBgColor systemSettingFooterLabelColor systemSettingItemBgColor
systemSettingSeparateLineColor systemSettingTextLabelColor
""".split()

IMAGE_KEYS = """
accept_ignore_btn_bg acceptFriend_btn_bg acceptFriend_btn_bg_hl action-black-button action-gray-button
action-red-button action-sheet-panel active_page_image addFriend_btn_bg addFriend_btn_bg_hl album_add_icon
album_cell_bg album_default album_folder album_icon album_label album_lock album_selected_bar album_table_cell
album_table_cell_hl albumn_icon alert-black-button alert-gray-button alert-red-button alert-window already_add
annotation_title_arrow annotation_title_background app_c_hot app_c_start app_c_start_hl app_center_d_icon
atfriend_name_bg atfriend_name_bg_sl audio_albumn_icon audio_loading_icon_bg audio_preview_play_icon
audio_stop_icon_bg badge_big badge_focus badge_small bigpublish_send_bg bigpublish_send_bg_disable bl_minipub_bg
bl_minipub_commentbar_button_bg bl_minipub_input_bg blacklist_contact_icon blog_icon bottom_black_bg
bottom_clean_btn bottom_clean_btn_hl bottombar_private_photo bottombar_private_photo_disabled bottonbackground
btn_arrow btn_arrow_select btn_blue_30 btn_blue_30_hl btn_blue_41 btn_blue_41_dis btn_blue_41_hl btn_blue_dis
btn_white_30 btn_white_30_hl btn_white_41 btn_white_41_hl btn_white_dis button button_press cell_head_bg
cell_selected_icon cell_unselected_icon change_Speaker_mode chat_audio_record_alert chat_audio_record_cancel
chat_background chat_btn_normal chat_button_group_setting chat_button_oneoneone_setting chat_button_send
chat_button_send_hl chat_cell_head_mask chat_cell_mapcard_receive chat_cell_mapcard_send chat_cell_readflag
chat_cell_receive chat_cell_receive_press chat_cell_resend chat_cell_send chat_cell_send_press chat_checkbox
chat_checkbox_sel chat_defaultpic chat_emotion_button_bg chat_emotion_button_bg_highlighted
chat_emotion_button_delete chat_emotion_button_delete_highlighted chat_emotion_default chat_emotion_error
chat_emotion_loading chat_emotion_playbg_left chat_emotion_playbg_mid chat_emotion_playbg_right
chat_friend_addicon chat_hint_alert_lbs chat_hint_alert_off chat_hint_bg chat_hint_close chat_main_head_profile
chat_name_Setting_background chat_name_setting_selected_background chat_navbar_button_forward
chat_navbar_button_forward_highlighted chat_network_bg chat_network_warn chat_notify_icon chat_okbtn_hover
chat_okbtn_normal chat_pub_bg chat_pub_input_bg chat_pub_shadow chat_pushonicon chat_pushonicon1 chat_tip_bg
chat_tip_empty chat_titlebar chat_userhead chatcelline chatqunmessage chatsearchviewbk chatsel
chatSetting_background chatSetting_background_buttom chatSetting_background_Top checkinbackground checkinphone
checkinsell commend_friend_active_page_image commend_friend_inactive_page_image comment_feed_bg
comment_tag_people_icon commenttoolbar_comment_icon commenttoolbar_div_line commenttoolbar_like_icon
commenttoolbar_liked_icon commenttoolbar_more_icon commenttoolbar_share_icon commenttoolbar_translucent_bg
common_icon_refresh common_icon_refresh_hl cover_camera cover_camera_hl cover_head_profile cover_heard
CoverButton0 CoverButton1 CoverButton2 CoverButton3 CoverButton4 CoverButton5 CoverButton6 CoverButton7
CoverButton8 cutPhotoFrame DazBubble DazFire DazFireFly DazFlowerA DazFlowerB DazHeart DazRain DazSnowA DazSnowB
DazStarA dedid_send_error dedid_sending divider download edit_photo_narbar_bg edm_download_background
ellipse_tip_bg emotion_big_sel emotion_split_line ep_filter_bg ep_filter_sel_bg ep_filter_shadow fast_at_shadow
feature_intro_notify_delete feed_adver_close feed_audio_play_progress_bg feed_image_num feed_news_audio_cell_bg
feed_news_audio_cell_bg_hl feed_to_talk_alert feed_to_talk_alert_cutline feed_to_talk_alert_input
feed_to_talk_button_cancel feed_to_talk_button_ok feed_to_talk_default feed_to_talk_link
feed_to_talk_send_success feed_to_talk_video findpeople_cell_pop forcusfriendhead friend-profile_bg
friend_session_list_arrow friend_viewbackground_img friendlist_empty_icon friendphoto_head_border
friendphoto_head_bottom_bg friendphoto_more_button friendphoto_more_button_hl friendsel gif_photo_tag
group_complete_info_header_frame guide_login_bg guide_logo guidex0 guidex1 guidex2 has_password head_bg
hook_icon hot_photos_more hot_voice_photos_icon HotPicturelogo icon_background icon_qrcode ignoreFriend_btn_bg
ignoreFriend_btn_bg_hl imagepicker_add_photo_button_pressed imagepicker_add_photo_button_released
imagepicker_badgebutton_bg imagepicker_botbutton_back imagepicker_botbutton_confirm imagepicker_botbutton_filter
imagepicker_botbutton_filter_hl imagepicker_botbutton_location imagepicker_botbutton_reverse
imagepicker_botbutton_watermark imagepicker_botbutton_watermark_hl imagepicker_camera imagepicker_checkmark
imagepicker_checkmark_hl imagepicker_delete imagepicker_editor_thumbnail_original
imagepicker_remind_asset_item_bg imagepicker_remind_kelvor_item_bg imagepicker_remind_location_item_bg
imagepicker_remind_private_item_bg imagepicker_toolbar_bg imagepicker_warning inactive_page_image
input_background input_box_two introduced_1 introduced_4 introduced_4_iphone5 join-in_defaut_btn join-
in_ignor_btn join-in_pressed_btn kelvor_logo kelvor_power kn_common_cell_bg kn_common_cell_create
kn_common_cell_select kn_common_cell_select_bg kn_light_contact_cell_bg kn_light_contact_cell_chat
kn_light_contact_cell_chat_hl kn_light_contact_cell_section kn_light_contact_cell_titlecount
kn_light_contact_exp_arrow kn_light_contact_exp_bottom kn_light_contact_index_down kn_light_contact_offline
kn_light_contact_online kn_light_contact_popup_bg_down kn_light_contact_popup_bg_up
kn_light_contact_popup_item_hl latest_photo_bg lbs_default_icon_1 lbs_default_icon_2 lbs_drop_down
lbs_empty_button_bg lbs_empty_button_bg_hl lbs_empty_image lbs_group_create_group_icon lbs_group_create_guide
lbs_group_create_guide_ip5 lbs_group_head_default lbs_group_leader_hat lbs_group_tab_icon lbs_group_tab_icon_hl
lbs_group_wrap_btn_bg lbs_item_cell_blue_button lbs_item_cell_blue_button_hl lbs_item_cell_head_default
lbs_item_cell_location_icon lbs_item_cell_member_icon_red lbs_item_cell_new_icon lbs_item_cell_red_button
lbs_item_cell_red_button_hl lbs_location_btn lbs_map_icon_background lbs_map_icon_background_selected lbs_more
lbs_nomore_create_group_bg lbs_nomore_create_group_bg_hl lbs_qr_button_bg lbs_qr_button_bg_hl lbs_real
lbs_tabbar_btn lbs_tabbar_btn_hl lbs_tabbar_btn_left lbs_tabbar_btn_left_hl lbs_tabbar_btn_right
lbs_tabbar_btn_right_hl lbsgroup_select_checkbox lbsgroup_unselect_checkbox lbsgroup_user_guide_bg
lbsgroup_user_guide_cloud lbsgroup_user_guide_picture lbsgroup_user_guide_text lbsgrouparrow lbsgroupfemale
lbsgroupmale lbsgroupnameedit leftbtnbackground leftbtnpushbackground list_addbg list_dottedline loading_logo
lock_icon login_email_background login_email_slider login_v_input_bg m_set_bg m_set_bg2 m_set_day m_set_logout
m_set_night m_set_r m_set_sel_bg m_set_set main_bg main_btn_more main_btn_QR_code main_cell_bg main_cell_bg_hl
main_cell_tip_bg main_head_profile main_icon_app main_icon_app_hl main_icon_find main_icon_find_hl
main_icon_friend main_icon_friend_hl main_icon_msg main_icon_msg_hl main_icon_newsfeed main_icon_newsfeed_hl
main_icon_page main_icon_page_hl main_icon_pos main_icon_pos_hl main_icon_share main_icon_share_hl main_icon_sx
main_p_bottom_bg main_refresh_bk main_refresh_bksel main_refresh_normal main_refresh_sel main_right_sbg
main_section_bg maincover_name_bg mapositionIcon member_delete_icon message_center_red_dot message_icon
message_icon_count message_icon_like message_tabbar_pop_birth minipub_commentbar_liked_icon minipub_record_bg
minipub_record_bg_hl motion_card_bg motion_chat_icon_hl motion_defaulthead_icon motion_find_none
motion_focus_icon_hl motion_looking_left motion_main_bg motion_network_error motion_profile_icon_hl
motion_shake_detail_bg motion_shake_icon motion_shake_light motion_shake_small_icon movePlates myqrbackground
myqrdownload nav_arrow_line nav_radiobtn_hover nav_radiobtn_normal nav_time_btn_hover nav_time_btn_normal
navigation_extend_badge navigation_extend_cell_bg navigation_extend_check navigation_extend_icon
navigation_extend_pull navigationbar_arrow navigationbar_background navigationbar_btn_back
navigationbar_btn_back_hl navigationbar_btn_bg navigationbar_btn_camera navigationbar_btn_camera_hl
navigationbar_btn_complete navigationbar_btn_complete_disable navigationbar_btn_favorite
navigationbar_btn_favorite_hl navigationbar_btn_gossip navigationbar_btn_gossip_hl navigationbar_btn_list
navigationbar_btn_locate navigationbar_btn_locate_hl navigationbar_btn_more navigationbar_btn_more_hl
navigationbar_btn_share navigationbar_btn_share_hl navigationbar_btn_status navigationbar_btn_status_hl
navigationbar_btn_sx navigationbar_btn_sx_hl navigationbar_seperator nearbyuser_female_icon nearbyuser_male_icon
nearbyusers_lbs_icon network_error networkalbum_bg_frame networkalbum_bg_frame_default networkalbum_lock
networkalbum_plus_flag new_nearby_lbs_group_tip_btn_bg new_nearby_lbs_group_tip_image newfeed_popup_chat_button
newfeed_popup_chat_button_click newfeed_popup_default_head_view newfeed_popup_default_uicover_view
newfeed_popup_head_background newfeed_popup_homepage_button newfeed_popup_homepage_button_click
newfeed_remind_button_image news_feed_cell_separate_line news_feed_cell_title_add_icon news_feed_gif_multi
news_feed_gif_single news_feed_link_bg news_status_comment_icon_hl news_status_location_icon_hl
news_status_share_img news_status_time_img newsfeed_cancel newsfeed_cancel_hl newsfeed_notify newsfeed_notify_hl
newsfeed_popup_close newsfeed_refresh notify_bottom_view_bg notify_bottom_view_bg_hl notify_bottom_view_delete
notify_bottom_view_delete_hl notify_bottom_view_pop notify_list_birthday_icon notify_list_reply_icon otherlogin
overlay_empty overlay_error overlay_forbit page_checked photo_audio_view_bg photo_audio_view_play_icon
photo_audio_view_stop_icon photo_load_default photo_narbar_back photo_narbar_back_hl photo_narbar_bg
photo_terminal_audio_control_bg photo_terminal_audio_control_bg_hl photo_terminal_audio_preview_play_icon
photoview_back_button photoview_back_button_bg photoview_destext_bg photoview_lbs_icon photoview_up_arrow
picture_edit_color_bg picture_edit_color_bubble picture_edit_colorbar_bg picture_edit_guide
picture_edit_pen_button_hl picture_edit_text_button picture_edit_text_button_hl picture_edit_time_button_bg
picture_edit_tool_bar picture_edit_undo_button picture_edit_undo_button_bg picture_private_icon_receive_locked
picture_private_icon_receive_unlocked picture_private_icon_send_locked play_audio_icon_1 play_audio_icon_2
play_audio_icon_3 profie_btn_QR_code profie_btn_QR_code_hl profile_arrow profile_cell_bg_0 profile_cell_bg_1
profile_cell_bg_2 profile_edit_icon_hl profile_female_off profile_female_on profile_male_off profile_male_on
profile_search_view_bg profile_section_bg profile_section_bg_hl profile_splitline progress progress_bar_bg
progress_bar_mask progress_hl publish_at publish_at_page publish_at_sel publish_at_tabBackgroundView
publish_audio publish_audio_sel publish_blog_title_bg publish_bottom_bg publish_checkbox publish_checkbox_sel
publish_emotionsButton_bg publish_emotionsButton_bg_sel publish_expression publish_expression_sel
publish_haslocated publish_listarrow publish_locat_fail publish_location publish_location_bg
publish_location_sel publish_picture publish_picture_sel publisher_audio_bg publisher_audio_state_bg
publisher_audio_state_bg_sl publisher_input publisher_view_bg publisher_view_photo publisher_view_speak
publisher_view_status publsih_photo_bg pull_arrow qracanline qrcodecover qrcodecover5
quanren_background_editable quanren_background_noneditable quanren_cell_background
quanren_delete_button_background quanren_entrance_bg quanren_entrance_bg_hl quanren_finish_highlighted
quanren_finish_normal quanren_text_view_bg quanren_text_view_triangle queue_section_header quickReport_create
quickReport_place quickReport_place_hl quickReport_place_select qunheadimage radio record_view_at_btn_bg
record_view_at_btn_bg_hl record_view_bg_little record_view_cancel record_view_cancel_normal record_view_lock
record_view_lock_icon record_view_lock_normal refresh_arrow refresh_bg refresh_button_rotating refresh_shadow
refresh_watermark renzheng rightbtnbackground rightbtnpushbackground rn_common_cell_bg rn_common_cell_select_bg
rn_light_contact_cell_bg rn_light_contact_cell_chat rn_light_contact_cell_chat_hl room_default_head
room_default_pic room_headerView_background school_arrow_select school_select_bar school_select_button_bg
school_select_button_bg_hl school_select_gonextbutton_bg school_select_gonextbutton_bg_hl school_selected_bar
school_selected_bar_hl seal search_bar_icon search_bar_textField search_basemap search_btn_friend
search_btn_friend_press send_fly send_queue_send_btn send_queue_send_btn_d send_queue_send_btn_h
session_friend_list_cell session_friend_list_cell_press sessioncellbg sessionlist_empty_icon set_tip_bg
setting_add setting_btn setting_cell setting_chatbtn_hover setting_chatbtn_normal setting_delete_btn
setting_delete_btn_hover setting_delete_btn_normal setting_error setting_photo_mark setting_sending
setting_waiting slid_bar slid_point speaker_icon splashclosebtn split_line start_video_button
start_video_button_hl sync_bottom_bg sync_process_bg sync_processbar_edge sync_resultlabel_bg sync_succeed_tip
system_del_button system_del_button_hl system_setting_icon tag_friend_guide tag_people_guide
tag_people_guide_ip5 tag_people_icon talk_cancel_btn_normal talk_search_bar taolunzu tes_scrollbar
tes_scrollbar_hl textfield_arrow titlebar_cancel tuan turn_icon two_dimension_code_tip unradio
user_operation_button_bg user_operation_button_bg_hl user_operation_comment_icon user_operation_praise_icon
userguide_head userguide_head_bg userguide_recommend_bigmark userguide_recommend_bigmark_bg userguide_select
userguide_select_bg userhome_album_bg userhome_new_photo_border userhome_title_bg userInfo_btn_female_black
userInfo_btn_female_white userInfo_btn_male_black userInfo_btn_male_white userInfo_cell_bg verifycode_inputbox
video_icon visitor_bg visitor_bg_hl voice_photo_tag voice_record_add_photo_btn_bg voice_record_photo_edge_bg
voice_record_preview_btn_bg voice_record_preview_btn_bg_hl voice_record_record_btn_bg
voice_record_record_btn_bg_hl voice_record_recorder_bg voice_record_voice_view_bg water_mark_guide
water_mark_guide_ip5 watermark_05_bg watermark_doctor_hat watermark_ji watermark_layout1_line
watermark_layout2_bg watermark_layout_graduate_bg watermark_layoutc_line watermark_literature_bg
watermark_location watermark_night1 watermark_seal_clown watermark_seal_eat watermark_seal_gay
watmark_cut_tip_bg webbrowser_bottom webbrowser_goback webbrowser_gobackhl webbrowser_next webbrowser_nexthl
youhui
""".split()

# ---------------------------------------------------------------------------------------------------------------
# Styles: each key gets a role by its name (first rule that matches), a size and, for titles, a face.

# role: (light rgb, night rgb), text roles carry an engraved shadow
ROLES = {
    "text": ("51,51,51", "178,178,178"),
    "vice": ("136,136,136", "116,116,116"),
    "hint": ("170,170,170", "92,92,92"),
    "link": ("40,96,160", "98,140,188"),
    "white": ("255,255,255", "214,214,214"),
    "warn": ("220,70,60", "182,82,72"),
    "ok": ("58,150,72", "84,142,96"),
    "accent": ("40,135,214", "56,104,152"),
    "dim": ("200,200,200", "72,72,72"),
    "page": ("243,243,243", "28,29,31"),
    "cell": ("255,255,255", "40,41,44"),
    "bar": ("233,233,233", "35,36,38"),
    "line": ("221,221,221", "52,53,56"),
    "shadowcolor": ("255,255,255,0.8", "0,0,0,0.6"),
    "selection": ("200,222,245", "58,76,98"),
    "photo": ("230,230,230", "50,50,53"),
    "prompt": ("0,0,0,0.2", "255,255,255,0.12"),
    "index": ("0,0,0,0.1", "255,255,255,0.1"),
}
TEXT_ROLES = {"text", "vice", "hint", "link", "warn", "ok", "accent"}
ON_COLOUR_ROLES = {"white"}

STYLE_RULES = [
    (r"Shadow(Color)?$", "shadowcolor"),
    (r"PageControlOther", "dim"),
    (r"PageControl", "accent"),
    (r"HighlightBg|SelBg", "selection"),
    (r"PhotoLoad|imageViewDefault|PhotoFrameBackground", "photo"),
    (r"PromptBg", "prompt"),
    (r"SectionIndexColor", "index"),
    (r"(Cell|Item|TextView|Frame|Input|Cover|Popup|Header|Name)\w*(BG|Bg|Background|Backgroud)|cell_bg|feed_bg", "cell"),
    (r"(TopBar|Extension\w*Background|MiniPublisherBG|SearchBar)", "bar"),
    (r"BG|Bg|Background|Backgroud|bg_color", "page"),
    (r"Line|Divider|cutline|Cutline|Separate|Separator|Border", "line"),
    (r"NavigationBar|navBar|NavigationBtn|PushLabel|PushUnread|FriendListSectionCount|DateCell|SendBtn|"
     r"acceptFriendBtn|ButtonLittleHightLight|OKButton|ChatButton|GoHome|PressTitle", "white"),
    (r"Failed|Limited|Error|_Like_Color", "warn"),
    (r"Successed", "ok"),
    (r"HightLight|Highlight|_hl$|PhotoQuality$", "accent"),
    (r"PersonName|UserName|FriendName|ShareTarget|Link|PublicPageName|LookForMore|ShareAndCommentBtn|"
     r"Comment_Like|Position|PartnerName|AtFunction|PhotoAlbum|SearchBarCancel|BlogTitle|PeopleCount", "link"),
    (r"Placeholder|Empty|TipLabel|Footer|Disable|Processed|processed", "hint"),
    (r"Time|time|Describe|Vice|Count|Explain|Description|Date|Status|Lenth|Number|More|Distance|Index|Action|"
     r"Age|Content|Prompt|Tip|Whisper|Server|Cancel", "vice"),
]

SIZE_RULES = [
    (r"NavigationBarTitle$|navBarTitle", 20),
    (r"colorOfNavigationBtnItem", 18),
    (r"ProfilePageNameLabel$|Title$|TitleLabel|BlogTitle", 17),
    (r"WhiteTextView|DarkTextView|ListMainLabel|chatusername|SelfStatus", 16),
    (r"Name|Button|Btn|Label$|fontTypeA|BlogBody", 15),
    (r"Time|time|Describe|Count|Lenth|Number|Unread|Explain|Vice|Date|Age|Comment|Distance|Index|Like", 12),
]

BOLD_FACE = "STHeitiSC-Medium"
BOLD_RULES = r"NavigationBarTitle$|navBarTitle|Title$|chatusername|PersonName|ProfilePageNameLabel$|SectionName"


def style_role(key):
    for pattern, role in STYLE_RULES:
        if re.search(pattern, key):
            return role
    return "text"


def style_size(key):
    for pattern, size in SIZE_RULES:
        if re.search(pattern, key):
            return size
    return 14


def style_entry(key, night):
    role = style_role(key)
    entry = {"rgb": ROLES[role][1 if night else 0], "size": str(style_size(key))}
    if re.search(BOLD_RULES, key):
        entry["name"] = BOLD_FACE
    if role in TEXT_ROLES:
        # Engraved text: a light edge below in the day skin, a dark one above at night.
        entry["shadow_rgb"] = "0,0,0,0.5" if night else "255,255,255,0.8"
        entry["shadow"] = "0,-1" if night else "0,1"
    elif role in ON_COLOUR_ROLES:
        entry["shadow_rgb"] = "0,0,0,0.6" if night else "0,0,0,0.35"
        entry["shadow"] = "0,-1"
    return entry


def color_font(night):
    return {key: style_entry(key, night) for key in STYLE_KEYS}


# ---------------------------------------------------------------------------------------------------------------
# Animation frames: group -> entry -> frame image keys (the images are drawn with the others).

ANIMATION = {
    "RecordModule": {"RecordVoiceAniImages": ["record_voice_ani_%d" % i for i in range(1, 5)]},
    "ChatModule": {"screenRecordDoing": ["chat_record_level_%d" % i for i in range(1, 6)]},
}


def animation_keys():
    return [key for group in ANIMATION.values() for frames in group.values() for key in frames]


# ---------------------------------------------------------------------------------------------------------------
# Pictures.

PALETTES = {
    False: {
        "accent": (40, 135, 214), "panel": (255, 255, 255), "border": (208, 208, 208), "page": (243, 243, 243),
        "bar": (246, 246, 246), "dark": (64, 64, 66), "grey": (150, 150, 150), "red": (222, 72, 62),
        "green": (70, 170, 90), "white": (252, 252, 252), "icon": (118, 118, 118), "photo": (222, 222, 222),
        "mark": (255, 255, 255),
    },
    True: {
        "accent": (56, 104, 152), "panel": (42, 43, 46), "border": (64, 65, 69), "page": (28, 29, 31),
        "bar": (36, 37, 40), "dark": (22, 22, 24), "grey": (110, 110, 110), "red": (176, 76, 66),
        "green": (72, 128, 86), "white": (74, 75, 80), "icon": (150, 150, 150), "photo": (56, 57, 60),
        "mark": (214, 214, 214),
    },
}

PRESSED = re.compile(r"(_hl|_h|_press|_pressed|_highlighted|_sel|_sl|_select|_selected|_hover|hover|_click|_on|"
                     r"push|bksel|_released)$")
DISABLED = re.compile(r"(_dis|_d|_disable|_disabled|_off)$")


def variant(key):
    """(base name, 'pressed' | 'disabled' | None)"""
    if key.endswith("_released"):
        return key[: -len("_released")], None
    m = PRESSED.search(key)
    if m and not key.endswith("_select_bg"):
        return key[: m.start()] or key, "pressed"
    m = DISABLED.search(key)
    if m:
        return key[: m.start()] or key, "disabled"
    return key, None


def number_in(name, default):
    m = re.search(r"_(\d{2})(?:_|$)", name)
    return int(m.group(1)) if m else default


# The last rules of image_kind: (pattern of the lower-case name, shape, size in points, colour name).
GLYPH_RULES = [
    (r"head|avatar|default|defaultpic|userhead|profile$|room_default|forcusfriend|qunheadimage|photo_load|_pic$|"
     r"album_default|album_lock|latest_photo|photolayer|feed_to_talk_video", "head", (60, 60), "photo"),
    (r"arrow|drop_down|pull|_more$|lbs_more|exp_bottom|index_down", "chevron", (12, 16), "icon"),
    (r"back$|_back_|goback", "back", (12, 16), "icon"),
    (r"close|cancel|delete|_del_", "cross", (20, 20), "icon"),
    (r"add|plus|create", "plus", (24, 24), "accent"),
    (r"progress", "panel", (10, 8), "accent"),
    (r"^daz", "spark", (16, 16), "mark"),
]


def image_kind(key):
    """The shape of a key's picture, its size in points and a colour name."""
    base, _ = variant(key)
    lower = base.lower()
    if re.match(r"(record_voice_ani|chat_record_level)_(\d+)$", base):
        return "level", (40, 40), "mark"
    if "mask" in lower:
        return "mask", (50, 50), "page"
    if lower.startswith("navigationbar_btn_") and lower != "navigationbar_btn_bg":
        # Bar buttons are a glyph on the bar; the back button is an arrow.
        return ("back", (12, 16), "icon") if lower.endswith("back") else ("icon", (24, 24), "icon")
    if "btn" in lower or "button" in lower or lower.startswith("coverbutton"):
        if "icon" in lower:
            return "icon", (24, 24), "icon"
        if re.match(r"coverbutton\d", lower):
            return "picture", (57, 57), "accent"
        colour = ("accent" if re.search(r"blue|send|ok|accept|confirm|complete|finish|join|record", lower)
                  else "red" if re.search(r"red|del", lower)
                  else "dark" if re.search(r"black|camera", lower)
                  else "white")
        return "button", (21, number_in(base, 30 if "navigationbar" not in lower else 30)), colour
    if "shadow" in lower or lower.endswith("_sbg"):
        return "shadow", (6, 6), "dark"
    if "dottedline" in lower:
        return "dotted", (38, 38), "grey"
    if re.search(r"line|divider|seperator|separate|splitline|split|slider|celline|qracanline", lower):
        return "line", (4, 1), "border"
    if re.search(r"checkbox|radio|checkmark|selected_icon|unselected|hook|_check$|userguide_select|"
                 r"recommend_bigmark|select_checkbox", lower):
        checked = not re.search(r"unselect|unradio|_bg$|unselected", lower)
        if key != base:
            checked = True
        round_ = "radio" in lower
        return ("checkon" if checked else "checkoff"), (20, 20), ("round" if round_ else "box")
    if lower in ("chat_tip_bg", "ellipse_tip_bg"):
        # Count badges of the title bar: white numbers on red, stretched sideways for long counts.
        return "badge", (20, 20), "red"
    if lower == "navigationbar_background":
        # The title bar is coloured so that its white titles and buttons read on it.
        return "panel", (20, 44), "accent"
    if re.search(r"badge|red_dot|_num$|titlecount|_pop$|count$|dot$", lower):
        return "badge", (20, 20), "red"
    if re.search(r"chat_cell_(send|mapcard_send)|playbg|feed_to_talk_alert$|popup_bg|annotation_title_background|"
                 r"ellipse_tip|chat_tip_bg|tip_bg$", lower):
        return "bubble", (40, 40), ("accent" if "send" in lower else "panel")
    if re.search(r"chat_cell_receive|mapcard_receive", lower):
        return "bubble", (40, 40), "panel"
    if re.search(r"guide|intro|qrcodecover|logo|power|watermark_|seal|splash|myqr|motion_main|shake_light|"
                 r"empty_image|network_error|overlay_|send_success|find_none|guidex|search_basemap|"
                 r"send_fly|thumbnail_original|warning|literature|doctor_hat|motion_card", lower):
        return "picture", (120, 90), "accent"
    if lower == "alert-window":
        # The alert's panel is drawn at its own size; its caps stretch only for longer messages.
        return "panel", (284, 150), "panel"
    if re.search(r"background|_bg$|_bg_|bg\d?$|bk$|cell|bar$|_bar|panel|window|box|input|frame|border|section|"
                 r"header|titlebar|bottom|textfield|cover_heard|heard$|slid_bar|sessioncellbg|main_bg|m_set_bg", lower):
        if re.search(r"navigationbar|titlebar|toolbar|tabbar|_bar|bar$|narbar|bottom|header|section", lower):
            return "panel", (20, 44), "bar"
        if re.search(r"black|translucent|dark|photoview|edit_photo", lower):
            return "panel", (20, 20), "dark"
        return "panel", (20, 20), "panel"
    for pattern, kind, size, colour in GLYPH_RULES:
        if re.search(pattern, lower):
            return kind, size, colour
    return "icon", (24, 24), "icon"


class Canvas:
    """Straight RGBA in 0..1, drawn with 3 x 3 samples a pixel."""

    SAMPLES = [(i + 0.5) / 3 for i in range(3)]

    def __init__(self, width, height):
        self.w, self.h = width, height
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def cover(self, inside, colour, alpha=1.0, box=None):
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.w, int(math.ceil(x1))), min(self.h, int(math.ceil(y1)))
        r, g, b = (c / 255.0 for c in colour)
        # Pixels whose four corners agree are wholly in or out (no shape here is thinner than a pixel); only
        # the others are sampled.
        corners = [[inside(x, y) for x in range(x0, x1 + 1)] for y in range(y0, y1 + 1)]
        for y in range(y0, y1):
            for x in range(x0, x1):
                i, j = x - x0, y - y0
                seen = corners[j][i] + corners[j][i + 1] + corners[j + 1][i] + corners[j + 1][i + 1]
                if seen == 4:
                    hits = 9
                elif seen == 0:
                    continue
                else:
                    hits = sum(1 for sy in self.SAMPLES for sx in self.SAMPLES if inside(x + sx, y + sy))
                self.blend(x, y, r, g, b, alpha * hits / 9.0)

    def fill(self, box, colour, alpha=1.0):
        """A rectangle of whole pixels, without sampling."""
        x0, y0, x1, y1 = (int(round(v)) for v in box)
        r, g, b = (c / 255.0 for c in colour)
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.blend(x, y, r, g, b, alpha)

    def blend(self, x, y, r, g, b, a):
        p = self.px[y * self.w + x]
        out_a = a + p[3] * (1 - a)
        if out_a <= 0:
            return
        for i, c in enumerate((r, g, b)):
            p[i] = (c * a + p[i] * p[3] * (1 - a)) / out_a
        p[3] = out_a

    def png(self):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for x in range(self.w):
                p = self.px[y * self.w + x]
                raw.extend(int(round(max(0.0, min(1.0, c)) * 255)) for c in p)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                chunk(b"IEND", b""))


def rounded(x0, y0, x1, y1, radius):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
    return inside


def circle(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def segment(ax, ay, bx, by, width):
    length2 = (bx - ax) ** 2 + (by - ay) ** 2 or 1e-9

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / length2))
        return (x - ax - t * (bx - ax)) ** 2 + (y - ay - t * (by - ay)) ** 2 <= (width / 2) ** 2
    return inside


def polyline(points, width):
    parts = [segment(*points[i], *points[i + 1], width) for i in range(len(points) - 1)]
    return lambda x, y: any(p(x, y) for p in parts)


def shade(colour, factor):
    return tuple(max(0, min(255, int(c * factor))) for c in colour)


def draw(key, night):
    return draw_canvas(key, night).png()


def draw_canvas(key, night):
    kind, (pw, ph), colour_name = image_kind(key)
    _, state = variant(key)
    pal = PALETTES[night]
    colour = pal.get(colour_name, pal["icon"])
    if state == "pressed":
        colour = shade(colour, 0.8) if sum(colour) > 200 else shade(colour, 1.5)
    alpha = 0.5 if state == "disabled" else 1.0
    w, h = pw * SCALE, ph * SCALE
    c = Canvas(w, h)
    s = SCALE
    seed = sum(key.encode()) % 5

    if kind == "button":
        border = pal["border"] if colour_name == "white" else shade(colour, 0.8)
        c.cover(rounded(0, 0, w, h, 5 * s), border, alpha)
        c.cover(rounded(s, s, w - s, h - s, 4 * s), colour, alpha)
        c.cover(rounded(s, s, w - s, h - s, 4 * s), (255, 255, 255), 0.12 * alpha, (0, 0, w, h / 2))
    elif kind == "panel":
        c.fill((0, 0, w, h), colour, alpha * (0.7 if colour_name == "dark" else 1.0))
        c.fill((0, h - s, w, h), pal["border"], alpha)
    elif kind == "shadow":
        for y in range(h):
            c.fill((0, y, w, y + 1), (0, 0, 0), 0.3 * (1 - y / h))
    elif kind == "line":
        c.fill((0, 0, w, h), colour, alpha)
    elif kind == "dotted":
        for i in range(0, w, 4 * s):
            for edge in ((i, 0, i + 2 * s, s), (i, h - s, i + 2 * s, h), (0, i, s, i + 2 * s), (w - s, i, w, i + 2 * s)):
                c.fill(edge, colour, alpha)
    elif kind in ("checkon", "checkoff"):
        shape = circle(w / 2, h / 2, w / 2 - s) if colour_name == "round" else rounded(s, s, w - s, h - s, 3 * s)
        inner = circle(w / 2, h / 2, w / 2 - 2 * s) if colour_name == "round" else rounded(2 * s, 2 * s, w - 2 * s, h - 2 * s, 2 * s)
        if kind == "checkon":
            c.cover(shape, pal["accent"], alpha)
            c.cover(polyline([(5 * s, 10 * s), (8.5 * s, 14 * s), (15 * s, 6 * s)], 2.2 * s), pal["mark"], alpha)
        else:
            c.cover(shape, pal["border"], alpha)
            c.cover(inner, pal["panel"], alpha)
    elif kind == "badge":
        c.cover(circle(w / 2, h / 2, w / 2 - 0.5 * s), pal["mark"], alpha)
        c.cover(circle(w / 2, h / 2, w / 2 - 2 * s), colour, alpha)
    elif kind == "bubble":
        c.cover(rounded(0, 0, w, h, 8 * s), pal["border"], alpha)
        c.cover(rounded(s, s, w - s, h - s, 7 * s), colour, alpha)
    elif kind == "mask":
        c.cover(lambda x, y: (x - w / 2) ** 2 + (y - h / 2) ** 2 > (w / 2 - s) ** 2, colour, alpha)
    elif kind == "head":
        c.cover(rounded(0, 0, w, h, 3 * s), colour, alpha)
        c.cover(circle(w / 2, h * 0.4, w * 0.17), pal["panel"], alpha)
        c.cover(lambda x, y: (x - w / 2) ** 2 / (w * 0.3) ** 2 + (y - h) ** 2 / (h * 0.32) ** 2 <= 1,
                pal["panel"], alpha)
    elif kind == "picture":
        top, bottom = pal["accent"], shade(pal["accent"], 0.6)
        for y in range(h):
            t = y / max(1, h - 1)
            row = tuple(int(top[i] * (1 - t) + bottom[i] * t) for i in range(3))
            c.fill((0, y, w, y + 1), row, alpha)
        c.cover(circle(w * (0.3 + 0.1 * seed), h * 0.45, min(w, h) * 0.18), pal["mark"], 0.8 * alpha)
    elif kind == "chevron":
        c.cover(polyline([(3 * s, 3 * s), (9 * s, 8 * s), (3 * s, 13 * s)], 2 * s), colour, alpha)
    elif kind == "back":
        c.cover(polyline([(9 * s, 3 * s), (3 * s, 8 * s), (9 * s, 13 * s)], 2 * s), colour, alpha)
    elif kind == "cross":
        c.cover(circle(w / 2, h / 2, w / 2 - s), pal["grey"], alpha)
        c.cover(segment(6 * s, 6 * s, 14 * s, 14 * s, 2 * s), pal["mark"], alpha)
        c.cover(segment(14 * s, 6 * s, 6 * s, 14 * s, 2 * s), pal["mark"], alpha)
    elif kind == "plus":
        c.cover(circle(w / 2, h / 2, w / 2 - s), colour, alpha)
        c.cover(segment(w / 2, 6 * s, w / 2, h - 6 * s, 2.5 * s), pal["mark"], alpha)
        c.cover(segment(6 * s, h / 2, w - 6 * s, h / 2, 2.5 * s), pal["mark"], alpha)
    elif kind == "level":
        steps = int(re.search(r"(\d+)$", key).group(1))
        for i in range(steps):
            bar_h = (i + 1) * 6 * s
            c.fill((4 * s + i * 7 * s, h - 4 * s - bar_h, 9 * s + i * 7 * s, h - 4 * s), colour, alpha)
    elif kind == "spark":
        c.cover(circle(w / 2, h / 2, w / 2), colour, 0.3 * alpha)
        c.cover(circle(w / 2, h / 2, w / 4), colour, alpha)
    else:  # a small glyph, one of five by the key, so that neighbouring icons differ
        shapes = [
            circle(w / 2, h / 2, w / 2 - 3 * s),
            rounded(4 * s, 4 * s, w - 4 * s, h - 4 * s, 3 * s),
            lambda x, y: abs(x - w / 2) + abs(y - h / 2) <= w / 2 - 3 * s,
            lambda x, y: y >= 4 * s and abs(x - w / 2) <= (y - 4 * s) * 0.6 and y <= h - 4 * s,
            polyline([(4 * s, h - 6 * s), (w / 2, 5 * s), (w - 4 * s, h - 6 * s)], 3 * s),
        ]
        c.cover(shapes[seed], colour, alpha)
    return c


# ---------------------------------------------------------------------------------------------------------------
# Output.

def plist(value):
    # The same XML as the other property lists of resources/: no document type line.
    text = plistlib.dumps(value, sort_keys=True).decode("utf-8")
    return re.sub(r"<!DOCTYPE[^>]*>\n", "", text).encode("utf-8")


# Pictures the client takes from the application itself, whatever the skin: drawn in the light palette.
APP_IMAGE_KEYS = ["sync_resultlabel_bg"]


def outputs():
    """Path (relative to resources/) -> bytes."""
    files = {"Animation.plist": plist(ANIMATION)}
    for key in APP_IMAGE_KEYS:
        files["%s@2x.png" % key] = draw(key, False)
    keys = sorted(set(IMAGE_KEYS) | set(animation_keys()))
    for night, folder in ((False, "skintype_light.bundle"), (True, "skintype_night.bundle")):
        files[folder + "/color_font.plist"] = plist(color_font(night))
        for key in keys:
            files["%s/%s@2x.png" % (folder, key)] = draw(key, night)
    return files


def main(argv):
    check = "--check" in argv
    files = outputs()
    stale = []
    for relative, data in sorted(files.items()):
        path = os.path.join(RESOURCES, relative)
        old = None
        if os.path.exists(path):
            with open(path, "rb") as f:
                old = f.read()
        if old == data:
            continue
        stale.append(relative)
        if not check:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path + ".tmp", "wb") as f:
                f.write(data)
            os.replace(path + ".tmp", path)
    # Pictures of keys that left the tables.
    for folder in ("skintype_light.bundle", "skintype_night.bundle"):
        directory = os.path.join(RESOURCES, folder)
        for name in sorted(os.listdir(directory)) if os.path.isdir(directory) else []:
            if folder + "/" + name not in files:
                stale.append(folder + "/" + name)
                if not check:
                    os.remove(os.path.join(directory, name))
    if check:
        for relative in stale:
            print("out of date: resources/" + relative)
        return 1 if stale else 0
    print("%d files, %d written or removed" % (len(files), len(stale)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
