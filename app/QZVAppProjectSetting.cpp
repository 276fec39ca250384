/*
 * Adds the service and window-place groups to the base project settings, resetting them to
 * defaults and binding each field to its section and key.
 */
#include "QZVAppProjectSetting.h"

void QZVAppProjectSetting::InitValues()
{
    QProjectSetting::InitValues();
    q_services.Reset();
    q_window.Reset();
}

void QZVAppProjectSetting::BindValues()
{
    QProjectSetting::BindValues();
    const QString s = "SERVICES";
    // The type tag has to match the C++ type of the field whose address is passed. Renaming a key
    // cuts the field off from values already saved under the old name.
    m_setting.Bind(s, "s_ga_endpoint", SETTING_VAL_STRING, &q_services.strGAEndpoint);
    m_setting.Bind(s, "s_ga_measurement_id", SETTING_VAL_STRING, &q_services.strGAMeasurementId);
    m_setting.Bind(s, "s_ga_api_secret", SETTING_VAL_STRING, &q_services.strGAApiSecret);
    m_setting.Bind(s, "s_ga_legacy_id", SETTING_VAL_STRING, &q_services.strGALegacyId);
    m_setting.Bind(s, "b_ga_enabled", SETTING_VAL_BOOL, &q_services.bGAEnabled);
    m_setting.Bind(s, "s_ga_install_id", SETTING_VAL_STRING, &q_services.strGAInstallId);
    m_setting.Bind(s, "s_update_feed_url", SETTING_VAL_STRING, &q_services.strUpdateFeedUrl);
    const QString w = "WINDOW";
    m_setting.Bind(w, "b_main_pos_saved", SETTING_VAL_BOOL, &q_window.bMainPosSaved);
    m_setting.Bind(w, "pos_main", SETTING_VAL_POINT, &q_window.posMain);
}
