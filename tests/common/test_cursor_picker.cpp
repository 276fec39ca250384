/*
 * Drives the cursor picker on the shipped Cursor folders and checks its cells, its click signal,
 * where an added picture is stored and how a folder is scanned. A subclass answers the file dialog
 * with a preset path, so a click on the add cell runs without a user. Clicks are made by invoking
 * OnClickItem by name with an index of the picker's own model, and a signal spy records what comes
 * out. Pictures made for the tests live in the fixture's home folder, while hashes of the resource
 * folder show whether it was written to.
 */
#include "IBaseChunk.h"
#include "QBaseDetailsModel.h"
#include "QCursorSelectDlg.h"
#include "QProjectConfig.h"
#include "ZvCursorImages.h"
#include "ZvTestSupport.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QImage>
#include <QSignalSpy>

namespace {

class Picker : public QCursorSelectDlg
{
public:
    using QCursorSelectDlg::QCursorSelectDlg;
    // Path returned as the user's choice; while it is empty the dialog counts as cancelled.
    QString next;
    int asked = 0;

protected:
    QString chooseImageFile() override
    {
        ++asked;
        return next;
    }
};

QString resCursorPicker(const QString& path)
{
    return QZVProjectPath::getResourcePath(QString()) + path;
}

// Every file under Resources/Cursor with its digest.
QMap<QString, QByteArray> snapshot()
{
    // Two snapshots are equal if paths and digests both match, so an added, removed or altered
    // file shows up.
    QMap<QString, QByteArray> m;
    QDirIterator it(resCursorPicker("/Cursor"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        m[p] = QCryptographicHash::hash(zvtest::readBytes(p), QCryptographicHash::Md5);
    }
    return m;
}

class CursorPicker : public zvtest::TempHomeTest
{
};

} // namespace

TEST_F(CursorPicker, CellsOfTheTwoFolders)
{
    Picker click(resCursorPicker("/Cursor/Click/"));
    // Seven pictures plus the add cell in row 7. This has to be an ASSERT because the lines below
    // index the rows directly.
    ASSERT_EQ(8u, click.rows()->size());
    // File names count from 1 and rows from 0: row 0 is 1.png, row 6 is 7.png.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(QString("%1/Cursor/Click/%2.png").arg(QZVProjectPath::getResourcePath(QString())).arg(i + 1),
                  QString::fromStdString((*click.rows())[i]->GetImage()));
    EXPECT_TRUE((*click.rows())[7]->GetImage().empty());
    EXPECT_TRUE(QString::fromStdString((*click.rows())[7]->getItemMakeImage()).endsWith("/image/cmb_add.png"));
    EXPECT_EQ(QSize(90, 46), click.size());

    Picker highlight(resCursorPicker("/Cursor/Hightlight/"));
    // Rows 4 to 6 of this folder carry a text starting with "0x" where the rows before them hold
    // something else; row 3 checks that border.
    for (int i = 4; i < 7; ++i)
        EXPECT_TRUE(QString::fromStdString((*highlight.rows())[i]->GetImage()).startsWith("0x")) << i;
    EXPECT_FALSE(QString::fromStdString((*highlight.rows())[3]->GetImage()).startsWith("0x"));

    // The extra parentheses make this an object; without them it would declare a function.
    Picker none((QString()));
    EXPECT_TRUE(none.rows()->empty());
}

TEST_F(CursorPicker, ClicksEmitAndHide)
{
    Picker p(resCursorPicker("/Cursor/Click/"));
    QSignalSpy spy(&p, &QCursorSelectDlg::emitCurrIndex);
    p.show();
    QMetaObject::invokeMethod(&p, "OnClickItem", Q_ARG(QModelIndex, p.model()->index(2, 0)));
    ASSERT_EQ(1, spy.count());
    EXPECT_EQ(2, spy.at(0).at(0).toInt());
    EXPECT_FALSE(spy.at(0).at(1).toBool());
    EXPECT_FALSE(p.isVisible());

    p.setSelectIndex(3);
    EXPECT_EQ(3, p.getSelectIndex());
    // With eight rows the valid range is 0 to 7, so 8 and -1 are both ignored and 3 stays
    // selected.
    p.setSelectIndex(8);
    p.setSelectIndex(-1);
    EXPECT_EQ(3, p.getSelectIndex());

    // A cancelled file dialog emits nothing and still hides.
    p.show();
    QMetaObject::invokeMethod(&p, "OnClickItem", Q_ARG(QModelIndex, p.model()->index(7, 0)));
    EXPECT_EQ(1, p.asked);
    EXPECT_EQ(1, spy.count());
    EXPECT_FALSE(p.isVisible());
}

