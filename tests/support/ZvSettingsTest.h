#pragma once

// Header only: the test programs that use it link the settings library,
// the support library does not.

#include "QProjectSetting.h"
#include "QZVProjectSetting.h"
#include "ZvTestSupport.h"

namespace zvtest {

// A temporary home with fresh default settings installed for the code under
// test to read.
class SettingsTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        m_settings = new QProjectSetting(); // the holder owns it
        // Installing it loads its defaults.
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

} // namespace zvtest
