#pragma once

// A video format manager over the picker's fixture files (template, custom,
// recent and, when given, current format) in a temporary home.
#include "MediaFormatRecords.h"
#include "QProjectConfig.h"
#include "QZVFormatManager.h"

#include "ZvTestSupport.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace formatpicker {

inline QString pickerFormatDir()
{
    return QZVProjectPath::getAppDataPath(QString(), QString()) + "/format/";
}

inline QString pickerFixture(const QString& name)
{
    return zvtest::sourceDir() + "/tests/preferences/fixtures/picker/" + name;
}

// The fixture tree followed by the shipped template's value lists.
inline QByteArray pickerTemplateText()
{
    const QByteArray shipped = zvtest::readBytes(QZVProjectPath::getResourcePath() + "/config/FormatConfig.xml");
    const int tail = shipped.indexOf("</Encoders>");
    return zvtest::readBytes(pickerFixture("FormatConfig.head.xml"))
           + (tail < 0 ? QByteArray("</Encoders></root>") : shipped.mid(tail + int(qstrlen("</Encoders>"))));
}

class PickerFilesTest : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        zvtest::TempHomeTest::SetUp();
        QDir().mkpath(pickerFormatDir());
        ASSERT_TRUE(zvtest::writeFile(templatePath(), pickerTemplateText()));
        for (const char* name : {"FormatCostom.xml", "FormatRecent.xml"})
            ASSERT_TRUE(QFile::copy(pickerFixture(name), file(name)));
    }

    QString file(const QString& name) const { return pickerFormatDir() + name; }
    QString templatePath() const { return pickerFormatDir() + "PickerConfig.xml"; }

    // "categorie/mediaType/encoder" as the current format of the next manager.
    void writeCurrent(const QString& category, const QString& media, const QString& encoder)
    {
        const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><Current><format "
                                            "categorie=\"%1\" mediaType=\"%2\" encoder=\"%3\"/></Current></root>\n")
                                 .arg(category, media, encoder);
        ASSERT_TRUE(zvtest::writeFile(file("FormatCurrent.xml"), text.toUtf8()));
    }

    std::unique_ptr<QZVFormatManager> makeManager()
    {
        return std::make_unique<QZVFormatManager>(nullptr, QZVFormatManager::FormatFilters(0x18), templatePath(),
                                                  file("FormatCostom.xml"), file("FormatRecent.xml"),
                                                  file("FormatCurrent.xml"));
    }
};

// A node of the manager's tree by "category/media/encoder" (fewer parts: a
// higher node); custom formats under "Custom/<media>/<name>".
inline QFEBaseChunk* pickerNode(QZVFormatManager& manager, const QStringList& path)
{
    QFEBaseChunk* node = path.value(0) == "Custom" ? manager.CostomList()->rootChunk()
                                                    : manager.getRootNode()->getChildByName(path.value(0));
    for (int i = 1; node && i < path.size(); ++i)
        node = node->getChildByName(path[i]);
    return node;
}

// The value of an XPath expression in a file, through xmllint.
inline QString pickerXpath(const QString& file, const QString& expression)
{
    const zvtest::RunResult r = zvtest::run("xmllint", {"--xpath", expression, file});
    return r.exitCode == 0 ? QString::fromUtf8(r.out).trimmed() : QStringLiteral("<xmllint failed>");
}

} // namespace formatpicker
