// The format area of the preferences: the category tab bar over the grid of
// format tiles, on a format tree built here and on the shipped one.
#include "MediaFormatRecords.h"
#include "QFormatType.h"
#include "QFormatWidget.h"
#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "QZVFormatManager.h"
#include "QZVListView.h"
#include "ZvTestSupport.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace MEDIA_FORMAT;

namespace {

// The sort id is set after AddChild, so the value passed here is the one that stands. Nothing here
// deletes the node; the raw pointer goes back to the caller, who can set further flags on it.
template <class T>
T* addChild(QFEBaseChunk* parent, const QString& name, int sortId, const QString& icon = QString())
{
    auto* c = new T();
    c->setName(name);
    c->setIcon(icon);
    parent->AddChild(c, false);
    c->setSortId(sortId);
    return c;
}

// A media type with one encoder, so the grid takes it.
QMediaTypeChunk* addMediaType(QFEBaseChunk* category, const QString& name, int sortId, const QString& icon)
{
    auto* m = addChild<QMediaTypeChunk>(category, name, sortId, icon);
    addChild<MediaEncoderChunk>(m, name + " encoder", 0);
    return m;
}

// Categories "Video", "Device", "Same as source" and the "Custom" root.
struct Tree
{
    // The root is held by value and the four pointers lead into its tree, so a Tree must outlive a
    // widget that shows it. The tests declare it first, which destroys it last.
    QFEBaseChunk root;
    QFEBaseChunk* video;
    QFEBaseChunk* device;
    QFEBaseChunk* sameAsSource;
    QFEBaseChunk* custom;

