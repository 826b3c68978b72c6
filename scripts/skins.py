#!/usr/bin/python3
"""Writes the two skins and the animation table into resources/.

  resources/skintype_light.bundle/color_font.plist   style key -> name, size, rgb, shadow_rgb, shadow
  resources/skintype_night.bundle/color_font.plist   the same keys for the night skin
  resources/skintype_{light,night}.bundle/<key>@2x.png one picture per image key
  resources/Animation.plist                          lists of frame image keys by group and entry
  resources/<key>@2x.png                             the few pictures taken from the application, not a skin
  resources/uploading.gif                            the send-queue strip's animated upload indicator

The keys are the ones the screens look up; their looks are ours. Both skins draw from one palette (each colour
has its light and its night value), so they always have the same keys. Icons are glyphs of the Material Design
icon font, text in pictures is Noto Sans CJK, and the rest (buttons, bars, bubbles) is drawn with cairo; all of
it comes from Debian packages (python3-cairo, fonts-materialdesignicons-webfont, fonts-noto-cjk), so the
output is the same bytes for the same tables on the same release.

Usage: scripts/skins.py [--check]
  --check: exit 1 when the files in resources/ are not what it would write, or when an image key that the code
           names in a skin lookup is missing from the tables.
"""

import math
import os
import plistlib
import re
import struct
import subprocess
import sys
import zlib

try:
    import cairo
except ImportError:
    sys.exit("skins.py: needs python3-cairo (Debian's python3, /usr/bin/python3)")

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RESOURCES = os.path.join(ROOT, "resources")
SCALE = 2  # the pictures are drawn for a screen of scale 2 and named "@2x"
ICON_FONT = "Material Design Icons"
TEXT_FONT = "Noto Sans CJK SC"

# ---------------------------------------------------------------------------------------------------------------
# The keys the screens look up.

STYLE_KEYS = """
10ButtonLittleHightLight 13WhiteTextViewPlaceholder 14WhiteTextView 15DarkTextViewPlaceholder 16DarkTextView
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
albumIcon albumInfoLabel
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
chat_button_send_hl chat_cell_head_mask chat_cell_mapcard_receive chat_cell_mapcard_receive_press chat_cell_mapcard_send
chat_cell_mapcard_send_press chat_cell_readflag
chat_cell_receive chat_cell_receive_press chat_cell_resend chat_cell_send chat_cell_send_press chat_checkbox
chat_checkbox_sel chat_defaultpic chat_emotion_button_bg chat_emotion_button_bg_highlighted
chat_emotion_button_delete chat_emotion_button_delete_highlighted chat_emotion_default chat_emotion_error
chat_emotion_loading chat_emotion_playbg_left chat_emotion_playbg_mid chat_emotion_playbg_right
chat_friend_addicon chat_hint_alert_lbs chat_hint_alert_off chat_hint_bg chat_hint_close chat_main_head_profile
chat_name_Setting_background chat_name_setting_selected_background chat_navbar_button_forward
chat_navbar_button_forward_highlighted chat_navbar_button_save chat_navbar_button_save_highlighted chat_network_bg chat_network_warn chat_notify_icon chat_okbtn_hover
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
hook_icon hot_photos_more hot_photos_photolayer hot_voice_photos_icon HotPicturelogo icon_background icon_qrcode ignoreFriend_btn_bg
ignoreFriend_btn_bg_hl imagepicker_add_photo_button_pressed imagepicker_add_photo_button_released
imagepicker_badgebutton_bg imagepicker_botbutton_back imagepicker_botbutton_confirm imagepicker_botbutton_filter
imagepicker_botbutton_filter_hl imagepicker_botbutton_location imagepicker_botbutton_reverse
imagepicker_botbutton_watermark imagepicker_botbutton_watermark_hl imagepicker_camera imagepicker_checkmark
imagepicker_checkmark_hl imagepicker_delete imagepicker_editor_thumbnail_original
imagepicker_remind_asset_item_bg imagepicker_remind_kelvor_item_bg imagepicker_remind_location_item_bg
imagepicker_remind_private_item_bg imagepicker_toolbar_bg imagepicker_warning inactive_page_image
input_background input_box_two join-in_defaut_btn join-in_ignor_btn
 join-in_pressed_btn kelvor_logo kelvor_power kn_common_cell_bg kn_common_cell_create
kn_common_cell_select kn_common_cell_select_bg kn_light_contact_cell_bg kn_light_contact_cell_chat
kn_light_contact_cell_chat_hl kn_light_contact_cell_section kn_light_contact_cell_titlecount
kn_light_contact_exp_arrow kn_light_contact_exp_bottom kn_light_contact_index_down kn_light_contact_offline
kn_light_contact_online kn_light_contact_popup_bg_down kn_light_contact_popup_bg_up
kn_light_contact_popup_item_hl latest_photo_bg lbs_default_icon_1 lbs_default_icon_2 lbs_drop_down
group_creation_conditionmark_complete group_creation_guide_map group_creation_success lbs_empty_button_bg lbs_empty_button_bg_hl lbs_empty_image lbs_group_create_group_icon lbs_group_create_guide
lbs_group_create_guide_ip5 lbs_group_head_default lbs_group_leader_hat lbs_group_tab_icon lbs_group_tab_icon_hl
lbs_group_wrap_btn_bg lbs_item_cell_blue_button lbs_item_cell_blue_button_disable lbs_item_cell_blue_button_hl lbs_item_cell_head_default
lbs_item_cell_location_icon lbs_item_cell_member_icon_red lbs_item_cell_new_icon lbs_item_cell_red_button
lbs_item_cell_red_button_hl lbs_location_btn lbs_map_icon_background lbs_map_icon_background_selected lbs_more
lbs_nomore_create_group_bg lbs_nomore_create_group_bg_hl lbs_qr_button_bg lbs_qr_button_bg_hl lbs_real
lbs_tabbar_btn lbs_tabbar_btn_hl lbs_tabbar_btn_left lbs_tabbar_btn_left_hl lbs_tabbar_btn_right
lbs_tabbar_btn_right_hl lbsgroup_select_checkbox lbsgroup_unselect_checkbox lbsgroup_user_guide_bg
lbsgroup_user_guide_cloud lbsgroup_user_guide_picture lbsgroup_user_guide_picture_0 lbsgroup_user_guide_picture_1 lbsgroup_user_guide_picture_2 lbsgroup_user_guide_text lbsgroup_user_guide_text_0 lbsgroup_user_guide_text_1 lbsgroup_user_guide_text_2 lbsgrouparrow lbsgroupfemale
lbsgroupmale lbsgroupnameedit leftbtnbackground leftbtnpushbackground list_addbg list_dottedline loading_logo
lock_icon login_email_background login_email_slider login_v_input_bg m_set_bg m_set_bg2 m_set_day m_set_logout
m_set_night m_set_r m_set_sel_bg m_set_set main_bg main_btn_more main_btn_QR_code main_cell_bg main_cell_bg_hl
main_cell_tip_bg main_head_profile main_icon_app main_icon_app_hl main_icon_find main_icon_find_hl
main_icon_friend main_icon_friend_hl main_icon_msg main_icon_msg_hl main_icon_newsfeed main_icon_newsfeed_hl
main_icon_page main_icon_page_hl main_icon_pos main_icon_pos_hl main_icon_share main_icon_share_hl main_icon_sx
main_p_bottom_bg main_refresh_bk main_refresh_bksel main_refresh_normal main_refresh_sel main_right_sbg
main_section_bg maincover_name_bg mapositionIcon member_delete_icon message_center_red_dot message_icon
message_icon_count message_icon_like message_tabbar_cell_center message_tabbar_cell_center_hl
message_tabbar_cell_left message_tabbar_cell_left_hl message_tabbar_cell_right message_tabbar_cell_right_hl
message_tabbar_pop_birth minipub_commentbar_liked_icon minipub_record_bg
minipub_record_bg_hl motion_card_bg motion_chat_icon motion_chat_icon_hl motion_defaulthead_icon motion_find_none
motion_focus_icon motion_focus_icon_hl motion_looking_left motion_looking_right motion_main_bg motion_network_error
motion_profile_icon motion_profile_icon_hl
motion_shake_detail_bg motion_shake_icon motion_shake_light motion_shake_small_icon movePlates myqrbackground
myqrdownload nav_arrow_line nav_radiobtn_hover nav_radiobtn_normal nav_time_btn_hover nav_time_btn_normal
navigation_extend_badge navigation_extend_cell_bg navigation_extend_check navigation_extend_icon
navigation_extend_pull navigationbar_arrow navigationbar_background navigationbar_btn_back
navigationbar_btn_back_hl navigationbar_btn_bg navigationbar_btn_camera navigationbar_btn_camera_hl
navigationbar_btn_complete navigationbar_btn_complete_disable navigationbar_btn_favorite
navigationbar_btn_favorite_hl navigationbar_btn_gossip navigationbar_btn_gossip_hl navigationbar_btn_list
navigationbar_btn_locate navigationbar_btn_locate_hl navigationbar_btn_more navigationbar_btn_more_hl
navigationbar_btn_share navigationbar_btn_share_hl navigationbar_btn_status navigationbar_btn_status_hl
navigationbar_log navigationbar_log_hl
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
profile_cell_bg_0_hl profile_cell_bg_1_hl profile_cell_bg_2 profile_cell_bg_2_hl profile_edit_icon profile_edit_icon_hl profile_female_off profile_female_on profile_male_off profile_male_on
profile_map_fg profile_search_view_bg profile_section_bg profile_section_bg_hl profile_splitline progress progress_bar_bg
progress_bar_mask progress_hl publish_at publish_at_page publish_at_sel publish_at_tabBackgroundView
publish_audio publish_audio_sel publish_blog_title_bg publish_bottom_bg publish_checkbox publish_checkbox_sel
publish_emotionsButton_bg publish_emotionsButton_bg_sel publish_expression publish_expression_sel
publish_haslocated publish_listarrow publish_locat_fail publish_location publish_location_bg
publish_location_sel publish_picture publish_picture_sel publisher_audio_bg publisher_audio_state_bg
publisher_audio_state_bg_sl publisher_input publisher_view_bg publisher_view_checkin publisher_view_photo publisher_view_speak
publisher_view_status publsih_photo_bg pull_arrow qracanline qrcodecover qrcodecover5
quanren_background_editable quanren_background_noneditable quanren_cell_background
quanren_delete_button_background quanren_entrance_bg quanren_entrance_bg_hl quanren_finish_highlighted
quanren_finish_normal quanren_text_view_bg quanren_text_view_triangle queue_section_header quickReport_create
quickReport_place quickReport_place_hl quickReport_place_select qunheadimage radio record_view_at_btn_bg
record_view_at_btn_bg_hl record_view_bg_little record_view_cancel record_view_cancel_normal record_view_lock
record_view_lock_icon record_view_lock_normal refresh_arrow refresh_bg refresh_button_rotating refresh_shadow
refresh_watermark renzheng rightbtnbackground rightbtnpushbackground rn_common_cell_bg rn_common_cell_select_bg
rn_light_contact_cell_bg rn_light_contact_cell_chat rn_light_contact_cell_chat_hl room_default_head
mark_location_icon room_default_pic room_headerView_background school_arrow_select school_select_bar school_select_button_bg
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
tes_scrollbar_hl textfield_arrow tips_arrow_icon titlebar_cancel tuan turn_icon two_dimension_code_tip unradio
user_operation_button_bg user_operation_button_bg_hl user_operation_comment_icon user_operation_praise_icon
userguide_head userguide_head_bg userguide_recommend_bigmark userguide_recommend_bigmark_bg userguide_select
userguide_select_bg userhome_album_bg userhome_new_photo_border userhome_title_bg userInfo_btn_female_black
userInfo_btn_female_white userInfo_btn_male_black userInfo_btn_male_white userInfo_cell_bg verifycode_inputbox
video_icon visitor_bg visitor_bg_hl voice_photo_tag voice_record_add_photo_btn_bg voice_record_photo_edge_bg
voice_record_preview_btn_bg voice_record_preview_btn_bg_hl voice_record_record_btn_bg
voice_record_record_btn_bg_hl voice_record_recorder_bg voice_record_voice_view_bg water_mark_guide
water_mark_guide_ip5 watermark_05_bg watermark_doctor_hat watermark_ji watermark_layout1_line
watermark_layout2_bg watermark_layout_graduate_bg watermark_layoutc_line watermark_literature_bg
watermark_layout4_bg watermark_layout5_bg watermark_seal_ji_bg watermark_04_bg watermark_08_bg watermark_09_mail_bg
watermark_12_bg watermark_02_location watermark_05_cup watermark_05_line watermark_05_love watermark_05_time_icon
watermark_05_location_icon watermark_04_go_icon watermark_04_time_icon watermark_04_location_icon
watermark_08_time_icon watermark_08_location_icon watermark_19_location_icon watermark_19_line watermark_19_face_icon
watermark_09_mail_location watermark_09_mail_icon watermark_11_box watermark_12_moon watermark_12_night
watermark_13_cake watermark_22_camera watermark_love watermark_night2 watermark_I_love watermark_notice
watermark_location watermark_night1 watermark_seal_clown watermark_seal_eat watermark_seal_gay
watmark_cut_tip_bg webbrowser_bottom webbrowser_goback webbrowser_gobackhl webbrowser_next webbrowser_nexthl
youhui
""".split()

# Keys beside the long list: the guide's bar buttons and the main menu's style button.
IMAGE_KEYS += """
guide_look_btn_bg guide_look_btn_bg_hl guide_login_btn_bg guide_login_btn_bg_hl guide_new_stu_btn
guide_new_stu_btn_hl guide_regist_btn_bg guide_regist_btn_bg_hl main_btn_model school_arrow
""".split()

# The type icons of the feed time line.
IMAGE_KEYS += """news_feed_type_update_head news_voice_status news_feed_blog_image news_feed_type_photo
news_status_location_img news_feed_type_update_public news_feed_advertisement news_application_time_img""".split()

# The like, share and comment row of a feed cell: the share icon and the liked icon.
IMAGE_KEYS += "user_operation_share_icon user_operation_praised_icon".split()

# The comment summary under a feed: its panel, pressed panel and separator.
IMAGE_KEYS += "news_feed_commentlist_bg news_feed_commentlist_bg_hl comment_separate_line".split()
# The compact summary's dot between its like and comment counts.
IMAGE_KEYS += ["news_status_separate_point"]

# The comment bar's row and the frame of its input field.
IMAGE_KEYS += "minipub_bg minipub_input_bg minipub_reply_bg minipub_reply_cancel_bg".split()

