#pragma once

#include "QProjectSetting.h"

// The outside services the application may talk to. Everything is empty and
// off by default: nothing is sent and no update feed is read until a user or
// an administrator sets these keys in ProjectDatas.xml (section SERVICES).
struct ServicesSetting
{
    QString strGAEndpoint;       // s_ga_endpoint: collector base URL (http or https)
    QString strGAMeasurementId;  // s_ga_measurement_id
    QString strGAApiSecret;      // s_ga_api_secret: never logged
    QString strGALegacyId;       // s_ga_legacy_id
    bool bGAEnabled = false;     // b_ga_enabled
    QString strGAInstallId;      // s_ga_install_id: made once, then kept
    QString strUpdateFeedUrl;    // s_update_feed_url: an https address

    void Reset() { *this = ServicesSetting(); }
};

// Where the main window stood when it last moved in its normal form (section
// WINDOW); the next start opens it there.
struct WindowPlaceSetting
{
    bool bMainPosSaved = false; // b_main_pos_saved
    QPoint posMain;             // pos_main: the frame's top-left

    void Reset() { *this = WindowPlaceSetting(); }
};

// The recorder's settings object with the services section added.
class QZVAppProjectSetting : public QProjectSetting
{
public:
    QZVAppProjectSetting() {}

    void InitValues() override;
    void BindValues() override;

    ServicesSetting q_services;
    WindowPlaceSetting q_window;
};