    // Sort ids differ from the order of adding on purpose: MP4 is added first with id 1 and AVI
    // second with id 0, so a grid that kept the order of adding would fail the checks.
    Tree()
    {
        video = addChild<QCategorieChunk>(&root, "Video", 1);
        addMediaType(video, "MP4", 1, "mp4");
        addMediaType(video, "AVI", 0, "avi");
        addMediaType(video, "MKV", 2, "mkv");
        // This entry and the next two are media types the grid must leave out, each for one
        // reason: marked as source file, without an encoder, and not shown.
        addMediaType(video, "Source", 3, "mp4")->sourceFile = true;
        addChild<QMediaTypeChunk>(video, "Empty", 4, "mp4");
        addMediaType(video, "Hidden", 5, "mp4")->setShow(false);

        device = addChild<QCategorieChunk>(&root, "Device", 2);
        // Device tiles are encoders, one level deeper than the media types of Video. Apple has
        // group id 2 and Android 1, so the group order can be told from the encoders' own ids.
        auto* apple = addChild<QMediaTypeChunk>(device, "Apple", 2, "apple");
        addChild<MediaEncoderChunk>(apple, "iPhone 12", 1);
        addChild<MediaEncoderChunk>(apple, "iPad", 0);
        addChild<MediaEncoderChunk>(apple, "Apple Lossless", 2)->lossless = true;
        addChild<MediaEncoderChunk>(apple, "Apple Source", 3)->sourceFile = true;
        auto* android = addChild<QMediaTypeChunk>(device, "Android", 1, "android");
        addChild<MediaEncoderChunk>(android, "Galaxy S", 5);

        sameAsSource = addChild<QCategorieChunk>(&root, "Same as source", 3);
        addMediaType(sameAsSource, "MOV", 0, "mov");

        custom = addChild<QFEBaseChunk>(&root, "Custom", 4);
        addMediaType(custom, "WEBM", 0, "webm");
        addChild<QMediaTypeChunk>(custom, "NoFormats", 1, "mp4");
    }
};

// Reads the names through the model the view itself uses, so the list has the order and the
// filtering that a user sees.
QStringList tileNames(QFormatWidget& w)
{
    QStringList names;
    QAbstractItemModel* m = w.listView()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        names << m->index(r, 0).data(Qt::DisplayRole).toString();
    return names;
}

// Both sides of a comparison are brought to one pixel format, so equality depends on the picture
// and not on how the file was stored.
QImage resourceImage(const QString& path)
{
    return QImage(QZVProjectPath::getResourcePath() + path).convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(FormatTypeBar, TabsFacesAndChoice)
{
    QFormatType bar;
    std::vector<std::string> names{"Video", "Device", "General Audio", "Audio"};
    bar.createTypeBtn(names);
    bar.RefreshBtn(true);
    bar.resize(596, 204);
    // A child of an unshown widget reports isVisible() as false, so the bar has to be shown before
    // the visible tabs are collected below.
    bar.show();
    const QList<QZVBaseButton*>& tabs = bar.buttons();
    ASSERT_EQ(4, tabs.size());
    QStringList shown;
    for (QZVBaseButton* t : tabs) {
        EXPECT_EQ(QSize(95, 25), t->size()) << t->text().toStdString();
        EXPECT_TRUE(t->isCheckable());
        if (t->isVisible())
            shown << t->text();
    }
    EXPECT_EQ(QStringList({"Video", "Device", "Audio"}), shown);
    auto face = [](QZVBaseButton* b) { return b->getButtonImage()->convertToFormat(QImage::Format_ARGB32); };
    const QImage left = resourceImage("/image/SettingDlg/btn_tab_left.png");
    const QImage middle = resourceImage("/image/SettingDlg/btn_tab_middle.png");
    const QImage right = resourceImage("/image/SettingDlg/btn_tab_right.png");
    // Were the two end faces the same picture, or both failed to load, the face checks below could
    // not tell a left tab from a right one.
    ASSERT_NE(left, right);
    // Faces follow the position among all the tabs, hidden ones included: the hidden "General
    // Audio" takes a middle face, and "Audio" the right one as the last of four.
    EXPECT_EQ(left, face(tabs[0]));
    EXPECT_EQ(middle, face(tabs[1]));
    EXPECT_EQ(middle, face(tabs[2]));
    EXPECT_EQ(right, face(tabs[3]));

    // Nothing is chosen yet; a hidden tab can still be chosen.
    EXPECT_EQ(QString(), bar.GetCheckType());
    QSignalSpy changes(&bar, &QFormatType::emitTypeChange);
    bar.setCheckType("Device");
    ASSERT_EQ(1, changes.count());
    EXPECT_EQ(QString("Device"), changes.takeFirst().at(0).toString());
    // The chosen tab is disabled until another one is chosen. Choosing it again, or giving a name
    // that no tab has, emits nothing.
    EXPECT_FALSE(tabs[1]->isEnabled());
    bar.setCheckType("Device");
    bar.setCheckType("Nowhere");
    EXPECT_EQ(0, changes.count());
    bar.setCheckType("General Audio");
    EXPECT_EQ(1, changes.count());
    EXPECT_EQ(QString("General Audio"), bar.GetCheckType());
    EXPECT_TRUE(tabs[1]->isEnabled());
    EXPECT_FALSE(tabs[1]->isChecked());

    // RefreshBtn(false) shows only the audio tab.
    bar.RefreshBtn(false);
    EXPECT_FALSE(tabs[0]->isVisible());
    EXPECT_TRUE(tabs[2]->isVisible());

    // A second call replaces the tabs; a single name takes the left face.
    QPointer<QZVBaseButton> old = tabs[0];
    std::vector<std::string> one{"Video"};
    bar.createTypeBtn(one);
    EXPECT_TRUE(old.isNull());
    ASSERT_EQ(1, bar.buttons().size());
    EXPECT_EQ(left, face(bar.buttons()[0]));
    EXPECT_EQ(QString(), bar.GetCheckType());
}

TEST(FormatIconList, GridsOfEachKindOfNode)
{
    Tree t;
    QFormatWidget w;
    w.resize(500, 300);
    QSignalSpy nodes(&w, &QBaseFormatView::emitCurNodeChange);

    // The tab bar drives the grid, as on the Video page.
    QFormatType bar;
    std::vector<std::string> categories{"Video", "Device"};
    bar.createTypeBtn(categories);
    // The lambda holds references to the widget and the tree. The bar is declared after both and
    // so is destroyed before them. The call is direct, so the grid is already filled when
    // setCheckType returns.
    QObject::connect(&bar, &QFormatType::emitTypeChange,
                     [&](QString name) { w.parentNodeChange(t.root.getChildByName(name)); });
    bar.setCheckType("Video");
    EXPECT_EQ(QStringList({"AVI", "MP4", "MKV"}), tileNames(w));
    EXPECT_EQ(t.video, w.parentNode());
    EXPECT_FALSE(t.video->GetChildByIndex(0)->getBoolValue("Device"));

    // Device: every shown encoder of every group, lossless and same-as-source
    // ones left out, ordered by group then by their own sort id.
    bar.setCheckType("Device");
    // The group comes before the encoder's own id: Galaxy S leads with id 5 because Android has
    // group id 1, then Apple's iPad (0) and iPhone 12 (1) follow.
    EXPECT_EQ(QStringList({"Galaxy S", "iPad", "iPhone 12"}), tileNames(w));
    EXPECT_TRUE(t.device->GetChildByIndex(0)->GetChildByIndex(0)->getBoolValue("Device"));

    w.parentNodeChange(t.sameAsSource);
    // The category does hold MOV with an encoder, yet its grid stays empty. parentNode() still
    // moves to it, which the custom step below relies on.
    EXPECT_EQ(QStringList(), tileNames(w));

    // Custom: its formats, the parent kept, no tile chosen.
    w.parentNodeChange(t.custom);
    EXPECT_EQ(QStringList({"WEBM"}), tileNames(w));
    // The custom root fills the grid without becoming the parent node, so the category shown
    // before it is still reported.
    EXPECT_EQ(t.sameAsSource, w.parentNode());
    EXPECT_EQ(QString(), w.GetCurrentNodeName());

    // A click reports the tile; an empty grid reports nothing.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.parentNodeChange(t.video);
    QZVListView* list = w.listView();
    // Lays the tiles out at once instead of in a delayed pass, so that visualRect gives the place
    // of the new tiles.
    list->doItemsLayout();
    const QRect tile = list->visualRect(list->model()->index(1, 0));
    EXPECT_EQ(QSize(147, 46), tile.size());
    // Drops what the node changes above have emitted, so the count below belongs to the click
    // alone. Row 1 is MP4, after AVI.
    nodes.clear();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, tile.center());
    ASSERT_EQ(1, nodes.count());
    EXPECT_EQ(QString("MP4"), nodes.takeFirst().at(0).value<QFEBaseChunk*>()->Name());
    w.parentNodeChange(nullptr);
    EXPECT_EQ(nullptr, w.parentNode());
    EXPECT_EQ(0, list->model()->rowCount());
    // Clicks the spot where MP4 was. The count of zero also covers the change to the null node,
    // which must not report a tile either.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, tile.center());
    EXPECT_EQ(0, nodes.count());
}

TEST(FormatIconList, CurrentFormatChoosesItsTile)
{
    zvtest::TempHome home;
    const QString dir = QZVProjectPath::getAppDataPath(QString(), QString()) + "/format/";
    QZVFormatManager manager(nullptr, QZVFormatManager::FormatFilters(0x2),
                             QZVProjectPath::getResourcePath() + "/config/FormatConfig.xml", dir + "c.xml",
                             dir + "r.xml", dir + "cur.xml");
    ASSERT_NE(nullptr, manager.getRootNode());
    Tree t;
    // The link has no name or content; the cases only switch between its address and null.
    QFEBaseChunk link;
    QFormatWidget w;
    w.setFormatManager(&manager);
    QFEFormatChunk current;
    w.SetCurrentFormat(&current);

    // Each case gives the current format, whether it has a link, the node to show and the tile
    // expected, where an empty name means no tile. A linked custom Apple format expects MP4 in the
    // Video grid, which has no Apple tile, while "iPhone 12 Pro" expects the tile "iPhone 12" in
    // the Device grid.
    const struct
    {
        const char* categorie;
        const char* mediaType;
        const char* encoder;
        bool linked;
        QFEBaseChunk* node;
        const char* chosen;
    } cases[] = {
        {"Video", "AVI", "", false, t.video, "AVI"},
        {"Device", "Apple", "iPad", false, t.device, "iPad"},
        {"Video", "Absent", "", false, t.video, ""},
        // Custom formats: the media type of the shipped tree decides.
        {"Custom", "MKV", "My MKV", true, t.video, "MKV"},
        {"Custom", "Apple", "iPhone", true, t.video, "MP4"},
        {"Custom", "Apple", "iPhone 12 Pro", true, t.device, "iPhone 12"},
        // Without an encoder link the category counts as "Video".
        {"Custom", "Apple", "iPhone", false, t.device, ""},
        {"Custom", "AVI", "iPhone", false, t.video, "AVI"},
    };
    for (const auto& c : cases) {
        // The widget was given the address of this object once, before the loop, so changing the
        // fields in place is enough. They must be set before the node change, since the tile is
        // chosen during it.
        current.categorie = c.categorie;
        current.mediaType = c.mediaType;
        current.encoder = c.encoder;
        current.setSourceChunk(c.linked ? &link : nullptr);
        // Empties the grid first, so a tile chosen by the case before cannot pass for the result
        // of this one.
        w.parentNodeChange(nullptr);
        w.parentNodeChange(c.node);
        EXPECT_EQ(QString(c.chosen), w.GetCurrentNodeName()) << c.categorie << "/" << c.mediaType << "/" << c.encoder;
    }

    current.setSourceChunk(nullptr);
    EXPECT_EQ(QString("Video"), w.GetCategoryOfCustomFormat(&current));
    EXPECT_EQ(QString("Video"), w.GetCategoryOfCustomFormat(nullptr));
    current.setSourceChunk(&link);
    // With a link, the category comes from where the manager's tree keeps the media type: Android
    // lies under Device and MP3 under Audio.
    current.mediaType = "Android";
    EXPECT_EQ(QString("Device"), w.GetCategoryOfCustomFormat(&current));
    current.mediaType = "MP3";
    EXPECT_EQ(QString("Audio"), w.GetCategoryOfCustomFormat(&current));
    QFormatWidget noManager;
    // The same MP3 format that gave "Audio" above gives "Video" here, as there is no manager whose
    // tree could be searched.
    EXPECT_EQ(QString("Video"), noManager.GetCategoryOfCustomFormat(&current));
}

TEST(FormatIconList, OnlySelectedAndHoveredTilesShowTheirIconAsStored)
{
    Tree t;
    QFormatWidget w;
    w.resize(520, 200);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.parentNodeChange(t.video);
    QZVListView* list = w.listView();
    list->doItemsLayout();
    QAbstractItemModel* m = list->model();
    // Row 0 becomes the selected tile and the mouse move below makes row 1 the hovered one. Row 2
    // stays plain and is expected to show inverted colours.
    list->setCurrentIndex(m->index(0, 0));
    const QRect hovered = list->visualRect(m->index(1, 0));
    QTest::mouseMove(list->viewport(), hovered.center());
    ASSERT_EQ(1, w.tileDelegate()->hoverRow());

    const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The picture is taken of the whole widget while visualRect counts from the list's viewport,
    // so this offset joins the two.
    const QPoint origin = list->viewport()->mapTo(&w, QPoint(0, 0));
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const QString iconName = m->index(row, 0).data(Qt::DecorationRole).toString();
        const QImage icon = resourceImage("/image/Format/icon/" + iconName);
        ASSERT_FALSE(icon.isNull());
        // An opaque, flat spot of the stored icon, found in the picture itself.
        QPoint spot(-1, -1);
        // The margin of 4 keeps the 7 by 7 patch, 3 pixels to each side, inside the icon. A
        // negative x means that nothing is found yet, and it ends both loops once a spot is set.
        for (int y = 4; y < icon.height() - 4 && spot.x() < 0; y += 2)
            for (int x = 4; x < icon.width() - 4 && spot.x() < 0; x += 2) {
                const QRgb c = icon.pixel(x, y);
                bool flat = qAlpha(c) == 255;
                for (int dy = -3; dy <= 3 && flat; ++dy)
                    for (int dx = -3; dx <= 3 && flat; ++dx)
                        flat = icon.pixel(x + dx, y + dy) == c;
                // Far from its own inverse, so the two tell apart.
                const int apart = qAbs(2 * qRed(c) - 255) + qAbs(2 * qGreen(c) - 255) + qAbs(2 * qBlue(c) - 255);
                // A channel c lies |2c - 255| from its inverse. Mid grey 128 gives 1 per channel,
                // 3 in all, and is rejected; pure white gives 765.
                if (flat && apart > 200)
                    spot = QPoint(x, y);
            }
        ASSERT_GE(spot.x(), 0);
        const QRgb stored = icon.pixel(spot);
        const QRect r = list->visualRect(m->index(row, 0)).translated(origin);
        // The icon is expected at half size, centred in the left 40 pixels of the tile. A 64-pixel
        // icon is drawn 32 wide from x = 4, so a spot at 20 lands at 4 + 10 = 14.
        const int x = r.x() + (40 - icon.width() / 2) / 2 + spot.x() / 2;
        const int y = r.y() + (r.height() - icon.height() / 2) / 2 + spot.y() / 2;
        const QRgb seen = shot.pixel(x, y);
        auto dist = [](QRgb a, QRgb b) {
            return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
        };
        const QRgb inverted = qRgb(255 - qRed(stored), 255 - qGreen(stored), 255 - qBlue(stored));
        const bool asStored = row < 2;
        // Asks which of the two colours is nearer instead of asking for an equal one, so small
        // changes from scaling do not matter.
        EXPECT_LT(dist(seen, asStored ? stored : inverted), dist(seen, asStored ? inverted : stored))
            << std::hex << seen << " stored " << stored;
    }
}
