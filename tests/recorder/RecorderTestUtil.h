#pragma once

#include "QProjectSetting.h"
#include "QZVProjectSetting.h"
#include "ZvTestSupport.h"

namespace recordertest {

// A temporary home with fresh default settings installed for the panels to read.
class SettingsTest : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        m_settings = new QProjectSetting(); // the holder owns it
        m_settings->InitValues();
        QZVProjectSetting::projectInstance()->setProDataConfig(m_settings);
    }
    void TearDown() override
    {
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr); // deletes it
        m_settings = nullptr;
        TempHomeTest::TearDown();
    }
    QProjectSetting* m_settings = nullptr;
};

} // namespace recordertest