# The @-picker's tabs, each with its pressed form.
IMAGE_KEYS += """publsih_at_left_bg publsih_at_left_bg_hl publsih_at_mid_bg publsih_at_mid_bg_hl publsih_at_right_bg
publsih_at_right_bg_hl""".split()

# The friend pickers' selection strip: its OK button while nobody is picked.
IMAGE_KEYS += "chat_okbtn_disable".split()

# The send-queue strip's status icons (its view picks them by status, so no lookup names them as a text).
IMAGE_KEYS += "send_error send_excute send_network_error send_success".split()

# The voice buttons of feeds, comments and photos: capsules, the unread dot and the playing frames by size.
IMAGE_KEYS += """
feed_audio_preview_bg feed_audio_preview_bg_hl comment_audio_preview_bg comment_audio_preview_bg_hl
comment_audio_preview_stop_icon audio_unread_tag play_audio_icon_1_little play_audio_icon_2_little
play_audio_icon_3_little play_audio_icon_1_photo play_audio_icon_2_photo play_audio_icon_3_photo
""".split()

# The publish bar's button backgrounds, each with its pressed form.
IMAGE_KEYS += """publisher_view_btn_bg_left publisher_view_btn_bg_left_hl publisher_view_btn_bg_center
publisher_view_btn_bg_center_hl publisher_view_btn_bg_right publisher_view_btn_bg_right_hl""".split()

# ---------------------------------------------------------------------------------------------------------------
# The palette: every colour with its light and its night value. Styles and pictures both take from here.

PALETTE = {
    "brand": ((40, 135, 214), (52, 108, 160)),
    "brand_deep": ((26, 104, 178), (38, 80, 122)),
    "page": ((242, 243, 245), (26, 27, 30)),
    "cell": ((255, 255, 255), (38, 39, 43)),
    "field": ((255, 255, 255), (46, 48, 53)),
    "line": ((218, 221, 226), (58, 60, 66)),
    "text": ((51, 51, 51), (196, 198, 202)),
    "vice": ((136, 139, 144), (124, 127, 133)),
    "hint": ((170, 172, 176), (96, 98, 104)),
    "link": ((40, 96, 160), (104, 146, 192)),
    "icon": ((112, 117, 125), (150, 154, 161)),
    "white": ((255, 255, 255), (222, 224, 228)),
    "red": ((232, 76, 61), (186, 72, 62)),
    "green": ((58, 166, 92), (66, 138, 92)),
    "gold": ((245, 178, 36), (196, 146, 52)),
    "dark": ((50, 54, 61), (18, 19, 22)),
    "photo": ((222, 225, 230), (54, 56, 61)),
    "selection": ((204, 225, 246), (56, 74, 96)),
    "bar_top": ((52, 146, 224), (44, 47, 53)),
    "bar_bottom": ((34, 124, 204), (34, 36, 41)),
    "menu": ((41, 45, 52), (21, 22, 25)),
    "menu_cell_hl": ((30, 96, 158), (38, 62, 88)),
    "menu_line": ((52, 57, 65), (31, 33, 37)),
    "menu_section": ((33, 36, 42), (16, 17, 19)),
    "menu_text": ((228, 231, 235), (188, 191, 196)),
    "menu_vice": ((150, 156, 166), (112, 116, 124)),
    "menu_icon": ((178, 186, 197), (140, 145, 153)),
    "grey_button": ((124, 129, 138), (86, 90, 97)),
    "sheet": ((36, 39, 45), (22, 23, 26)),
}


def pal(name, night):
    return PALETTE[name][1 if night else 0]


def rgb_text(colour, alpha=None):
    text = ",".join(str(c) for c in colour)
    return text if alpha is None else "%s,%s" % (text, alpha)


# ---------------------------------------------------------------------------------------------------------------
# Styles: each key gets a role by its name (first rule that matches), a size and, for titles, a face.

# role -> palette colour, or a fixed translucent colour (light, night).
ROLES = {
    "text": "text", "vice": "vice", "hint": "hint", "link": "link", "white": "white", "warn": "red", "ok": "green",
    "accent": "brand", "dim": "line", "page": "page", "cell": "cell", "bar": "page", "line": "line",
    "selection": "selection", "photo": "photo", "menutext": "menu_text", "menuvice": "menu_vice",
    "shadowcolor": ("255,255,255,0.8", "0,0,0,0.6"),
    # the pill under the conversation's times and notes (white text): dark enough on the light ground to read
    "prompt": ("0,0,0,0.4", "255,255,255,0.12"),
    "index": ("0,0,0,0.1", "255,255,255,0.1"),
}
ON_COLOUR_ROLES = {"white", "menutext", "menuvice"}


def role_rgb(role, night):
    value = ROLES[role]
    return value[1 if night else 0] if isinstance(value, tuple) else rgb_text(pal(value, night))


STYLE_RULES = [
    # Text typed on the dark bars (the photo viewer's comment bar, the watermark words' bar) is light.
    (r"^16DarkTextView$", "menutext"),
    (r"^15DarkTextViewPlaceholder$", "menuvice"),
    # The main menu is a dark side panel in both skins.
    (r"MainCatalogItemName|mainCatalogLoadMoreButtonFont", "menutext"),
    (r"MainCatalogSectionName", "menuvice"),
    (r"Shadow(Color)?$", "shadowcolor"),
    (r"PageControlOther", "dim"),
    (r"PageControl", "accent"),
    (r"HighlightBg|SelBg", "selection"),
    (r"PhotoLoad|imageViewDefault|PhotoFrameBackground", "photo"),
    (r"PromptBg", "prompt"),
    (r"SectionIndexColor", "index"),
    (r"(Cell|Item|TextView|Frame|Input|Cover|Popup|Header|Name)\w*(BG|Bg|Background|Backgroud)|cell_bg|feed_bg", "cell"),
    (r"(TopBar|Extension\w*Background|MiniPublisherBG|SearchBar)", "bar"),
    (r"BG|Bg|Background|Backgroud|bg_color|view_color", "page"),
    (r"Line|Divider|cutline|Cutline|Separate|Separator|Border", "line"),
    (r"NavigationBar|navBar|NavigationBtn|PushLabel|PushUnread|FriendListSectionCount|DateCell|SendBtn|"
     r"acceptFriendBtn|ButtonLittleHightLight|OKButton|ChatButton|GoHome|PressTitle|AlbumPhotoCount|"
     # on the dark band of an album cover and the dark pill over a feed row's last photo
     r"UploadPhotoNumber", "white"),
    # The counter under the publisher is plain until the text runs over, when the bar itself turns it red.
    (r"WordsLimited", "vice"),
    (r"Failed|Error|_Like_Color", "warn"),
    (r"Successed", "ok"),
    (r"HightLight|Highlight|_hl$|PhotoQuality$", "accent"),
    (r"PersonName|UserName|FriendName|ShareTarget|Link|PublicPageName|LookForMore|ShareAndCommentBtn|"
     r"Comment_Like|Position|PartnerName|AtFunction|PhotoAlbum|SearchBarCancel|BlogTitle|PeopleCount", "link"),
    (r"Placeholder|Empty|TipLabel|Footer|Disable|Processed|processed", "hint"),
    (r"Time|time|Describe|Vice|Count|Explain|Description|Date|Status|Lenth|Number|More|Distance|Index|Action|"
     r"Age|Content|Prompt|Tip|Whisper|Server|Cancel", "vice"),
]