TEST_F(CursorPicker, AddedPictureGoesToAppDataAndSurvivesBadChoices)
{
    const QMap<QString, QByteArray> before = snapshot();
    const QString folder = resCursorPicker("/Cursor/Click/");
    Picker p(folder);
    QSignalSpy spy(&p, &QCursorSelectDlg::emitCurrIndex);

    QImage mine(48, 48, QImage::Format_ARGB32);
    mine.fill(Qt::magenta);
    const QString chosen = homePath() + "/mine.png";
    ASSERT_TRUE(mine.save(chosen));
    p.next = chosen;
    QMetaObject::invokeMethod(&p, "OnClickItem", Q_ARG(QModelIndex, p.model()->index(7, 0)));
    ASSERT_EQ(1, spy.count());
    EXPECT_EQ(7, spy.at(0).at(0).toInt());
    EXPECT_TRUE(spy.at(0).at(1).toBool());
    // Picture numbers start at 1, so the add cell in row 7 is stored as picture 8.
    const QString stored = zvCursorImagePath(folder, 8);
    EXPECT_TRUE(stored.startsWith(QZVProjectPath::getAppDataPath(QString(), QString()))) << stored.toStdString();
    EXPECT_EQ(QColor(Qt::magenta), QImage(stored).pixelColor(3, 3));
    // Pictures the user never replaced still come from the resources.
    EXPECT_EQ(QString(folder + "3.png"), zvCursorImagePath(folder, 3));

    // Not a picture, or a file that cannot be read: the earlier picture stays.
    const QString text = homePath() + "/notes.png";
    zvtest::writeFile(text, "just some text");
    // The first path has a picture's suffix but text inside, the second does not exist. Neither
    // may emit, so the spy stays at the one signal from the good choice.
    for (const QString& bad : {text, homePath() + "/missing.png"}) {
        p.next = bad;
        QMetaObject::invokeMethod(&p, "OnClickItem", Q_ARG(QModelIndex, p.model()->index(7, 0)));
        EXPECT_EQ(1, spy.count());
        EXPECT_EQ(QColor(Qt::magenta), QImage(zvCursorImagePath(folder, 8)).pixelColor(3, 3));
    }
    EXPECT_EQ(before, snapshot());
}

TEST_F(CursorPicker, SubFolderPicturesAndModelFactory)
{
    const QString dir = homePath() + "/pics";
    QDir().mkpath(dir + "/deep");
    zvtest::writeFile(dir + "/a.png", "x");
    zvtest::writeFile(dir + "/deep/b.png", "x");
    zvtest::writeFile(dir + "/c.PNG", "x");
    zvtest::writeFile(dir + "/d.png.txt", "x");
    QStringList list;
    QCursorSelectDlg::addSubFolderImages(dir, list);
    list.sort();
    // The files hold just "x", so names alone decide. The match is case-sensitive and looks at the
    // end of the name, which drops c.PNG and d.png.txt; the subfolder is searched too.
    EXPECT_EQ(QStringList({dir + "/a.png", dir + "/deep/b.png"}), list);
    // A missing folder adds nothing, and the list passed in keeps its two earlier entries.
    QCursorSelectDlg::addSubFolderImages(dir + "/none", list);
    EXPECT_EQ(2, list.size());

    // Static, so the lambda can count without capturing anything.
    static int made = 0;
    QCursorSelectDlg::setModelFactory([](QObject* parent) -> QBaseDetailsModel* {
        ++made;
        return new QBaseDetailsModel(parent);
    });
    {
        Picker p(resCursorPicker("/Cursor/Click/"));
        EXPECT_EQ(8, p.model()->rowCount());
    }
    // The factory is shared by later pickers, so it has to be removed before the test ends.
    QCursorSelectDlg::setModelFactory(nullptr);
    EXPECT_EQ(1, made);
}
