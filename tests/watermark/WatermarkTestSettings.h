#pragma once

// A settings object installed the way the application installs it, with a
// 1920 x 1080 screen record area, under the test's own home.
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QZVProjectSetting.h"
#include "ZvSkinFonts.h"
#include "ZvTestSupport.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace wmtest {

class WatermarkTest : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        zvtest::TempHomeTest::SetUp();
        zvLoadSkinFonts();
        settings = new QProjectSetting();
        settings->loadAppPath();
        QZVProjectSetting::projectInstance()->setProDataConfig(settings);
        settings->n_record_mode = RecordMode_Screen;
        settings->q_record.posRec = QPoint(0, 0);
        settings->q_record.szRec = QSize(1920, 1080);
    }
    void TearDown() override
    {
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        settings = nullptr;
        zvtest::TempHomeTest::TearDown();
    }
    // Writes ProjectDatas.xml and returns its path.
    QString save()
    {
        settings->saveValues();
        return QZVProjectPath::getAppDataPath(QString(), QString()) + "/ProjectDatas.xml";
    }
    // A picture file of the given size in the test's home.
    QString picture(int w, int h, const char* name = "pic.png")
    {
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(QColor(200, 40, 40));
        const QString path = homePath() + "/" + name;
        img.save(path);
        return path;
    }
    QProjectSetting* settings = nullptr;
};

// The bounding box of the pixels that differ from the background colour at
// the same place in `clean`.
inline QRect changedArea(const QImage& drawn, const QImage& clean)
{
    QRect box;
    const int h = std::min(drawn.height(), clean.height());
    const int w = std::min(drawn.width(), clean.width());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (drawn.pixel(x, y) != clean.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace wmtest