SIZE_RULES = [
    # the captions under the friend popup's three items, 13 points high
    (r"^38bFriendListPopupViewLabel$", 10),
    # The small lines under a name on the recommendation cards' pages.
    (r"_hotRecNewsFeedUserName", 12),
    (r"MainCatalogSectionName", 13),
    # the titles of the small tab buttons (the message centre's bar, the @-picker's kinds), so that a count
    # badge over a button's top right corner stays clear of its title
    (r"^56AtFunctionCategoryButton$", 13),
    # the titles of the small 65 x 30 buttons ("加为好友", "取消屏蔽", "已接受"), which keep a margin inside them
    (r"ButtonLittle", 13),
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
    entry = {"rgb": role_rgb(role, night), "size": str(style_size(key))}
    if re.search(BOLD_RULES, key):
        entry["name"] = BOLD_FACE
    # Text on the page is flat; text on a coloured or dark ground keeps a faint shadow.
    if role in ON_COLOUR_ROLES:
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
# The icon font and the text face, from their Debian packages.

def package_file(package, name):
    try:
        listing = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        listing = ""
    for line in listing.splitlines():
        if line.endswith("/" + name):
            return line
    sys.exit("skins.py: needs the Debian package %s (scripts/debian-packages.txt)" % package)


def glyph_codes():
    css = open(package_file("fonts-materialdesignicons-webfont", "materialdesignicons.css"), encoding="utf-8").read()
    return {m.group(1): int(m.group(2), 16)
            for m in re.finditer(r'\.mdi-([a-z0-9-]+):before\s*\{\s*content:\s*"\\([0-9A-Fa-f]+)"', css)}


def require_family(family, package):
    try:
        found = subprocess.run(["fc-match", "-f", "%{family}", family], capture_output=True, text=True).stdout
    except OSError:
        found = ""
    # cairo's font lookup falls back silently, so a missing family would draw wrong glyphs rather than fail.
    if family not in found.split(","):
        sys.exit("skins.py: the font family %r is missing; install the Debian package %s" % (family, package))


GLYPH_CODES = {}

# ---------------------------------------------------------------------------------------------------------------
# What each picture shows: its shape, its size in points and its colours, chosen by the key's name.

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


# Icon glyphs by the lower-case key (first match wins); names of the Material Design icon font.
GLYPHS = [
    (r"^navigationbar_log", "pencil"),
    # "sx" is the private-message (chat) button of the bars, not a filter.
    (r"(^|_)sx$", "forum"),
    # The type icons of the feed time line, before the general rules that would take "news".
    (r"^news_feed_type_photo$", "image-multiple"),
    (r"^news_feed_type_update_head$", "camera"),
    (r"^news_feed_type_update_public$", "flag"),
    (r"^news_feed_blog_image$", "pencil"),
    (r"^news_feed_advertisement$", "star"),
    (r"^news_application_time_img$", "apps"),
    (r"^news_status_location_img$", "map-marker"),
    (r"^news_feed_cell_title_add_icon$", "chevron-down"),
    (r"^publisher_view_checkin$", "map-marker"),
    (r"qr|metrix|two_dimension", "qrcode"),
    (r"camera", "camera"),
    (r"video", "video"),
    (r"gif", "image-filter"),
    (r"female", "gender-female"),
    (r"male", "gender-male"),
    (r"birth", "cake-variant"),
    (r"reply", "reply"),
    (r"unlock", "lock-open"),
    (r"lock", "lock"),
    (r"password", "key"),
    (r"night", "weather-night"),
    (r"_day$", "white-balance-sunny"),
    (r"logout|otherlogin", "logout"),
    (r"m_set_set|setting|system_set", "settings"),
    (r"m_set_r$|check|hook|finish|complete|succeed|page_checked|friendsel|chatsel", "check"),
    (r"renzheng|real", "certificate"),
    (r"speaker|volume", "volume-high"),
    (r"play_audio|audio_preview_play|_play_icon|play", "play"),
    (r"stop", "stop"),
    (r"audio|voice|speak|record", "microphone"),
    (r"refresh|turn_icon|rotat", "refresh"),
    (r"download|navbar_button_save", "download"),
    (r"navbar_button_forward", "share"),
    (r"share", "share-variant"),
    (r"liked|praise|like|heart|favorite", "heart"),
    (r"comment|gossip", "comment-text-outline"),
    (r"publish_at|_at_|tag_people|atfriend", "at"),
    (r"msg|message|chat|talk|notify|pushon|otherlogin", "message-text"),
    (r"location|locat|_pos|lbs|map|position|place|checkin|nearby|photoview_lbs", "map-marker"),
    (r"leader_hat|hat$", "crown"),
    (r"friend|people|contact|focus|member|taolunzu|qun|group|movePlates", "account-multiple"),
    (r"find|search", "magnify"),
    (r"newsfeed|news|status|blog", "newspaper"),
    (r"main_icon_page|publicpage|_page$", "flag"),
    (r"app|tuan|youhui", "apps"),
    (r"emotion|expression", "emoticon"),
    (r"edit|pen", "pencil"),
    (r"more|extend_icon|slid_point", "dots-horizontal"),
    (r"list", "format-list-bulleted"),
    (r"warn|error|fail|alert", "alert-circle"),
    (r"sending|waiting|time|clock", "clock"),
    (r"next", "chevron-right"),
    (r"back$|_back_|goback", "chevron-left"),
    (r"arrow|pull|drop_down|index_down|exp_bottom|_more$", "chevron-down"),
    (r"close|cancel|delete|_del", "close"),
    (r"add|plus|create", "plus"),
    (r"filter", "filter"),
    (r"shake|motion", "vibrate"),
    (r"watermark|mark$|tag", "tag"),
    (r"link", "link"),
    (r"album|photo|picture|image|pic|folder|label", "image-multiple"),
    (r"icon_background|_icon$|icon", "star"),
]


def glyph_for(name):
    lower = name.lower()
    for pattern, glyph in GLYPHS:
        if re.search(pattern, lower):
            return glyph
    return "star"


EFFECT_GLYPHS = ["block-helper", "checkbox-blank-circle-outline", "flower", "fire", "weather-snowy", "water",
                 "heart", "star", "flash"]
DAZ_GLYPHS = {"bubble": "checkbox-blank-circle-outline", "fire": "fire", "firefly": "checkbox-blank-circle",
              "flowera": "flower", "flowerb": "flower", "heart": "heart", "rain": "water", "snowa": "weather-snowy",
              "snowb": "weather-snowy", "stara": "star"}

# The guide's slides: background gradient (light skin), the glyph in the middle, the glyphs around it, texts.
SLIDES = [
    (((28, 92, 182), (58, 190, 220)), "newspaper", ["image-multiple", "heart", "comment-text-outline"],
     "和朋友分享新鲜事", "照片、状态和日志，一处看全"),
    (((108, 62, 186), (232, 98, 138)), "message-text", ["emoticon", "microphone", "send"],
     "随时随地聊天", "好友的消息，即时送达"),
    (((232, 106, 56), (250, 194, 78)), "map-marker", ["account-multiple", "school", "compass"],
     "发现身边的同学", "附近的人、小组和好去处"),
]

# The new-features pages: glyph, title, subtitle. They are application pictures (not skins), full-screen.
FEATURE_PAGES = [
    ("message-text", "聊天更顺手", "表情、语音和图片，一聊就懂"),
    ("image-multiple", "照片分享更好看", "多图上传，滤镜与水印随手加"),
    ("map-marker-radius", "看看身边的同学", "附近的人和小组，一眼就能找到"),
    ("rocket", "新版本，新体验", "现在就开始吧"),
]

# Pictures whose view fixes their size, or that a screen shows on its own: key -> (kind, (width, height)).
SPECIAL = {
    # login guide
    "guidex0": ("slide", (320, 568)), "guidex1": ("slide", (320, 568)), "guidex2": ("slide", (320, 568)),
    "guide_logo": ("logo", (320, 88)),
    "guide_login_bg": ("guidebar", (20, 210)),
    "guide_regist_btn_bg": ("guidebutton", (52, 52)), "guide_look_btn_bg": ("guidebutton", (52, 52)),
    "guide_login_btn_bg": ("guidebutton", (52, 52)), "guide_new_stu_btn": ("guidebutton", (52, 52)),
    "loading_logo": ("mark", (88, 88)),
    # the about screen's mark and owner line: as large as the frames that show them, since they are not scaled
    # to keep their shape
    "kelvor_logo": ("aboutlogo", (320, 109)), "kelvor_power": ("power", (320, 93)),
    # the settings rows' tips ("已关注", "新版本"): a pill across the row's middle, under white text
    "set_tip_bg": ("tippill", (70, 45)),
    # login screen
    "input_background": ("loginbox", (260, 90)),
    "login_v_input_bg": ("field", (176, 41)), "verifycode_inputbox": ("field", (74, 32)),
    "login_email_background": ("field", (260, 120)),
    "navigationbar_background": ("titlebar", (20, 44)),
    "navigationbar_btn_bg": ("barbutton", (24, 30)),
    "navigationbar_log": ("barglyph", (44, 44)), "navigationbar_log_hl": ("barglyph", (44, 44)),
    # the @-picker's token field and its three tabs
    "search_basemap": ("panel", (20, 45)),
    "publsih_at_left_bg": ("button", (24, 28)), "publsih_at_mid_bg": ("button", (24, 28)),
    "publsih_at_right_bg": ("button", (24, 28)),
    # the multi-photo strip's add tile and the photo button's count
    "imagepicker_add_photo_button": ("addtile", (65, 65)), "imagepicker_badgebutton_bg": ("badge", (20, 20)),
    # the comment bar's row and the rounded frame its input field sits in
    "minipub_bg": ("panel", (20, 48)), "minipub_input_bg": ("field", (40, 40)),
    "bl_minipub_bg": ("darkpanel", (20, 44)), "bl_minipub_input_bg": ("darkpanel", (40, 40)),
    "minipub_reply_bg": ("darkpanel", (20, 33)), "minipub_reply_cancel_bg": ("glyph", (33, 33)),
    # the publishers' send button, behind its white title
    "bigpublish_send_bg": ("barbutton", (24, 30)), "bigpublish_send_bg_disable": ("barbutton", (24, 30)),
    "navigationbar_btn_back": ("barglyph", (44, 44)), "navigationbar_btn_list": ("barglyph", (44, 44)),
    "photo_narbar_back": ("barglyph", (45, 44)),
    "navigationbar_arrow": ("barchevron", (14, 14)),
    # main menu
    "main_bg": ("fill:menu", (20, 20)),
    "main_cell_bg": ("menucell", (20, 44)), "main_cell_bg_hl": ("menucell", (20, 44)),
    "main_section_bg": ("menusection", (20, 22)),
    "main_p_bottom_bg": ("menufooter", (20, 45)),
    "main_btn_QR_code": ("menuglyph:qrcode-scan", (35, 26)),
    "main_btn_model": ("menuglyph:theme-light-dark", (35, 26)),
    "main_btn_more": ("menuglyph:settings", (35, 26)),
    "maincover_name_bg": ("namestrip", (20, 85)),
    # the news feed's nearby-group button in the title bar and the bubble under it
    "new_nearby_lbs_group_tip_btn_bg": ("nearbygroupbutton", (45, 44)),
    "new_nearby_lbs_group_tip_image": ("nearbytip", (110, 35)),
    "cover_head_profile": ("headframe", (73, 73)),
    # the friends' photos rows: a ring round the uploader's head, and the shade under the name and date
    "friendphoto_head_border": ("headring", (35, 35)),
    "friendphoto_head_bottom_bg": ("namestrip", (310, 60)),
    "main_head_profile": ("head", (65, 65)),
    "main_cell_tip_bg": ("tipbadge", (38, 30)),
    "m_set_bg": ("popup", (157, 102)), "m_set_bg2": ("popup", (157, 102)),
    "m_set_sel_bg": ("popuprow", (147, 41)),
    "m_set_set": ("popupglyph", (32, 41)), "m_set_logout": ("popupglyph", (32, 41)),
    "m_set_day": ("popupglyph", (32, 41)), "m_set_night": ("popupglyph", (32, 41)),
    "m_set_r": ("popupcheck", (17, 17)),
    "app_center_d_icon": ("appicon", (20, 20)),
    "app_c_start": ("appbadge:play-circle", (24, 24)), "app_c_hot": ("appbadge:fire", (24, 24)),
    "main_right_sbg": ("sideshadow", (6, 20)),
    "alert-window": ("alertpanel", (284, 150)),
    "action-sheet-panel": ("sheetpanel", (20, 60)),
    # the state overlay of every screen: a picture as wide as the screen above its text
    "overlay_empty": ("overlay:inbox", (320, 125)), "overlay_error": ("overlay:wifi-off", (320, 125)),
    "overlay_forbit": ("overlay:lock-outline", (320, 125)),
    # the send-queue strip: icons and the flying plane on its black band
    "send_excute": ("stripglyph:cloud-upload", (20, 20)), "send_success": ("stripglyph:check-circle", (20, 20)),
    "send_error": ("stripglyph:alert-circle", (20, 20)), "send_network_error": ("stripglyph:wifi-off", (20, 20)),
    "send_fly": ("plane", (139, 20)),
    # the send-queue list: a row's state and the frame behind its thumbnail
    "setting_sending": ("listglyph:cloud-upload", (22, 22)), "setting_waiting": ("listglyph:clock", (22, 22)),
    "setting_error": ("listglyph:alert-circle", (22, 22)), "setting_photo_mark": ("photoframe", (50, 50)),
    # the complete-profile step (application pictures): photo box, its head, strip and button, rows, gender icons
    "userInfo_frame_bg": ("photoframe", (152, 152)), "userInfo_head_bg": ("overlay:account", (136, 136)),
    "userInfo_explain_bg": ("explainstrip", (136, 40)), "userInfo_btn_photo": ("roundglyph:camera", (43, 43)),
    "userInfo_cell_bg": ("field", (20, 41)), "userInfo_cell_tip": ("hintglyph:chevron-down", (30, 30)),
    "userInfo_btn_male": ("hintglyph:gender-male", (24, 24)), "userInfo_btn_female": ("hintglyph:gender-female", (24, 24)),
    "userInfo_btn_male_white": ("whiteglyph:gender-male", (24, 24)),
    "userInfo_btn_female_white": ("whiteglyph:gender-female", (24, 24)),
    # the new-features pages' start button, which carries its words in the picture
    "button": ("startbutton", (178.5, 36)),
}


# The voice buttons: capsules at the sizes the buttons show them, and a small red unread dot.
SPECIAL.update({
    "feed_audio_preview_bg": ("button", (124, 36)), "comment_audio_preview_bg": ("button", (61, 22.5)),
    "audio_unread_tag": ("badge", (10, 10)), "comment_audio_preview_stop_icon": ("glyph", (14, 14)),
})
# The record overlay: a dark rounded panel over the screen, and white pictures of its states on it.
SPECIAL.update({
    "voice_record_voice_view_bg": ("recordhud", (225, 225)), "voice_record_recorder_bg": ("recordglyph", (156, 156)),
    "chat_audio_record_cancel": ("recordglyph", (156, 156)), "chat_audio_record_alert": ("recordglyph", (156, 156)),
})
for frame in (1, 2, 3):
    SPECIAL["play_audio_icon_%d_little" % frame] = ("glyph", (14, 14))
    SPECIAL["play_audio_icon_%d_photo" % frame] = ("glyph", (20, 20))

# The round voice state view: its icons over the ring, the ring's track, its unread dot and the photo viewer's
# dark capsule.
IMAGE_KEYS += "audio_play_icon_bg feednews_audio_unread_tag".split()
SPECIAL.update({
    "audio_play_icon_bg": ("hintglyph:play", (18, 18)), "audio_stop_icon_bg": ("hintglyph:pause", (18, 18)),
    "audio_loading_icon_bg": ("hintglyph:download", (18, 18)), "feednews_audio_unread_tag": ("badge", (9, 9)),
    "feed_audio_play_progress_bg": ("hintglyph:checkbox-blank-circle-outline", (24, 24)),
    "photo_audio_view_play_icon": ("whiteglyph:play", (18, 18)), "photo_audio_view_stop_icon": ("whiteglyph:pause", (18, 18)),
    "photo_audio_view_bg": ("darkpanel", (20, 32)),
    "feed_image_num": ("countpill", (71, 21)),
})

# The voice recorder's column: the add-photo tile, the photo's mount, and light play-back and @ buttons.
SPECIAL.update({
    "voice_record_add_photo_btn_bg": ("addtile", (163, 163)), "voice_record_photo_edge_bg": ("photoframe", (160, 160)),
    "voice_record_preview_btn_bg": ("field", (20, 36)), "voice_record_preview_btn_bg_hl": ("field", (20, 36)),
    "record_view_at_btn_bg": ("field", (20, 36)), "record_view_at_btn_bg_hl": ("field", (20, 36)),
    # the lock and cancel targets: dark panels with white marks, and the lock on the record button
    "record_view_bg_little": ("recordhud", (117, 117)), "record_view_lock_icon": ("whiteglyph:lock", (18, 18)),
    "record_view_lock_normal": ("recordglyph", (101, 101)), "record_view_lock": ("recordglyph", (101, 101)),
    "record_view_cancel_normal": ("recordglyph", (101, 101)), "record_view_cancel": ("recordglyph", (101, 101)),
})

# The photo count tab of a home's album cell sits across the card's foot and hangs below it: a pill in the brand
# colour with a white rim, so that it reads as a tab pinned on the card and not as a plate that slipped off.
SPECIAL.update({"albumInfoLabel": ("albumtab", (76, 23)), "albumIcon": ("whiteglyph:image-multiple", (12, 12)),
                "album_label": ("albumtab", (76, 23)), "album_icon": ("whiteglyph:image-multiple", (12, 12)),
                "album_folder": ("panel", (20, 20))})

# The birthday tab's badge: a cake on the badge's own red bubble, as small as a count, so that it sits on the
# bubble over the tab's corner and not over the title.
SPECIAL["message_tabbar_pop_birth"] = ("whiteglyph:cake-variant", (13, 13))

# The more button of a feed row: a glyph, not a panel.
SPECIAL["news_feed_cell_title_add_icon"] = ("glyph", (20, 20))

# The arrow at the end of a settings row (an own chat background, a school, the settings screen's and the photo
# publisher's rows in place of the disclosure mark, the group page's and the profile's rows, the message centre's
# row of the notices): a chevron, not a button nor a gear, pointing to where the row leads.
GLYPHS[:0] = [(r"^btn_arrow|^system_setting_icon$|^profile_arrow$|^tips_arrow_icon$", "chevron-right")]
SPECIAL["system_setting_icon"] = ("glyph", (20, 20))
SPECIAL["btn_arrow"] = ("glyph", (20, 20))
SPECIAL["btn_arrow_select"] = ("glyph", (20, 20))
# the frame behind a hot photo's thumbnail on the recommendation card
SPECIAL["hot_photos_photolayer"] = ("photoframe", (72, 72))
# The time line's mark of a new head photo is a glyph beside the time like the other kinds' marks, not a head.
SPECIAL["news_feed_type_update_head"] = ("glyph", (24, 24))
# Mounts, not heads: the tile behind each member's head in a group's picture, and the frame round the head photo
# of the group profile step.
SPECIAL["room_headerView_background"] = ("headframe", (30, 30))
# The mount of the people rows' heads: its picture lies 11 points left of and 8 above the 35-point head and
# reaches past the row, so only a thin edge round the head is drawn and the row shows through the rest.
SPECIAL["head_bg"] = ("headmount", (51, 51))
# The new-user guide's tile: a mount the size of the tile under its head and name, and the mark in the head's
# corner with the ring it sits in while unmarked.
SPECIAL["userguide_head_bg"] = ("photoframe", (70, 94))
SPECIAL["userguide_select"] = ("check", (16, 16))
SPECIAL["userguide_select_bg"] = ("check", (16, 16))
SPECIAL["group_complete_info_header_frame"] = ("photoframe", (106, 106))
# The sync's progress bar: the track round it, the brand-coloured fill under the moving stripes, and the mask laid
# over the bar that rounds its ends in the track's colour.
SPECIAL.update({"sync_processbar_edge": ("progresstrack", (232, 25)), "progress_bar_bg": ("progressfill", (40, 17)),
                "progress_bar_mask": ("progressends", (40, 17))})

# The comment tool bar's light row, beside its dark one.
IMAGE_KEYS += ["minipub_commentbar_button_bg"]

# The comment bar's switch between typing and holding to record, and the dark record button.
IMAGE_KEYS += """minipub_audio_bg minipub_audio_bg_hl minipub_keyboard_bg minipub_keyboard_bg_hl bl_minipub_audio_bg
bl_minipub_audio_bg_hl bl_minipub_keyboard_bg bl_minipub_keyboard_bg_hl bl_minipub_record_bg
bl_minipub_record_bg_hl""".split()
GLYPHS[:0] = [(r"minipub_audio_bg", "microphone"), (r"minipub_keyboard_bg", "keyboard-variant")]
for _key in ("minipub_audio_bg", "minipub_keyboard_bg", "bl_minipub_audio_bg", "bl_minipub_keyboard_bg"):
    SPECIAL[_key] = ("glyph", (36, 36))
SPECIAL["bl_minipub_record_bg"] = ("darkpanel", (40, 40))
# The photo viewer's back button: a white glyph on a translucent disc over any photo.
SPECIAL["photoview_back_button_bg"] = ("darkdisc", (34, 34))
# The dark comment bar's tool bar buttons sit on its dark ground.
SPECIAL["bl_minipub_commentbar_button_bg"] = ("darkbutton", (40, 27))

# The watermark layouts' cards and dividers: light rules and dark translucent cards that the words stand on.
SPECIAL["watermark_layout1_line"] = ("wmline", (180, 1))
SPECIAL["watermark_layoutc_line"] = ("wmline", (2, 58))
SPECIAL["watermark_layout2_bg"] = ("wmcard", (96, 266))
SPECIAL["watermark_layout4_bg"] = ("wmcard", (176, 104))
SPECIAL["watermark_layout5_bg"] = ("wmcard", (236, 92))
# The seals the member drags over a photo, the stamp's seal and the band the stamp's words stand on.
SPECIAL.update({"watermark_seal_clown": ("wmseal:搞怪", (95, 95)), "watermark_seal_eat": ("wmseal:吃货", (95, 95)),
                "watermark_seal_gay": ("wmseal:好基友", (95, 95)), "watermark_ji": ("wmseal:吉", (60, 60)),
                "watermark_seal_ji_bg": ("wmband", (20, 113.5))})
# The literature watermarks' artwork: bands and letter paper under the words, white glyphs on the photo, grey
# ones on paper. Pictures the templates draw at half scale are twice the size they show at.
SPECIAL.update({
    "watermark_04_bg": ("wmband", (20, 123.5)), "watermark_05_bg": ("wmband", (20, 125.5)),
    # The letters' band carries white words with a strong shadow in one template and dark grey ones in two
    # others: an envelope's mid tone, where both read.
    "watermark_08_bg": ("wmpaper", (20, 118)), "watermark_09_mail_bg": ("wmenvelope", (20, 105)),
    "watermark_12_bg": ("wmtopband", (20, 168)),
    "watermark_02_location": ("wmpole", (44, 236)), "watermark_location": ("wmglyph:map-marker", (24, 24)), "watermark_05_cup": ("wmglyph:coffee", (120, 120)),
    "watermark_05_line": ("wmline", (240, 2)), "watermark_05_love": ("wmglyph:heart", (44, 40)),
    "watermark_05_time_icon": ("wmglyph:clock", (26, 26)), "watermark_05_location_icon": ("wmglyph:map-marker", (26, 26)),
    "watermark_04_go_icon": ("wmglyph:arrow-right-bold-circle", (150, 150)),
    "watermark_04_time_icon": ("wmglyph:clock", (26, 26)), "watermark_04_location_icon": ("wmglyph:map-marker", (26, 26)),
    "watermark_08_time_icon": ("wmgreyglyph:clock", (26, 26)),
    "watermark_08_location_icon": ("wmgreyglyph:map-marker", (26, 26)),
    "watermark_19_location_icon": ("wmgreyglyph:map-marker", (22, 22)), "watermark_19_line": ("wmgreyline", (160, 2)),
    "watermark_19_face_icon": ("wmroundglyph:emoticon-happy", (90, 90)),
    "watermark_09_mail_location": ("wmgreyglyph:map-marker", (22, 22)),
    "watermark_09_mail_icon": ("wmroundglyph:email-outline", (110, 110)),
    "watermark_11_box": ("wmroundglyph:gift", (110, 110)),
    "watermark_12_moon": ("wmglyph:weather-night", (80, 80)), "watermark_12_night": ("wmglyph:city", (220, 120)),
    # the cake stands at the left of its picture: the age counter sits on the right, 93 points in
    "watermark_13_cake": ("wmcake:cake-variant", (340, 200)), "watermark_22_camera": ("wmglyph:camera", (110, 110)),
    "watermark_love": ("wmglyph:heart", (81.5, 75)), "watermark_night2": ("wmglyph:weather-night", (78, 58)),
    "watermark_I_love": ("wmframe", (320, 320)), "watermark_notice": ("wmglyph:clipboard-text", (100, 84)),
})
# The people-tag editor's bubbles, name field and friend rows: white names over a dark ground on any photo.
# A bubble points up at the tagged spot, which is its top centre; drawn at the size it is shown (80 x 45).
SPECIAL.update({"quanren_background_editable": ("tagbubble", (80, 45)),
                "quanren_background_noneditable": ("tagbubble", (80, 45)),
                "quanren_text_view_bg": ("darkpanel", (40, 40)), "quanren_cell_background": ("darkpanel", (20, 32)),
                # A movable bubble's delete mark: a red round cross at its corner, drawn 22 points inside its button.
                "quanren_delete_button_background": ("redglyph:close-circle", (22, 22))})
# The picture the image editor's filter strip shows each filter on: a small landscape with sky, sun, hills and
# flowers, so that tones and colour shifts tell apart.
SPECIAL["imagepicker_editor_thumbnail_original"] = ("sample", (70, 70))
# The image editor's people-tag button on its black bar: a white person mark, in the brand colour once the page
# has tags.
SPECIAL.update({"quanren_entrance_bg": ("whiteglyph:account-box-outline", (26, 26)),
                "quanren_entrance_bg_hl": ("brandglyph:account-box", (26, 26))})
# The name field's pointer: as tall as the space above the field's text (12 points), in the field's own dark.
SPECIAL["quanren_text_view_triangle"] = ("tagtriangle", (18, 12))
# The cover editing panel: the effect strip's dark ground under its white titles.
SPECIAL["ep_filter_bg"] = ("darkpanel", (20, 20))
# the single-photo editor: the album bar and its list over the photo, and the head photo's crop square
SPECIAL["album_selected_bar"] = ("darkpanel", (20, 33))
SPECIAL["album_table_cell"] = ("darkpanel", (20, 54))
SPECIAL["album_table_cell_hl"] = ("fill:menu_cell_hl", (20, 54))
SPECIAL["cutPhotoFrame"] = ("cropframe", (40, 40))
# The hybrid feed's tip bar: a dark strip under the bar with a close mark at its end.
SPECIAL.update({"newsfeed_notify": ("darkpanel", (20, 32)), "newsfeed_notify_hl": ("darkpanel", (20, 32))})
GLYPHS[:0] = [(r"^newsfeed_cancel", "close")]
# The pop-up bar of new notices: a dark strip at the bottom edge with white text and a white close mark.
SPECIAL.update({"notify_bottom_view_bg": ("darkpanel", (20, 35)), "notify_bottom_view_bg_hl": ("darkpanel", (20, 35)),
                "notify_bottom_view_delete": ("whiteglyph:close", (20, 20)),
                "notify_bottom_view_delete_hl": ("whiteglyph:close", (20, 20))})
# The photo picker's title bar is black: its cancel button is a white close mark.
SPECIAL["titlebar_cancel"] = ("whiteglyph:close", (44, 44))
# The lock beside a whispered comment (on a white row) and a protected album's name (on the cover's dark band): a
# white lock on a grey disc reads on both.
SPECIAL["lock_icon"] = ("discglyph:lock", (12, 12))
# The home's start-chat band shows this button at the picture's own size, so it is as wide as its title needs; the
# relation buttons stretch its middle.
SPECIAL["addFriend_btn_bg"] = ("button", (200, 43))
SPECIAL["addFriend_btn_bg_hl"] = ("button", (200, 43))
# The freshman group offer: the join mark is a 30-point check box, set or cleared; the next button is a row wide
# (280 or 300 points) and 44 high, so it is drawn at that size rather than stretched from a small button.
SPECIAL.update({"join-in_defaut_btn": ("brandglyph:checkbox-marked", (30, 30)),
                "join-in_pressed_btn": ("brandglyph:checkbox-marked", (30, 30)),
                "join-in_ignor_btn": ("hintglyph:checkbox-blank-outline", (30, 30)),
                "school_select_gonextbutton_bg": ("button", (290, 44)),
                "school_select_gonextbutton_bg_hl": ("button", (290, 44))})
# The voice recorder shows its record button's picture unstretched at the button's size.
SPECIAL["voice_record_record_btn_bg"] = ("button", (250, 42))
SPECIAL["voice_record_record_btn_bg_hl"] = ("button", (250, 42))
# The feed's author card: a white card with a close mark, and its two buttons in the brand colour.
GLYPHS[:0] = [(r"^newsfeed_popup_close$", "close")]
SPECIAL.update({"newsfeed_popup_close": ("glyph", (22, 22))})
STYLE_RULES[:0] = [(r"^newsFeedPopupCoverImageViewColor$", "cell")]
# A liked feed's heart is red, like its "赞"; one not yet liked is an outline, so that it is no solid light
# heart on the night skin's dark cells.
SPECIAL["user_operation_praised_icon"] = ("redglyph:heart", (24, 24))
GLYPHS[:0] = [(r"^(user_operation_praise_icon|commenttoolbar_like_icon)$", "heart-outline")]
# An incoming voice not yet played is marked by a small red dot beside its bubble.
SPECIAL["chat_cell_readflag"] = ("badge", (10, 10))
# The compact comment summary's dot between its counts, 2 points in the separator's grey.
SPECIAL["news_status_separate_point"] = ("line", (2, 2))

# The friends list: the chat button of a row is the brand's message mark, the on-line dot green or grey in a white
# ring, the count beside a section letter a red pill, and the ground of the groups' and rooms' headers the same
# strip as the letter sections.
SPECIAL.update({"kn_light_contact_cell_chat": ("brandglyph:message-text", (28, 28)),
                "kn_light_contact_cell_chat_hl": ("hintglyph:message-text", (28, 28)),
                "kn_light_contact_online": ("statusdot", (13, 13)), "kn_light_contact_offline": ("statusdot", (13, 13)),
                "kn_light_contact_cell_titlecount": ("countbadge", (20, 14)), "taolunzu": ("panel", (20, 44)),
                "kn_light_contact_exp_arrow": ("hintglyph:chevron-down", (24, 24)),
                "kn_light_contact_cell_section": ("panel", (40, 32))})
# The magnifier at the start of a list's search field, as high as the field's text.
SPECIAL["search_bar_icon"] = ("hintglyph:magnify", (20, 20))

# The photo picker's bottom bar (confirm, back, camera) and the steps of its photo-access hint: the system's
# settings, its privacy, photo and switch rows, as tiles shown at half size.
IMAGE_KEYS += ["imagepicker_remind_setting_icon"]
SPECIAL.update({"imagepicker_botbutton_confirm": ("roundglyph:check", (32, 32)),
                "imagepicker_botbutton_back": ("roundglyph:chevron-left", (32, 32)),
                "imagepicker_camera": ("whiteglyph:camera", (32, 32)),
                # the image editor's turn button on its black bar: the page turns right
                "imagepicker_botbutton_reverse": ("whiteglyph:rotate-right", (30, 30)),
                "imagepicker_remind_setting_icon": ("tileglyph:settings", (88, 88)),
                "imagepicker_remind_private_item_bg": ("tileglyph:lock", (88, 88)),
                "imagepicker_remind_asset_item_bg": ("tileglyph:image-multiple", (88, 88)),
                "imagepicker_remind_kelvor_item_bg": ("tileglyph:toggle-switch", (88, 88)),
                "imagepicker_remind_location_item_bg": ("tileglyph:map-marker", (88, 88)),
                # the crop screen's hint, a dark pill wide enough for its one line
                "watmark_cut_tip_bg": ("countpill", (270, 34))})

# The friend popup's three items: special focus, chat and the home page, in the brand colour while pressed.
IMAGE_KEYS += ["kn_light_contact_popup_%s_item%s" % (item, state) for item in ("focus", "chat", "userhome")
               for state in ("", "_hl")]
for _item, _glyph in (("focus", "star"), ("chat", "message-text"), ("userhome", "home")):
    SPECIAL["kn_light_contact_popup_%s_item" % _item] = ("hintglyph:" + _glyph, (22, 22))
    SPECIAL["kn_light_contact_popup_%s_item_hl" % _item] = ("brandglyph:" + _glyph, (22, 22))

# The merchant promotion block: the promotion kinds' marks beside the name and the order buttons' pictures.
GLYPHS[:0] = [(r"^youhui$", "sale"), (r"^tuan$", "account-multiple"), (r"^checkinphone$", "phone"),
              (r"^checkinsell$", "flash")]
SPECIAL.update({"renzheng": ("glyph", (30, 15)), "youhui": ("glyph", (30, 15)), "tuan": ("glyph", (15, 15)),
                "checkinphone": ("glyph", (20, 20)), "checkinsell": ("glyph", (20, 20))})

# The conversation's input bar: its three tool buttons with their pressed forms, and the extension panel's entries.
IMAGE_KEYS += """chat_pub_audio_bg chat_pub_audio_bg_hl chat_pub_keyboard chat_pub_keyboard_hl chat_pub_plus
chat_pub_plus_hl chat_pub_x chat_pub_x_hl chat_pub_emotion chat_pub_emotion_hl bottombar_select_image bottombar_camera
bottombar_maposition bottombar_namecard_image""".split()
GLYPHS[:0] = [(r"^chat_pub_audio_bg", "microphone"), (r"^chat_pub_keyboard", "keyboard-variant"),
              (r"^chat_pub_plus", "plus-circle-outline"), (r"^chat_pub_x", "close-circle-outline"),
              (r"^chat_pub_emotion", "emoticon-happy"), (r"^bottombar_select_image$", "image-multiple"),
              (r"^bottombar_camera$", "camera"), (r"^bottombar_private_photo", "lock"),
              (r"^bottombar_maposition$", "map-marker"), (r"^bottombar_namecard_image$", "account-card-details")]
GLYPHS[:0] = [(r"^chat_cell_resend$", "alert-circle")]
# Voice rows: the still speaker and its three frames while playing.
IMAGE_KEYS += ["chat_audio_stopped_receive", "chat_audio_stopped_send"] + [
    "chat_cell_animation_%s_%d" % (side, frame) for side in ("receive", "send") for frame in (1, 2, 3)]
GLYPHS[:0] = [(r"^chat_audio_stopped_", "volume-high"), (r"^chat_cell_animation_\w+_1$", "volume-low"),
              (r"^chat_cell_animation_\w+_2$", "volume-medium"), (r"^chat_cell_animation_\w+_3$", "volume-high")]
for _key in ["chat_audio_stopped_receive", "chat_audio_stopped_send"] + [
        "chat_cell_animation_%s_%d" % (side, frame) for side in ("receive", "send") for frame in (1, 2, 3)]:
    SPECIAL[_key] = ("glyph", (20, 20))
SPECIAL["chat_cell_resend"] = ("glyph", (24, 24))
# The bar is as high as its background: one line of text and its frame.
SPECIAL["chat_pub_bg"] = ("panel", (20, 46))
for _key in ("chat_pub_audio_bg", "chat_pub_keyboard", "chat_pub_plus", "chat_pub_x", "chat_pub_emotion"):
    SPECIAL[_key] = ("glyph", (30, 30))
for _key in ("bottombar_select_image", "bottombar_camera", "bottombar_private_photo", "bottombar_maposition",
             "bottombar_namecard_image"):
    SPECIAL[_key] = ("glyph", (40, 40))


# The chat home's tab bar and the message centre's: a light strip per tab, the chosen one ("_hl") shaded with a
# brand line along its top, and each chat tab's icon grey or, chosen, in the brand colour.
IMAGE_KEYS += "chat friend tab_chat_btn_left tab_chat_btn_left_hl tab_chat_btn_right bottom_button_hl".split()
SPECIAL.update({
    "tab_chat_btn_left": ("tabstrip", (20, 46)), "tab_chat_btn_right": ("tabstrip", (20, 46)),
    "tab_chat_btn_left_hl": ("tabstrip", (20, 46)), "bottom_button_hl": ("tabstrip", (20, 46)),
    **{"message_tabbar_cell_" + side + state: ("tabstrip", (20, 30))
       for side in ("left", "center", "right") for state in ("", "_hl")},
    "chat": ("hintglyph:message-text-outline", (20, 20)), "chatsel": ("brandglyph:message-text", (20, 20)),
    "friend": ("hintglyph:account-multiple-outline", (20, 20)), "friendsel": ("brandglyph:account-multiple", (20, 20)),
    "lbs_group_tab_icon": ("hintglyph:google-circles-communities", (20, 20)),
    "lbs_group_tab_icon_hl": ("brandglyph:google-circles-communities", (20, 20)),
    # The title bar's action button of each tab: start a discussion group, add friends, create a group.
    "chat_btn_normal": ("brandglyph:message-plus", (30, 30)),
    "chat_friend_addicon": ("brandglyph:account-plus", (30, 30)),
    "lbs_group_create_group_icon": ("brandglyph:plus-circle-outline", (30, 30)),
    # The member tiles of a group's settings: the add and delete tiles, and a member's red removal badge.
    "setting_add": ("tileglyph:plus", (60, 60)), "setting_delete_btn": ("tileglyph:minus", (60, 60)),
    "member_delete_icon": ("redglyph:minus-circle", (27, 27)),
})

# The QR scanner: the viewfinder over the camera with its clear window and corner marks (the 3.5-inch and 4-inch
# screens' cover heights), the scan line that runs down the window, and the bottom bar's two buttons.
SPECIAL.update({
    "qrcodecover": ("viewfinder", (320, 391)), "qrcodecover5": ("viewfinder", (320, 479)),
    "qracanline": ("scanline", (240, 10)),
    "leftbtnbackground": ("brandbutton", (89, 33)), "leftbtnpushbackground": ("brandbutton", (89, 33)),
    "rightbtnbackground": ("brandbutton", (89, 33)), "rightbtnpushbackground": ("brandbutton", (89, 33)),
})


def number_in(name, default):
    m = re.search(r"_(\d{2})(?:_|$)", name)
    return int(m.group(1)) if m else default


def image_kind(key):
    """(kind, (width, height) in points) of a key's picture."""
    base, _ = variant(key)
    if key in SPECIAL:
        return SPECIAL[key]
    if base in SPECIAL:
        return SPECIAL[base]
    lower = base.lower()
    if base.startswith("main_icon_"):
        return "menuicon", (20, 20)
    if re.match(r"(record_voice_ani|chat_record_level)_(\d+)$", base):
        return "level", (40, 40)
    if re.match(r"coverbutton\d$", lower):
        return "effect", (57, 57)
    if lower.startswith("daz"):
        return "spark", (16, 16)
    if "mask" in lower:
        return "mask", (50, 50)
    if lower.startswith("navigationbar_btn_"):
        return "barglyph", (44, 44)
    if re.search(r"botbutton|photoview_back_button$|splashclose|start_video_button|picture_edit_\w*button$|"
                 r"userinfo_btn|profie_btn|refresh_button|emotion_button_delete|navbar_button_(forward|save)|"
                 r"chat_button_\w*setting|search_btn|friendphoto_more_button|webbrowser_(go|next)", lower):
        return "glyph", (30, 30)
    if "btn" in lower or "button" in lower:
        # Drawn about as wide as the buttons that show them, so that a screen that scales one rather than
        # stretching its middle still gets round corners.
        height = number_in(base, 30)
        return "button", (121 if height == 41 else 64, height)
    if "shadow" in lower or lower.endswith("_sbg"):
        return "shadow", (6, 6)
    if "dottedline" in lower:
        return "dotted", (38, 38)
    if re.search(r"line|divider|seperator|separate|splitline|split|slider|celline|qracanline", lower):
        return "line", (4, 1)
    if re.search(r"checkbox|radio|checkmark|selected_icon|unselected|hook|_check$|userguide_select|"
                 r"recommend_bigmark|select_checkbox", lower):
        return "check", (20, 20)
    if re.search(r"badge|red_dot|_num$|titlecount|_pop$|count$|dot$|chat_tip_bg|ellipse_tip_bg", lower):
        return "badge", (20, 20)
    if re.search(r"page_image", lower):
        return "dot", (8, 8)
    if re.search(r"chat_cell_(send|receive|mapcard)|playbg|feed_to_talk_alert$|popup_bg|"
                 r"annotation_title_background|tip_bg$", lower):
        return "bubble", (40, 40)
    if re.search(r"head|avatar|default|defaultpic|userhead|room_default|forcusfriend|qunheadimage|photo_load|"
                 r"_pic$|album_default|album_lock|latest_photo|networkalbum_lock|feed_to_talk_video", lower):
        return "head", (60, 60)
    if re.search(r"guide|intro|qrcodecover|logo|power|watermark_|seal|splash|myqr|motion_main|shake_light|"
                 r"empty|network_error|overlay_|send_success|find_none|search_basemap|send_fly|"
                 r"thumbnail_original|warning|literature|doctor_hat|motion_card|feature_intro", lower):
        return "picture", (120, 90)
    if re.search(r"background|_bg$|_bg_|bg\d?$|bk$|cell|bar$|_bar|panel|window|box|input|frame|border|section|"
                 r"header|titlebar|bottom|textfield|cover_heard|heard$|slid_bar|sessioncellbg|_bg2$", lower):
        if re.search(r"black|translucent|dark|photoview|edit_photo|narbar|toolbar|tool_bar", lower):
            return "darkpanel", (20, 44)
        if re.search(r"titlebar|tabbar|_bar|bar$|bottom|header|section", lower):
            return "panel", (20, 44)
        return "panel", (20, 20)
    if "progress" in lower:
        return "progress", (10, 8)
    return "glyph", (24, 24)


# ---------------------------------------------------------------------------------------------------------------
# Drawing.

def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def opaque_png(width, height, rows):
    """An opaque picture as RGB rows without a filter: for these drawings that is smaller than what the adaptive
    filters pick (mostly Paeth), and a picture without one decodes in half the time, which a full-screen slide
    read beside the first frame shows."""
    raw = bytearray()
    for row in rows:
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = row[2::4], row[1::4], row[0::4]
        raw.append(0)
        raw += rgb
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            png_chunk(b"IEND", b""))


