/*
 * Checks that the pictures the format views need are present and can be loaded. One test walks the
 * shipped format configuration and loads each icon it names from the folders it is used from; the
 * other loads a fixed list of faces and checks that button strips divide evenly into their states.
 */
#include "QProjectConfig.h"

#include <QFile>
#include <QImage>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct FormatIconRef
{
    QString attribute;
    QString name;
    QString folder;
};

// Every icon name the shipped format configuration holds, with the folder
// the views load it from.
std::vector<FormatIconRef> shippedFormatIconRefs()
{
    std::vector<FormatIconRef> refs;
    QFile file(QZVProjectPath::getResourcePath(QString()) + "/config/FormatConfig.xml");
    // An unreadable file gives an empty list, which the test's check on the number of entries
    // turns into a failure.
    if (!file.open(QIODevice::ReadOnly))
        return refs;
    QXmlStreamReader xml(&file);
    // atEnd() is also true after a parse error, so a broken file ends the loop; hasError() below
    // tells the two apart.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        // One name yields two entries, as the same icon must exist in both folders.
        if (a.hasAttribute("icon")) {
            const QString v = a.value("icon").toString();
            refs.push_back({"icon", v, "/image/Format/icon/"});
            refs.push_back({"icon", v, "/image/icon/"});
        }
        if (a.hasAttribute("subIcon"))
            refs.push_back({"subIcon", a.value("subIcon").toString(), "/image/icon/"});
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return refs;
}

} // namespace

TEST(FormatIcons, EveryConfiguredIconLoadsFromItsFolder)
{
    const std::vector<FormatIconRef> refs = shippedFormatIconRefs();
    // 27 media types, each with a tile, a file-type and a sub-type icon.
    ASSERT_GE(refs.size(), 27u * 3u);
    const QString res = QZVProjectPath::getResourcePath(QString());
    for (const FormatIconRef& r : refs) {
        SCOPED_TRACE((r.attribute + "=" + r.name + " in " + r.folder).toStdString());
        // With an empty name the path would be the bare folder, so this stops with a clearer
        // message.
        ASSERT_FALSE(r.name.isEmpty());
        const QImage img(res + r.folder + r.name);
        ASSERT_FALSE(img.isNull());
        EXPECT_GE(img.width(), 32);
        EXPECT_EQ(img.width(), img.height());
    }
}

TEST(FormatIcons, FormatViewFacesLoadUnderTheirExactNames)
{
    struct Face
    {
        const char* path;
        int states; // button strips hold four states side by side
    };
    // The spelling counts, including "format" beside "Format_Dlg", on file systems that tell case
    // apart.
    const Face faces[] = {
        {"/image/icon/def_type_icon.png", 1},          {"/image/icon/def_subType_icon.png", 1},
        {"/image/format/btn_costom_delete.png", 4},    {"/image/format/btn_edit.png", 4},
        {"/image/Format_Dlg/btn_video.png", 4},        {"/image/Format_Dlg/btn_audio.png", 4},
        {"/image/Format_Dlg/btn_audio_only.png", 4},   {"/image/SettingDlg/btn_tab_left.png", 4},
        {"/image/SettingDlg/btn_tab_middle.png", 4},   {"/image/SettingDlg/btn_tab_right.png", 4},
    };
    const QString res = QZVProjectPath::getResourcePath(QString());
    for (const Face& f : faces) {
        SCOPED_TRACE(f.path);
        const QImage img(res + f.path);
        ASSERT_FALSE(img.isNull());
        // A strip 380 wide gives four states of 95; at 382 two columns would be left over.
        EXPECT_EQ(0, img.width() % f.states);
    }
}
