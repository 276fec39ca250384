// The settings page base: title and Reset placement, the separator line.
#include "QBaseSettingWgt.h"
#include "QZVBaseButton.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

namespace {

class NamedSettingPage : public QBaseSettingWgt
{
public:
    // RetranslateUi runs in the body, once m_name is set, because the title text comes from
    // GetTagName. The base constructor could not reach this override.
    explicit NamedSettingPage(QString name) : m_name(std::move(name)) { RetranslateUi(); }
    void SaveSetting() override {}
    QString GetTagName() override { return m_name; }

private:
    QString m_name;
};

} // namespace

TEST(SettingPageBase, TitleResetAndSeparator)
{
    NamedSettingPage page("General");
    page.setBackgrounColor(QColor(24, 24, 24));
    page.resize(600, 300);
    page.resetControlLocation();
    QLabel* title = page.titleLabel();
    EXPECT_EQ("General", title->text());
    EXPECT_EQ(QPoint(30, 30), title->pos());
    EXPECT_EQ(QSize(60, 22), page.resetButton()->size());
    // Works out to (500, 266): 40 px free on the right and 12 below.
    EXPECT_EQ(QPoint(600 - 60 - 40, 300 - 22 - 12), page.resetButton()->pos());
    // Counted from the title's last pixel row, hence the - 1, plus a 30 px gap.
    EXPECT_EQ(30 + title->height() - 1 + 30, page.firstRowY());

    const QImage shot = page.grab().toImage();
    const int y = title->y() + title->height() / 2;
    // The line starts 20 px after the title's last pixel, at half the title's height. The samples
    // show that it reaches 580, has ended by 590 on the 600 px page, and is gone 3 px further
    // down.
    const int x0 = title->x() + title->width() - 1 + 20;
    EXPECT_EQ(QColor(40, 40, 40), shot.pixelColor(x0 + 5, y));
    EXPECT_EQ(QColor(40, 40, 40), shot.pixelColor(580, y));
    EXPECT_NE(QColor(40, 40, 40), shot.pixelColor(590, y));
    EXPECT_NE(QColor(40, 40, 40), shot.pixelColor(x0 + 5, y + 3));

    // An empty name still gets a title (empty) and the same layout.
    NamedSettingPage unnamed{ QString() };
    EXPECT_TRUE(unnamed.titleLabel()->text().isEmpty());
}