class Picture:
    """A transparent picture of w x h points, drawn with cairo at SCALE pixels a point."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, int(round(w * SCALE)), int(round(h * SCALE)))
        self.cr = cairo.Context(self.surface)
        self.cr.scale(SCALE, SCALE)
        options = cairo.FontOptions()
        options.set_antialias(cairo.ANTIALIAS_GRAY)
        options.set_hint_style(cairo.HINT_STYLE_NONE)
        options.set_hint_metrics(cairo.HINT_METRICS_OFF)
        self.cr.set_font_options(options)

    def png(self):
        self.surface.flush()
        width, height, stride = self.surface.get_width(), self.surface.get_height(), self.surface.get_stride()
        pixels = bytes(self.surface.get_data())
        rows = [pixels[y * stride:y * stride + width * 4] for y in range(height)]
        if all(row[3::4].count(255) == width for row in rows):
            return opaque_png(width, height, rows)
        out = []

        class Sink:
            def write(self, data):
                out.append(bytes(data))
        self.surface.write_to_png(Sink())
        return b"".join(out)

    # --- paths and paint
    def rounded(self, x, y, w, h, r):
        cr = self.cr
        r = max(0.0, min(r, w / 2, h / 2))
        cr.new_sub_path()
        cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
        cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
        cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
        cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
        cr.close_path()

    def circle(self, cx, cy, r):
        self.cr.new_sub_path()
        self.cr.arc(cx, cy, r, 0, 2 * math.pi)

    def colour(self, rgb, alpha=1.0):
        self.cr.set_source_rgba(rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0, alpha)

    def fill(self, rgb, alpha=1.0):
        self.colour(rgb, alpha)
        self.cr.fill()

    def stroke(self, rgb, width, alpha=1.0):
        self.colour(rgb, alpha)
        self.cr.set_line_width(width)
        self.cr.stroke()

    def gradient(self, x0, y0, x1, y1, stops):
        """Fills the current path with a linear gradient of (offset, rgb, alpha) stops."""
        g = cairo.LinearGradient(x0, y0, x1, y1)
        for offset, rgb, alpha in stops:
            g.add_color_stop_rgba(offset, rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0, alpha)
        self.cr.set_source(g)
        self.cr.fill()

    def box(self, x, y, w, h, rgb, alpha=1.0):
        self.cr.rectangle(x, y, w, h)
        self.fill(rgb, alpha)

    # --- glyphs and text
    def glyph(self, name, cx, cy, size, rgb, alpha=1.0):
        code = GLYPH_CODES.get(name)
        if code is None:
            raise KeyError("no glyph %r in the icon font" % name)
        self.cr.select_font_face(ICON_FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
        self.cr.set_font_size(size)
        # Glyphs sit on the font's em square; centring the em square keeps neighbouring icons on one line.
        advance = self.cr.text_extents(chr(code)).x_advance
        ascent, descent = self.cr.font_extents()[:2]
        self.cr.move_to(cx - advance / 2, cy + (ascent - descent) / 2)
        self.colour(rgb, alpha)
        self.cr.show_text(chr(code))
        self.cr.new_path()

    def text(self, words, cx, baseline, size, rgb, alpha=1.0, bold=False):
        self.cr.select_font_face(TEXT_FONT, cairo.FONT_SLANT_NORMAL,
                                 cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
        self.cr.set_font_size(size)
        width = self.cr.text_extents(words).x_advance
        self.cr.move_to(cx - width / 2, baseline)
        self.colour(rgb, alpha)
        self.cr.show_text(words)
        self.cr.new_path()
        return width


def shade(rgb, factor):
    return tuple(max(0, min(255, int(round(c * factor)))) for c in rgb)


def mix(a, b, t):
    return tuple(int(round(a[i] * (1 - t) + b[i] * t)) for i in range(3))


WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


def lcg(seed):
    state = seed * 2654435761 % 4294967296 or 1
    while True:
        state = (state * 1103515245 + 12345) % 2147483648
        yield state / 2147483648.0


def button_colour(lower, night):
    # The alert's buttons all carry white titles, so its grey button is a mid grey.
    if lower.startswith("alert-gray"):
        return pal("grey_button", night), True
    if re.search(r"blue|send|ok|accept|addfriend|confirm|complete|finish|join|record|next|quanren_entrance|chatbtn|lbs_empty_button|"
                 r"talk_cancel|newfeed_popup_(chat|homepage)_button", lower):
        return pal("brand", night), True
    if re.search(r"red|del|ignor", lower):
        return pal("red", night), True
    if re.search(r"black|camera|dark", lower):
        return pal("dark", night), True
    return pal("cell", night), False


def draw_slide(p, index, night):
    (top, bottom), centre, around, title, subtitle = SLIDES[index]
    if night:
        top, bottom = shade(top, 0.62), shade(bottom, 0.62)
    w, h = p.w, p.h
    p.cr.rectangle(0, 0, w, h)
    p.gradient(0, 0, w * 0.6, h, [(0, top, 1), (1, bottom, 1)])
    rnd = lcg(index + 7)
    for _ in range(14):
        x, y, r = next(rnd) * w, next(rnd) * h * 0.9, 14 + next(rnd) * 70
        p.circle(x, y, r)
        p.fill(WHITE, 0.04 + next(rnd) * 0.07)
    cx, cy = w / 2, 198
    p.circle(cx, cy, 92)
    p.fill(WHITE, 0.10)
    p.circle(cx, cy, 70)
    p.fill(WHITE, 0.16)
    p.glyph(centre, cx, cy, 76, WHITE)
    for i, name in enumerate(around):
        angle = [math.radians(-145), math.radians(-35), math.radians(40)][i]
        bx, by = cx + math.cos(angle) * 98, cy + math.sin(angle) * 98
        p.circle(bx, by, 23)
        p.fill(WHITE, 0.95)
        p.glyph(name, bx, by, 24, bottom if not night else shade(bottom, 1.3))
    p.text(title, cx, 326, 25, WHITE, bold=True)
    p.text(subtitle, cx, 354, 15, WHITE, 0.85)


def draw_feature_page(p, index):
    """A new-features page of p's size (the last page leaves the bottom free for its start button)."""
    glyph, title, subtitle = FEATURE_PAGES[index]
    w, h = p.w, p.h
    p.cr.rectangle(0, 0, w, h)
    p.gradient(0, 0, 0, h, [(0, WHITE, 1), (1, pal("page", False), 1)])
    cx, cy = w / 2, h * 0.4
    p.circle(cx, cy, 104)
    p.fill(pal("brand", False), 0.10)
    p.circle(cx, cy, 78)
    p.colour(pal("brand", False))
    p.cr.fill()
    p.glyph(glyph, cx, cy, 84, WHITE)
    p.text(title, cx, h * 0.705, 24, pal("text", False), bold=True)
    p.text(subtitle, cx, h * 0.76, 15, pal("vice", False))
    if index < len(FEATURE_PAGES) - 1:
        for i in range(len(FEATURE_PAGES)):
            p.circle(cx + (i - 1.5) * 16, h * 0.915, 3.5)
            p.fill(pal("brand", False) if i == index else pal("line", False))


