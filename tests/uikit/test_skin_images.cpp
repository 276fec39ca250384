// Skin images: the controls that show one resource share one decoded picture;
// a file outside the resources is read again when it changed.
#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "ZvTestSupport.h"

#include <QFileInfo>
#include <QTemporaryDir>

TEST(SkinImages, ControlsShowingOneResourceShareItsPicture)
{
    const QString face = QZVProjectPath::getResourcePath("/image/btn_close.png");
    ASSERT_TRUE(QFileInfo::exists(face)) << face.toStdString();
    QZVBaseButton a, b;
    ASSERT_TRUE(a.setButtonImage(face, true));
    ASSERT_TRUE(b.setButtonImage(face, true));
    ASSERT_TRUE(a.getButtonImage() && b.getButtonImage());
    // Equal cache keys mean shared pixel data; two separate decodes of the same file would have
    // equal pixels but different keys.
    EXPECT_EQ(a.getButtonImage()->cacheKey(), b.getButtonImage()->cacheKey()) << "decoded twice";
    EXPECT_EQ(2.0, a.getButtonImage()->devicePixelRatio());
    EXPECT_EQ(QImage(face), *a.getButtonImage());
    // The strip holds four faces side by side at a pixel ratio of 2, so one face is an eighth of
    // the width and half of the height.
    EXPECT_EQ(QSize(QImage(face).width() / 8, QImage(face).height() / 2), a.size());
}

TEST(SkinImages, AFileOutsideTheResourcesIsReadAgainWhenItChanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("face.png");
    QImage picture(64, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path));
    QZVBaseButton a;
    ASSERT_TRUE(a.setButtonImage(path, true));
    // Same path and same size, so only a check of the file itself can reveal the new content. The
    // first button must keep its red picture.
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(path));
    QZVBaseButton b;
    ASSERT_TRUE(b.setButtonImage(path, true));
    ASSERT_TRUE(a.getButtonImage() && b.getButtonImage());
    // Forces the alpha byte to opaque, so the comparison is about the colour alone.
    EXPECT_EQ(qRgb(255, 0, 0), a.getButtonImage()->pixel(0, 0) | 0xFF000000);
    EXPECT_EQ(qRgb(0, 255, 0), b.getButtonImage()->pixel(0, 0) | 0xFF000000);
}