def draw_mark(p, x, y, size, night):
    """The application's mark: a white rounded square with two speech bubbles."""
    p.rounded(x, y, size, size, size * 0.24)
    p.fill(WHITE, 0.98 if not night else 0.9)
    p.glyph("forum", x + size / 2, y + size / 2 + size * 0.02, size * 0.68, pal("brand", night))


TILED_GROUNDS = {"chat_background", "cover_heard"}


def draw(key, night):
    kind, (w, h) = image_kind(key)
    base, state = variant(key)
    lower = base.lower()
    p = Picture(w, h)
    pressed, disabled = state == "pressed", state == "disabled"
    alpha = 0.45 if disabled else 1.0
    icon = pal("brand", night) if pressed else pal("icon", night)
    spec = None
    if ":" in kind:
        kind, spec = kind.split(":", 1)

    if kind == "slide":
        draw_slide(p, int(base[-1]), night)
    elif kind == "introguide":
        draw_intro_guide(p, re.sub(r"_ip5$", "", base), w, h)
    elif kind == "logo":
        p.cr.select_font_face(TEXT_FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
        p.cr.set_font_size(30)
        words = p.cr.text_extents("凯沃网").x_advance
        mark, gap = 46, 12
        left = (w - (mark + gap + words)) / 2
        draw_mark(p, left, 22, mark, night)
        p.text("凯沃网", left + mark + gap + words / 2, 22 + mark / 2 + 11, 30, WHITE, bold=True)
    elif kind == "mark":
        draw_mark(p, 4, 4, w - 8, night)
    elif kind == "aboutlogo":
        draw_mark(p, (w - 80) / 2, 8, 80, night)
    elif kind == "power":
        p.text("凯沃网 版权所有", w / 2, h / 2, 11, pal("vice", night))
    elif kind == "overlay":
        p.circle(w / 2, h / 2 + 4, 46)
        p.fill(pal("photo", night))
        p.glyph(spec, w / 2, h / 2 + 4, 50, pal("icon", night))
    elif kind == "startbutton":
        p.rounded(0.5, 0.5, w - 1, h - 1, h / 2)
        p.fill(shade(pal("brand", night), 0.86 if pressed else 1.0))
        p.text("开始体验", w / 2, h / 2 + 5.5, 16, WHITE, bold=True)
    elif kind == "guidebar":
        # Darkens the slide behind the buttons so that their white titles read on any picture.
        p.cr.rectangle(0, 0, w, h)
        p.gradient(0, 0, 0, h, [(0, BLACK, 0), (0.45, BLACK, 0.28), (1, BLACK, 0.62)])
    elif kind == "guidebutton":
        glyph = {"guide_regist_btn_bg": "account-plus", "guide_look_btn_bg": "account-search",
                 "guide_login_btn_bg": "login", "guide_new_stu_btn": "school"}[base]
        filled = base == "guide_login_btn_bg"
        p.circle(w / 2, h / 2, w / 2 - 1.5)
        if filled:
            p.fill(shade(pal("brand", night), 0.85 if pressed else 1.0))
        else:
            p.fill(WHITE, 0.38 if pressed else 0.16)
            p.circle(w / 2, h / 2, w / 2 - 1.5)
            p.stroke(WHITE, 1.5, 0.9)
        p.glyph(glyph, w / 2, h / 2, 26, WHITE)
    elif kind == "loginbox":
        p.rounded(0.5, 0.5, w - 1, h - 1, 6)
        p.colour(pal("field", night))
        p.cr.fill_preserve()
        p.stroke(pal("line", night), 1)
        p.box(12, h / 2 - 0.5, w - 12, 1, pal("line", night))
        p.glyph("account", 26, h / 4, 20, pal("hint", night))
        p.glyph("lock", 26, h * 3 / 4, 20, pal("hint", night))
    elif kind == "field":
        p.rounded(0.5, 0.5, w - 1, h - 1, 6)
        p.colour(pal("field", night))
        p.cr.fill_preserve()
        p.stroke(pal("line", night), 1)
    elif kind == "titlebar":
        p.cr.rectangle(0, 0, w, h)
        p.gradient(0, 0, 0, h, [(0, pal("bar_top", night), 1), (1, pal("bar_bottom", night), 1)])
        p.box(0, h - 0.5, w, 0.5, BLACK, 0.18)
    elif kind == "barbutton":
        p.rounded(0.5, 0.5, w - 1, h - 1, 5)
        p.colour(WHITE, 0.26 if pressed else 0.14)
        p.cr.fill_preserve()
        p.stroke(WHITE, 1, 0.45)
    elif kind == "barglyph":
        glyph = "chevron-left" if re.search(r"back", lower) else \
            "menu" if lower.endswith("_list") else glyph_for(re.sub(r"^navigationbar_btn_", "", lower))
        p.glyph(glyph, 22 if "back" not in lower else 17, h / 2, 28 if "back" in lower else 24, WHITE,
                0.55 if pressed else alpha)
    elif kind == "barchevron":
        p.glyph("chevron-down", w / 2, h / 2, w + 2, WHITE, 0.9)
    elif kind == "fill":
        p.box(0, 0, w, h, pal(spec, night))
    elif kind == "menucell":
        # The menu and the chat lists share the row picture: at rest it lets each list's own background show and
        # only draws the hairline between rows.
        if pressed:
            p.box(0, 0, w, h, pal("menu_cell_hl", night))
        p.box(0, h - 0.5, w, 0.5, BLACK, 0.14)
    elif kind == "menusection":
        p.box(0, 0, w, h, pal("menu_section", night))
        p.box(0, h - 0.5, w, 0.5, pal("menu_line", night))
    elif kind == "menufooter":
        p.box(0, 0, w, h, pal("menu_section", night))
        p.box(0, 0, w, 0.5, pal("menu_line", night))
    elif kind == "menuglyph":
        p.glyph(spec, w / 2, h / 2, 24, WHITE if pressed else pal("menu_icon", night))
    elif kind == "menuicon":
        p.glyph(glyph_for(base), w / 2, h / 2, 20, WHITE if pressed else pal("menu_icon", night))
    elif kind == "namestrip":
        # The member's name is white: the strip darkens whatever cover lies behind it.
        p.cr.rectangle(0, 0, w, h)
        p.gradient(0, 0, 0, h, [(0, BLACK, 0), (0.5, BLACK, 0.25), (1, BLACK, 0.5)])
    elif kind == "headring":
        p.rounded(1.5, 1.5, w - 3, h - 3, 4)
        p.stroke(WHITE, 2, 0.9)
    elif kind == "headframe":
        p.rounded(1, 1, w - 2, h - 2, 8)
        p.fill(BLACK, 0.18)
        p.rounded(2, 2, w - 4, h - 4, 7)
        p.fill(WHITE, 0.95)
    elif kind == "headmount":
        x, y, side = 11 * w / 51, 8 * h / 51, 35 * w / 51
        p.rounded(x - 1.5, y - 1, side + 3, side + 3, 3)
        p.fill(BLACK, 0.12)
        p.rounded(x - 2, y - 2, side + 4, side + 4, 3)
        p.colour(WHITE)
        p.cr.fill_preserve()
        p.stroke(pal("line", night), 1)
    elif kind == "head" or kind == "appicon":
        p.rounded(0, 0, w, h, max(3, w * 0.08))
        p.fill(pal("photo", night), alpha)
        glyph = "apps" if kind == "appicon" else \
            "account-multiple" if re.search(r"qun|group|room|lbs", lower) else \
            "image" if re.search(r"photo|album|pic|cover|video|emotion", lower) else "account"
        if "lock" in lower:
            glyph = "lock"
        p.glyph(glyph, w / 2, h / 2 + (h * 0.06 if glyph == "account" else 0), min(w, h) * 0.78,
                pal("white", night) if not night else pal("icon", night), alpha)
    elif kind == "tipbadge":
        # A round badge in the middle of the picture, the sides clear: stretched from the middle column for a
        # longer count, it grows into a pill, and over a tab button it keeps clear of the title (a thin rim, so
        # that it clears the four characters of 生日提醒 too).
        p.rounded(w / 2 - 8, 6, 16, 16, 8)
        p.fill(WHITE, 0.9)
        p.rounded(w / 2 - 7.5, 6.5, 15, 15, 7.5)
        p.fill(pal("red", night))
    elif kind == "popup":
        # A panel over its two rows with a pointer down to the footer button that opened it (the style
        # button for m_set_bg, the settings button for m_set_bg2).
        tip = 80.5 if base == "m_set_bg" else 118.5
        body = h - 9
        for inset, colour, alpha in ((1, BLACK, 0.35), (2, shade(pal("menu", night), 0.82), 0.97)):
            p.rounded(inset, inset, w - 2 * inset, body - inset, 7 - inset)
            p.cr.move_to(tip - 9 + inset, body - 1)
            p.cr.line_to(tip, h - inset)
            p.cr.line_to(tip + 9 - inset, body - 1)
            p.cr.close_path()
            p.fill(colour, alpha)
        p.box(10, 45.5, w - 20, 0.5, pal("menu_line", night))
    elif kind == "popuprow":
        p.rounded(0, 0, w, h, 5)
        p.fill(pal("menu_cell_hl", night))
    elif kind == "popupglyph":
        glyph = {"m_set_set": "settings", "m_set_logout": "logout", "m_set_day": "white-balance-sunny",
                 "m_set_night": "weather-night"}[base]
        p.glyph(glyph, w / 2 - 1, h / 2, 18, pal("menu_text", night))
    elif kind == "popupcheck":
        p.glyph("check", w / 2, h / 2, 17, pal("brand", night) if night else (90, 170, 240))
    elif kind == "appbadge":
        p.glyph(spec, w / 2, h / 2, 22, pal("brand", night) if spec != "fire" else pal("red", night),
                0.7 if pressed else 1)
    elif kind == "stripglyph":
        tint = {"send_excute": "brand", "send_success": "green", "send_error": "red",
                "send_network_error": "gold"}[base]
        # Lifted towards white: the strip is black in both skins.
        p.glyph(spec, w / 2, h / 2, 18, mix(pal(tint, night), WHITE, 0.2))
    elif kind == "listglyph":
        tint = {"setting_sending": "brand", "setting_waiting": "gold", "setting_error": "red"}[base]
        p.glyph(spec, w / 2, h / 2, 20, pal(tint, night))
    elif kind == "nearbygroupbutton":
        p.glyph("account-multiple", w / 2, h / 2, 24, WHITE, 0.55 if pressed else 1)
        p.circle(w / 2 + 10, h / 2 - 9, 4.5)
        p.fill(WHITE)
        p.circle(w / 2 + 10, h / 2 - 9, 3.5)
        p.fill(pal("red", night))
    elif kind == "nearbytip":
        # A dark bubble for white words, its pointer up at the nearby-group button.
        p.rounded(0, 6, w, h - 6, 6)
        p.cr.move_to(w - 28, 6.5)
        p.cr.line_to(w - 22, 0)
        p.cr.line_to(w - 16, 6.5)
        p.cr.close_path()
        p.fill(BLACK, 0.75)
    elif kind == "addcommentpop":
        # The bubble that rises over the comment bar's count when a comment was sent: "+1", its pointer down
        # to the bottom right.
        p.rounded(0, 0, w, h - 6, 8)
        p.cr.move_to(w - 22, h - 6.5)
        p.cr.line_to(w - 14, h)
        p.cr.line_to(w - 10, h - 6.5)
        p.cr.close_path()
        p.fill(pal("brand", night), 0.95)
        p.text("+1", w / 2, (h - 6) / 2 + 6, 16, WHITE, bold=True)
    elif kind == "explainstrip":
        p.cr.rectangle(0, 0, w, h)
        p.fill(BLACK, 0.45)
        p.text("点击上传头像", w / 2, h / 2 + 4.5, 13, WHITE)
    elif kind == "discglyph":
        p.circle(w / 2, h / 2, w / 2 - 0.25)
        p.fill(pal("icon", night))
        p.glyph(spec, w / 2, h / 2, w * 0.62, WHITE)
    elif kind == "roundglyph":
        p.circle(w / 2, h / 2, w / 2 - 1.5)
        p.fill(shade(pal("brand", night), 0.86 if pressed else 1.0))
        p.glyph(spec, w / 2, h / 2, w * 0.5, WHITE)
    elif kind == "brandglyph":
        p.glyph(spec, w / 2, h / 2, min(w, h) * 0.85, pal("brand", night))
    elif kind == "tileglyph":
        p.rounded(1, 1, w - 2, h - 2, 6)
        p.colour(pal("cell", night))
        p.cr.fill_preserve()
        p.stroke(pal("line", night), 1.5)
        p.glyph(spec, w / 2, h / 2, w * 0.5, pal("icon", night))
    elif kind == "redglyph":
        p.circle(w / 2, h / 2, w * 0.36)
        p.fill(WHITE)
        p.glyph(spec, w / 2, h / 2, min(w, h) * 0.9, pal("red", night))
    elif kind == "tabstrip":
        chosen = pressed
        p.box(0, 0, w, h, pal("selection" if chosen else "cell", night))
        p.box(0, 0, w, 0.5, pal("line", night))
        if chosen:
            p.box(0, 0, w, 2, pal("brand", night))
    elif kind == "hintglyph":
        p.glyph(spec, w / 2, h / 2, min(w, h) * 0.85, pal("hint", night))
    elif kind == "whiteglyph":
        p.glyph(spec, w / 2, h / 2, min(w, h) * 0.85, WHITE)
    elif kind == "photoframe":
        # A white mount with a hairline edge and a soft drop, under a 35-point thumbnail.
        p.rounded(4, 5, w - 8, h - 8, 4)
        p.fill(BLACK, 0.12)
        p.rounded(3.5, 3.5, w - 7, h - 8, 4)
        p.colour(WHITE)
        p.cr.fill_preserve()
        p.stroke(pal("line", night), 1)
    elif kind == "progresstrack":
        p.rounded(0.5, 0.5, w - 1, h - 1, (h - 1) / 2)
        p.colour(pal("field", night))
        p.cr.fill_preserve()
        p.stroke(pal("line", night), 1)
    elif kind == "progressfill":
        p.rounded(0, 0, w, h, h / 2)
        p.fill(pal("brand", night))
    elif kind == "progressends":
        p.cr.rectangle(0, 0, w, h)
        p.rounded(0, 0, w, h, h / 2)
        p.cr.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
        p.fill(pal("field", night))
    elif kind == "plane":
        # A paper plane at the head of a fading trail; the strip flies it from left to right.
        p.cr.rectangle(0, h / 2 - 0.75, w - 20, 1.5)
        p.gradient(0, 0, w - 20, 0, [(0, WHITE, 0), (1, WHITE, 0.6)])
        p.glyph("send", w - 10, h / 2, 18, WHITE)
    elif kind == "sideshadow":
        p.cr.rectangle(0, 0, w, h)
        p.gradient(0, 0, w, 0, [(0, BLACK, 0.35), (1, BLACK, 0)])
    elif kind == "alertpanel":
        # Alerts and action sheets write white text on their panels.
        p.rounded(0.5, 0.5, w - 1, h - 1, 10)
        p.colour(pal("sheet", night), 0.96)
        p.cr.fill_preserve()
        p.stroke(WHITE, 1, 0.12)
    elif kind == "sheetpanel":
        p.box(0, 0, w, h, pal("sheet", night), 0.94)
        p.box(0, 0, w, 0.5, WHITE, 0.12)
    elif kind == "button":
        fill, coloured = button_colour(lower, night)
        if pressed:
            fill = shade(fill, 0.86) if coloured else pal("page", night)
        radius = 6 if h >= 36 else 5
        p.rounded(0.5, 0.5, w - 1, h - 1, radius)
        p.colour(fill, alpha)
        p.cr.fill_preserve()
        p.stroke(shade(fill, 0.84) if coloured else pal("line", night), 1, alpha)
    elif kind == "panel":
        p.box(0, 0, w, h, pal("page" if re.search(r"main_bg|chat_background|friend_view", lower) else "cell",
                             night), alpha)
        # Grounds that screens tile as a pattern (the chat's, an empty cover) get no rule: tiled, it would
        # rule the whole area.
        if base not in TILED_GROUNDS:
            p.box(0, h - 0.5, w, 0.5, pal("line", night), alpha)
    elif kind == "recordhud":
        p.rounded(0, 0, w, h, 14)
        p.fill(BLACK, 0.62)
    elif kind == "recordglyph":
        glyph = {"chat_audio_record_cancel": "undo-variant", "chat_audio_record_alert": "alert-circle-outline",
                 "record_view_lock_normal": "lock-open-outline", "record_view_lock": "lock",
                 "record_view_cancel_normal": "close-circle-outline", "record_view_cancel": "close-circle"}
        p.glyph(glyph.get(base, "microphone"), w / 2, h / 2, w * 0.62, WHITE, 0.92)
    elif kind == "albumtab":
        p.rounded(0.5, 0.5, w - 1, h - 1, (h - 1) / 2)
        p.fill(WHITE)
        p.rounded(2, 2, w - 4, h - 4, (h - 4) / 2)
        p.fill(pal("brand", night))
    elif kind == "countpill":
        # Filled as a pattern colour the size of its label: one pill, never tiled.
        p.rounded(0.5, 0.5, w - 1, h - 1, (h - 1) / 2)
        p.fill(BLACK, 0.45)
    elif kind == "viewfinder":
        top = 65 if h > 400 else 40
        p.cr.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
        p.cr.rectangle(0, 0, w, h)
        p.cr.rectangle(40, top, 240, 240)
        p.fill(BLACK, 0.55)
        p.cr.set_fill_rule(cairo.FILL_RULE_WINDING)
        mark = pal("green", night)
        for x, y, dx, dy in ((40, top, 1, 1), (280, top, -1, 1), (40, top + 240, 1, -1), (280, top + 240, -1, -1)):
            p.cr.rectangle(x if dx > 0 else x - 18, y if dy > 0 else y - 3, 18, 3)
            p.cr.rectangle(x if dx > 0 else x - 3, y if dy > 0 else y - 18, 3, 18)
            p.fill(mark)
    elif kind == "scanline":
        p.cr.rectangle(0, 0, w, h)
        glow = pal("green", night)
        p.gradient(0, 0, 0, h, [(0, glow, 0), (0.5, glow, 0.95), (1, glow, 0)])
    elif kind == "brandbutton":
        p.rounded(0.5, 0.5, w - 1, h - 1, 5)
        p.fill(shade(pal("brand", night), 0.82 if pressed or "push" in lower else 1.0))
    elif kind == "darkbutton":
        p.rounded(0.5, 0.5, w - 1, h - 1, 4)
        p.fill(WHITE, 0.08)
        p.rounded(0.5, 0.5, w - 1, h - 1, 4)
        p.stroke(WHITE, 1, 0.22)
    elif kind == "darkdisc":
        p.circle(w / 2, h / 2, w / 2 - 1)
        p.fill(BLACK, 0.45)
    elif kind == "cropframe":
        # Only the edge: the photo shows through the square.
        p.cr.rectangle(1, 1, w - 2, h - 2)
        p.stroke(WHITE, 2)
    elif kind == "darkpanel":
        p.box(0, 0, w, h, pal("dark", night), 0.82 * alpha)
    elif kind == "tagtriangle":
        p.cr.move_to(0, h)
        p.cr.line_to(w / 2, 0)
        p.cr.line_to(w, h)
        p.cr.close_path()
        p.fill(pal("dark", night), 0.82)
    elif kind == "tagbubble":
        # The bubble's view is 10 points wider than this picture: its centre, the tagged spot, is at 45 of 80.
        tip, x = 6, w * 45 / 80
        p.rounded(0.5, tip, w - 1, h - tip - 0.5, 5)
        p.cr.move_to(x - tip, tip + 0.5)
        p.cr.line_to(x, 0.5)
        p.cr.line_to(x + tip, tip + 0.5)
        p.cr.close_path()
        p.fill(pal("dark", night), 0.82)
    elif kind == "wmweather":
        p.glyph(spec, w / 2, h / 2 + 1, h * 0.95, BLACK, 0.25)
        p.glyph(spec, w / 2, h / 2, h * 0.95, WHITE)
    elif kind == "wmseal":
        r = min(w, h) / 2
        p.circle(w / 2, h / 2, r - 1)
        p.fill(pal("red", night), 0.92)
        p.circle(w / 2, h / 2, r - 4)
        p.stroke(WHITE, 1.5)
        size = r * 0.9 if len(spec) == 1 else 2 * r * 0.72 / len(spec)
        p.text(spec, w / 2, h / 2 + size * 0.36, size, WHITE, bold=True)
    elif kind == "wmband":
        p.cr.rectangle(0, 0, w, h)
        p.gradient(0, 0, 0, h, [(0, BLACK, 0), (1, BLACK, 0.5)])
    elif kind in ("wmglyph", "wmgreyglyph"):
        grey = (80, 80, 80) if kind == "wmgreyglyph" else WHITE
        if kind == "wmglyph":
            p.glyph(spec, w / 2, h / 2 + 1, min(w, h), BLACK, 0.3)
        p.glyph(spec, w / 2, h / 2, min(w, h), grey)
    elif kind == "wmcake":
        p.glyph(spec, h / 2, h / 2 + 1, h, BLACK, 0.3)
        p.glyph(spec, h / 2, h / 2, h, WHITE)
    elif kind == "wmroundglyph":
        p.circle(w / 2, h / 2, min(w, h) / 2 - 1)
        p.fill(pal("red", night), 0.9)
        p.glyph(spec, w / 2, h / 2, min(w, h) * 0.6, WHITE)
    elif kind == "wmgreyline":
        p.box(0, 0, w, h, (80, 80, 80), 0.7)
    elif kind == "wmpaper":
        p.box(0, 0, w, h, (250, 246, 236), 0.92)
        p.box(0, 0, w, 2, (200, 80, 70), 0.8)
    elif kind == "wmenvelope":
        p.box(0, 0, w, h, (206, 168, 128), 0.95)
        p.box(0, 0, w, 2, (200, 80, 70), 0.8)
    elif kind == "wmtopband":
        p.cr.rectangle(0, 0, w, h)
        p.gradient(0, 0, 0, h, [(0, (10, 20, 60), 0.7), (1, (10, 20, 60), 0)])
    elif kind == "wmframe":
        p.rounded(6, 6, w - 12, h - 12, 10)
        p.stroke(WHITE, 8)
        p.glyph("heart", w - 40, h - 40, 40, WHITE)
    elif kind == "wmpole":
        p.box(w / 2 - 2, w * 0.8, 4, h - w * 0.8, WHITE, 0.9)
        p.glyph("map-marker", w / 2, w / 2, w, WHITE)
    elif kind == "wmline":
        p.box(0, 0, w, h, WHITE, 0.85)
    elif kind == "wmcard":
        p.rounded(1, 1, w - 2, h - 2, 8)
        p.colour(BLACK, 0.38)
        p.cr.fill_preserve()
        p.stroke(WHITE, 1, 0.6)
    elif kind == "shadow":
        p.cr.rectangle(0, 0, w, h)
        p.gradient(0, 0, 0, h, [(0, BLACK, 0.28), (1, BLACK, 0)])
    elif kind == "line":
        p.box(0, 0, w, h, pal("line", night))
    elif kind == "dotted":
        p.cr.set_dash([3, 3])
        p.rounded(1, 1, w - 2, h - 2, 4)
        p.stroke(pal("line", night), 1)
    elif kind == "check":
        checked = not re.search(r"unselect|unradio|_bg$|unselected", lower) and (
            key != base or not re.search(r"^(chat_checkbox|publish_checkbox|imagepicker_checkmark)$", lower))
        round_ = re.search(r"radio|bigmark|select_bg|userguide|imagepicker", lower)
        if checked:
            p.glyph("check-circle" if round_ else "checkbox-marked", w / 2, h / 2, w, pal("brand", night))
        else:
            p.glyph("checkbox-blank-circle-outline" if round_ else "checkbox-blank-outline", w / 2, h / 2, w,
                    pal("hint", night))
    elif kind == "addtile":
        p.rounded(1, 1, w - 2, h - 2, 6)
        p.colour(pal("cell", night))
        p.cr.fill_preserve()
        p.cr.set_dash([4, 3])
        p.stroke(icon if pressed else pal("hint", night), 1.5)
        p.cr.set_dash([])
        p.glyph("plus", w / 2, h / 2, 30, icon if pressed else pal("hint", night))
    elif kind == "tippill":
        p.rounded(4.5, 12.5, w - 9, h - 25, (h - 25) / 2)
        p.fill(pal("red", night))
    elif kind == "badge":
        p.circle(w / 2, h / 2, w / 2 - 0.5)
        p.fill(WHITE)
        p.circle(w / 2, h / 2, w / 2 - 2)
        p.fill(pal("red", night))
    elif kind == "statusdot":
        p.circle(w / 2, h / 2, w / 2 - 0.5)
        p.fill(WHITE)
        p.circle(w / 2, h / 2, w / 2 - 2)
        p.fill(pal("line" if "offline" in lower else "green", night))
    elif kind == "countbadge":
        p.rounded(0.5, 0.5, w - 1, h - 1, (h - 1) / 2)
        p.fill(pal("red", night))
    elif kind == "dot":
        p.circle(w / 2, h / 2, w / 2 - 0.5)
        p.fill(pal("brand", night) if not lower.startswith(("inactive", "commend_friend_inactive")) else
               pal("line", night))
    elif kind == "bubble":
        mine = re.search(r"send", lower)
        # The member's own bubbles in a light tint of the brand, so dark text and blue links read on them.
        fill = mix(pal("brand", night), pal("cell", night), 0.72) if mine else pal("cell", night)
        if pressed:
            fill = shade(fill, 0.88)
        p.rounded(0.5, 0.5, w - 1, h - 1, 10)
        p.colour(fill)
        p.cr.fill_preserve()
        p.stroke(shade(fill, 0.85) if mine else pal("line", night), 1)
    elif kind == "mask":
        # Covers everything outside a round picture with the page colour.
        p.cr.rectangle(0, 0, w, h)
        p.circle(w / 2, h / 2, w / 2 - 1)
        p.cr.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
        p.fill(pal("cell", night))
    elif kind == "level":
        steps = int(re.search(r"(\d+)$", key).group(1))
        for i in range(steps):
            bar = 5 + i * 5
            p.rounded(6 + i * 6.2, h - 8 - bar, 4, bar, 2)
            p.fill(WHITE, 0.95)
    elif kind == "effect":
        index = int(base[-1])
        p.circle(w / 2, h / 2, w / 2 - 2)
        p.fill(pal("dark", night), 0.55)
        p.glyph(EFFECT_GLYPHS[index], w / 2, h / 2, 30, WHITE)
    elif kind == "spark":
        name = DAZ_GLYPHS.get(lower[3:], "star")
        tint = {"fire": (255, 150, 60), "heart": (255, 110, 140), "firefly": (255, 240, 140)}.get(lower[3:], WHITE)
        p.circle(w / 2, h / 2, w / 2)
        p.fill(tint, 0.18)
        p.glyph(name, w / 2, h / 2, 14, tint)
    elif kind == "progress":
        p.rounded(0, 0, w, h, h / 2)
        p.fill(pal("brand", night) if pressed or "hl" in key else pal("line", night))
    elif kind == "sample":
        p.cr.rectangle(0, 0, w, h)
        p.gradient(0, 0, 0, h * 0.65, [(0, (66, 133, 214), 1), (1, (196, 226, 248), 1)])
        p.circle(w * 0.72, h * 0.28, w * 0.1)
        p.fill((255, 214, 92))
        p.cr.move_to(0, h * 0.62)
        p.cr.curve_to(w * 0.3, h * 0.45, w * 0.55, h * 0.7, w, h * 0.55)
        p.cr.line_to(w, h)
        p.cr.line_to(0, h)
        p.cr.close_path()
        p.fill((72, 146, 84))
        for i, colour in enumerate([(226, 72, 64), (250, 190, 60), (236, 112, 160), (226, 72, 64)]):
            p.circle(w * (0.15 + 0.22 * i), h * (0.84 - 0.05 * (i % 2)), w * 0.045)
            p.fill(colour)
    elif kind == "picture":
        # Empty states and guides: a soft disc with the subject's glyph.
        p.circle(w / 2, h / 2, min(w, h) / 2 - 2)
        p.fill(pal("photo", night))
        p.glyph(glyph_for(base) if glyph_for(base) != "star" else "image-multiple", w / 2, h / 2, min(w, h) * 0.5,
                pal("icon", night))
    else:  # glyph
        p.glyph(glyph_for(base), w / 2, h / 2, min(w, h) * 0.85,
                WHITE if re.search(r"botbutton|photoview|splash|start_video|picture_edit", lower) and not pressed
                else icon, alpha)
    return p.png()


# ---------------------------------------------------------------------------------------------------------------
# Output.

def plist(value):
    # The same XML as the other property lists of resources/: no document type line.
    text = plistlib.dumps(value, sort_keys=True).decode("utf-8")
    return re.sub(r"<!DOCTYPE[^>]*>\n", "", text).encode("utf-8")


# Pictures the client takes from the application itself, whatever the skin: drawn in the light palette.
APP_IMAGE_KEYS = ["sync_resultlabel_bg", "userInfo_frame_bg", "userInfo_head_bg", "userInfo_explain_bg",
                  "userInfo_btn_photo", "userInfo_cell_bg", "userInfo_cell_tip", "userInfo_btn_male",
                  "userInfo_btn_female", "userInfo_btn_male_white", "userInfo_btn_female_white"]
# The address-book import rows: their mark and their background, plain and pressed.
APP_IMAGE_KEYS += ["cell_unselected_icon", "cell_selected_icon", "kn_common_cell_bg", "kn_common_cell_select_bg"]
# The sync and match progress picture: as wide as the screen it heads.
SPECIAL["sync_process_bg"] = ("picture", (320, 200))
GLYPHS[:0] = [(r"^sync_process_bg$", "sync")]
# The section strip over proposed people and search results: a header, not a head.
SPECIAL["queue_section_header"] = ("panel", (20, 44))
# The address-book match's declaration picture.
APP_IMAGE_KEYS += ["matchDeclareIcon"]
SPECIAL["matchDeclareIcon"] = ("picture", (100, 80))
GLYPHS[:0] = [(r"^matchdeclareicon$", "account-box")]
# The address-book sync intro's picture.
APP_IMAGE_KEYS += ["syncDeclareIcon"]
SPECIAL["syncDeclareIcon"] = ("picture", (100, 60))
GLYPHS[:0] = [(r"^syncdeclareicon$", "account-convert")]
# The discussion group info page's "进入聊天" button, normal and pressed.
APP_IMAGE_KEYS += ["setting_chatbtn_normal", "setting_chatbtn_hover"]
# The chat emoticon panel's tabs (each with its chosen form) and its send key.
APP_IMAGE_KEYS += ["chat_emotion_button_%s%s" % (tab, chosen) for tab in (
    "default", "ashma", "xiaoyaoji", "xiangpujun", "luoxiaohei") for chosen in ("", "_highlighted")]
APP_IMAGE_KEYS += ["chat_button_send", "chat_button_send_hl"]
# The watermark pages' weather icons, one per weather look of each style ("_a" for the layouts' style 1, "_b" for
# style 2): a white glyph with a soft shadow, to stand on any photo.
WEATHER_GLYPHS = {"tornado": "weather-windy-variant", "wind": "weather-windy", "wind2": "weather-windy-variant",
                  "thundershower": "weather-lightning", "rainsnow": "weather-snowy",
                  "hailrain": "weather-hail", "snow": "weather-snowy", "snow2": "weather-snowy",
                  "freezerain": "weather-pouring", "rain": "weather-rainy", "cloudy": "weather-cloudy",
                  "sunny": "weather-sunny", "suncloud": "weather-partlycloudy", "haze": "weather-fog"}
for _look in ("tornado", "wind2", "thundershower", "rainsnow", "hailrain", "snow2", "freezerain", "rain", "snow",
              "wind", "cloudy", "sunny", "suncloud"):
    APP_IMAGE_KEYS.append("watermark_%s_icon_a" % _look)
    SPECIAL["watermark_%s_icon_a" % _look] = ("wmweather:" + WEATHER_GLYPHS[_look], (58, 45.5))
for _look in ("wind", "rain", "snow", "haze", "cloudy", "sunny", "suncloud"):
    APP_IMAGE_KEYS.append("watermark_%s_icon_b" % _look)
    SPECIAL["watermark_%s_icon_b" % _look] = ("wmweather:" + WEATHER_GLYPHS[_look], (52.5, 49))
GLYPHS[:0] = [(r"^chat_emotion_button_default", "emoticon-happy"), (r"^chat_emotion_button_ashma", "cat"),
              (r"^chat_emotion_button_xiaoyaoji", "duck"), (r"^chat_emotion_button_xiangpujun", "ghost"),
              (r"^chat_emotion_button_luoxiaohei", "panda")]
GLYPHS[:0] = [(r"^chat_emotion_button_delete", "backspace")]
for _key in ("default", "ashma", "xiaoyaoji", "xiangpujun", "luoxiaohei"):
    SPECIAL["chat_emotion_button_" + _key] = ("glyph", (28, 28))

# The conversation's hint bar: a bell turned off, a group, and a close mark.
GLYPHS[:0] = [(r"^chat_hint_close$", "close"), (r"^chat_hint_alert_off$", "bell-off"),
              (r"^chat_hint_alert_lbs$", "account-multiple")]

# The group tab: the empty nearby list's picture, a hot group's mark and the member count's people icon; the
# settings' delete-and-quit button, which the client takes from the application, not the skin.
IMAGE_KEYS += ["lbs_group_empty_icon", "lbs_item_cell_hot_icon", "lbs_item_cell_member_icon", "lbsgroupPeopleCount"]
GLYPHS[:0] = [(r"^lbs_item_cell_hot_icon$", "fire"), (r"^lbs_group_empty_icon$", "map-marker-radius"),
              (r"^lbs_item_cell_member_icon", "account"), (r"^lbs_item_cell_location_icon$", "map-marker"),
              (r"^lbs_item_cell_new_icon$", "new-box"), (r"^lbs_group_wrap_btn_bg$", "chevron-down")]
SPECIAL["lbs_group_empty_icon"] = ("glyph", (120, 120))
SPECIAL["lbs_item_cell_member_icon"] = ("hintglyph:account", (15, 15))
SPECIAL["lbs_item_cell_member_icon_red"] = ("redglyph:account", (15, 15))
SPECIAL["lbs_item_cell_location_icon"] = ("hintglyph:map-marker", (15, 15))
SPECIAL["lbs_item_cell_hot_icon"] = ("redglyph:fire", (16, 16))
SPECIAL["lbs_item_cell_new_icon"] = ("brandglyph:new-box", (24, 16))
SPECIAL["lbs_group_wrap_btn_bg"] = ("hintglyph:chevron-down", (20, 20))
APP_IMAGE_KEYS += ["setting_delete_btn_normal", "setting_delete_btn_hover"]

# The private picture editor: the pen button (its pressed state is above), the text and undo glyphs, and the
# bubble that shows the chosen colour.
IMAGE_KEYS += ["picture_edit_pen_button"]
GLYPHS[:0] = [(r"^picture_edit_text_button", "format-text"), (r"^picture_edit_undo_button$", "undo-variant")]
SPECIAL["picture_edit_color_bubble"] = ("bubble", (36, 44))
# The comment bar's "+1" after a send.
IMAGE_KEYS += ["publish_add_comment_pop"]
SPECIAL["publish_add_comment_pop"] = ("addcommentpop", (44, 34))
SPECIAL["picture_edit_undo_button_bg"] = ("darkpanel", (40, 34))
# The find-people hub's finders: address book, people nearby, QR code, each a 35-point icon.
IMAGE_KEYS += ["findpeople_address", "nearbypeople", "twodimensioncode"]
GLYPHS[:0] = [(r"^findpeople_address$", "account-box"), (r"^nearbypeople$", "map-marker-radius"),
              (r"^twodimensioncode$", "qrcode")]
for _key in ("findpeople_address", "nearbypeople", "twodimensioncode"):
    SPECIAL[_key] = ("glyph", (35, 35))

# The one-time introductions laid over a whole screen: the screen darkened, a ring round the control they
# introduce, an arrow to it from a line of text, and how to close them. A negative y counts from the screen's
# bottom: the photo editor's 水印 button sits in its 50-point tool bar, 16 points left of the middle.
INTRO_GUIDES = {
    "lbs_group_create_guide": ((296, 42), "点这里，创建你身边的群组"),
    "tag_people_guide": ((160, 210), "点一点照片里的人，圈出你的好友"),
    "water_mark_guide": ((119, -25), "给照片加上水印，记下时间和地点"),
}
for _key in INTRO_GUIDES:
    SPECIAL[_key] = ("introguide", (320, 480))
    SPECIAL[_key + "_ip5"] = ("introguide", (320, 568))


def draw_intro_guide(p, name, w, h):
    (tx, ty), words = INTRO_GUIDES[name]
    if ty < 0:
        ty += h
    p.box(0, 0, w, h, BLACK, 0.66)
    p.circle(tx, ty, 22)
    p.stroke(WHITE, 2.5)
    p.circle(tx, ty, 29)
    p.stroke(WHITE, 1, 0.45)
    cr = p.cr
    sx = w / 2 + (tx - w / 2) * 0.35
    ex = tx - (12 if tx > w / 2 else 0)
    below = ty < h / 2
    if below:
        # The text stands below the ring, or far enough below a ring in the bar to leave room for the arrow.
        baseline = ty + 130 if ty < 100 else ty + 90
        sy, ey, bend = baseline - 26, ty + 32, 40
    else:
        # Above a control at the bottom, clear of what lies over the tool bar (the editor's filter names).
        baseline = ty - 190
        sy, ey, bend = baseline + 14, ty - 32, -40
    cr.move_to(sx, sy)
    cr.curve_to(sx, sy - bend, ex, ey + bend, ex, ey)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    p.stroke(WHITE, 2.5)
    angle = math.atan2(-bend, 0)
    for turn in (2.6, -2.6):
        cr.move_to(ex, ey)
        cr.line_to(ex + 11 * math.cos(angle + turn), ey + 11 * math.sin(angle + turn))
    p.stroke(WHITE, 2.5)
    p.text(words, w / 2, baseline, 17, WHITE, bold=True)
    # How to close it, away from the ring and from the bars at the screen's top and bottom.
    p.text("轻点任意处关闭", w / 2, baseline + 36 if below else 112, 13, WHITE, 0.7)


def all_image_keys():
    return sorted(set(IMAGE_KEYS) | set(animation_keys()))


def feature_pages():
    """The new-features pages: "introduced_<n>_iphone5.png" for 4-inch screens and "introduced_<n>.png" for
    3.5-inch ones, both read at scale 1 and scaled to the screen, so drawn at twice the screen's points."""
    files = {}
    for index in range(len(FEATURE_PAGES)):
        for suffix, height in (("_iphone5", 568), ("", 480)):
            p = Picture(320, height)
            draw_feature_page(p, index)
            files["introduced_%d%s.png" % (index + 1, suffix)] = p.png()
    return files


def uploading_gif():
    """The send-queue strip's upload indicator: an arrow rising inside a turning ring, white on the strip's
    black, 20 points square, eight frames of 0.1 s played endlessly."""
    try:
        from PIL import Image
    except ImportError:
        sys.exit("skins.py: needs python3-pil (Debian's python3, /usr/bin/python3)")
    frames = []
    for index in range(8):
        p = Picture(20, 20)
        p.box(0, 0, 20, 20, BLACK)
        p.circle(10, 10, 8)
        p.stroke(WHITE, 1.2, 0.25)
        start = index * math.pi / 4 - math.pi / 2
        p.cr.new_sub_path()
        p.cr.arc(10, 10, 8, start, start + math.pi * 0.6)
        p.stroke(WHITE, 1.6)
        p.glyph("arrow-up", 10, 10 + 1.5 - 3 * (index % 4) / 3.0, 11, WHITE, 0.6 + 0.1 * (index % 4))
        p.surface.flush()
        width, height = p.surface.get_width(), p.surface.get_height()
        rgba = Image.frombuffer("RGBA", (width, height), bytes(p.surface.get_data()), "raw", "BGRA", 0, 1)
        frames.append(rgba.convert("RGB").quantize(colors=32, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE))
    out = []

    class Sink:
        def write(self, data):
            out.append(bytes(data))
    frames[0].save(Sink(), format="GIF", save_all=True, append_images=frames[1:], duration=100, loop=0)
    return b"".join(out)


def outputs():
    """Path (relative to resources/) -> bytes."""
    files = {"Animation.plist": plist(ANIMATION), "uploading.gif": uploading_gif()}
    files.update(feature_pages())
    for key in APP_IMAGE_KEYS:
        files["%s@2x.png" % key] = draw(key, False)
    keys = all_image_keys()
    for night, folder in ((False, "skintype_light.bundle"), (True, "skintype_night.bundle")):
        files[folder + "/color_font.plist"] = plist(color_font(night))
        for key in keys:
            files["%s/%s@2x.png" % (folder, key)] = draw(key, night)
    return files


# Skin lookups whose first argument the code writes as a whole text (not the start of a name it builds).
LOOKUP = re.compile(r'\b(?:imageForKey|middleStretchableImageWithKey|stretchableImageWithKey)\(\s*"([^"]+)"\s*[,)]')


def keys_named_in_code():
    """Image keys that the client's sources pass as literal texts to the skin's lookups: key -> first file."""
    found = {}
    for top in ("KNClasses", "KCCommon", "KLBaseLibs", "core", "app"):
        for folder, _, names in sorted(os.walk(os.path.join(ROOT, top))):
            for name in sorted(names):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for key in LOOKUP.findall(f.read()):
                        found.setdefault(key, os.path.relpath(path, ROOT))
    return found


# The nearby pages' drop-down arrow, the nearby map's category badges and the placeholders of its pins.
IMAGE_KEYS += ["lbs_book", "lbs_promotion", "lbs_group", "lbs_coupon", "lbs_discountCoupon_icon",
               "lbs_groupPurchase_icon", "lbs_merchant_icon"]
SPECIAL.update({
    "lbs_drop_down": ("hintglyph:chevron-down", (10, 7)),
    "lbs_book": ("brandglyph:book-open-variant", (20, 20)), "lbs_promotion": ("redglyph:sale", (20, 20)),
    "lbs_group": ("brandglyph:account-multiple", (20, 20)), "lbs_coupon": ("redglyph:ticket", (20, 20)),
    "lbs_discountCoupon_icon": ("redglyph:ticket", (22.5, 22.5)),
    "lbs_groupPurchase_icon": ("brandglyph:cart", (22.5, 22.5)),
    "lbs_merchant_icon": ("brandglyph:store", (22.5, 22.5)),
    "lbs_more": ("hintglyph:chevron-right", (12, 20)),
    "lbs_location_btn": ("roundglyph:crosshairs-gps", (35, 35)),
    # The shake screen's ground behind its cards: plain, so the cards' texts read on it.
    "motion_main_bg": ("darkpanel", (20, 20)),
    # The shake cards' ground: a white card under the cover and the name.
    "motion_card_bg": ("panel", (20, 20)),
})


def main(argv):
    check = "--check" in argv
    global GLYPH_CODES
    require_family(ICON_FONT, "fonts-materialdesignicons-webfont")
    require_family(TEXT_FONT, "fonts-noto-cjk")
    GLYPH_CODES = glyph_codes()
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
    known = set(all_image_keys()) | set(APP_IMAGE_KEYS)
    missing = {key: where for key, where in keys_named_in_code().items() if key not in known}
    for key, where in sorted(missing.items()):
        print("missing from the skins: %s (asked for in %s)" % (key, where))
    if check:
        for relative in stale:
            print("out of date: resources/" + relative)
        return 1 if stale or missing else 0
    print("%d files, %d written or removed" % (len(files), len(stale)))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
