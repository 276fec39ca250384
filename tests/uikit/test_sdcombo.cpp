// Styled combo box with delegate popup, offscreen.
#include "QZVBaseButton.h"
#include "QZVSDComboBox.h"
#include "ZvTestSupport.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>

namespace {
// Paints one popup row through the delegate onto a black 100 by 25 image, without opening a popup.
// The tests sample the pixel at (98, 12), near the right edge and clear of the short texts, so
// they see the row background.
QImage paintRow(QComboBoxItemDelegate& d, QAbstractItemModel& model, int row, bool selected)
{
    QImage img(100, 25, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    QStyleOptionViewItem opt;
    opt.rect = QRect(0, 0, 100, 25);
    opt.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
    d.paint(&p, opt, model.index(row, 0));
    p.end();
    return img;
}
} // namespace

TEST(SDComboBox, PopupIsAtLeastTheItemWidth)
{
    QZVSDComboBox combo;
    combo.resize(120, 26);
    QStyleOptionComboBox opt;
    // Copies the combo's rectangle of 120 by 26 into the option, which is where the style gets the
    // minimum popup width from.
    opt.initFrom(&combo);
    auto popupRect = [&] {
        return combo.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxListBoxPopup, &combo);
    };
    EXPECT_EQ(combo.comboboxStyle(), combo.style());
    EXPECT_EQ(120, popupRect().width());
    combo.setItemWidth(300);
    // The popup is the combo's rectangle widened to the item width; its height stays 26.
    EXPECT_EQ(QRect(0, 0, 300, 26), popupRect());
    // An item width below the combo's own has no effect: the wider of 50 and 120 wins.
    combo.setItemWidth(50);
    EXPECT_EQ(120, popupRect().width());
    // 0 asks Qt for a plain drop-down list instead of a menu-like popup over the combo.
    EXPECT_EQ(0, combo.style()->styleHint(QStyle::SH_ComboBox_Popup, &opt, &combo));
    EXPECT_EQ(10, combo.style()->pixelMetric(QStyle::PM_ComboBoxFrameWidth, &opt, &combo));
    EXPECT_EQ(0, combo.style()->pixelMetric(QStyle::PM_MenuHMargin, &opt, &combo));
}

TEST(SDComboBox, ConstructionAndFace)
{
    QZVSDComboBox combo;
    EXPECT_FALSE(combo.isEditable());
    EXPECT_EQ(nullptr, combo.lineEdit());
    EXPECT_EQ(Qt::ScrollBarAsNeeded, combo.view()->verticalScrollBarPolicy());
    combo.addItems({"MP4", "MKV"});
    EXPECT_EQ("MP4", combo.drawText());
    EXPECT_EQ("MP4", combo.toolTip());
    combo.setCurrentIndex(1);
    EXPECT_EQ("MKV", combo.drawText());
    // The delegate keeps its own copy of the current row, which must follow the combo's index
    // because the row highlight is painted from it.
    EXPECT_EQ(1, combo.comboBoxItemDelegate()->currentRow());

    // A face image that does not load leaves the standard painting.
    combo.setBackgroundImage("/nonexistent/face.png");
    EXPECT_FALSE(combo.isCustomDraw());
    EXPECT_TRUE(combo.assembledStyleSheet().isEmpty());
    QTemporaryDir dir;
    QImage face(160, 52, QImage::Format_ARGB32);
    face.fill(Qt::gray);
    ASSERT_TRUE(face.save(dir.path() + "/face.png"));
    combo.setBackgroundImage(dir.path() + "/face.png");
    EXPECT_TRUE(combo.isCustomDraw());
    // The style sheet clears the native background and border, which would otherwise be drawn
    // along with the face image. It exists once a face has loaded.
    EXPECT_TRUE(combo.assembledStyleSheet().contains("QComboBox {background-color:transparent;border:none}"));

    combo.setEditable(true);
    ASSERT_TRUE(combo.lineEdit());
    // The line edit exists only while the combo is editable, so its frame has to be removed after
    // the switch.
    EXPECT_FALSE(combo.lineEdit()->hasFrame());
    combo.setTextColor(Qt::red, Qt::green, Qt::blue, Qt::gray);
    // The first colour is used for the active text and the fourth for the disabled text, and the
    // line edit receives them as well as the combo.
    EXPECT_EQ(QColor(Qt::red), combo.lineEdit()->palette().color(QPalette::Active, QPalette::Text));
    EXPECT_EQ(QColor(Qt::gray), combo.palette().color(QPalette::Disabled, QPalette::Text));
}

TEST(SDComboBox, RowHeightAndIconPlace)
{
    QZVSDComboBox combo;
    combo.addItems({"a", "b"});
    QComboBoxItemDelegate* d = combo.comboBoxItemDelegate();
    QStyleOptionViewItem opt;
    // A negative height is not taken over; the size hint stays at 25.
    combo.setItemHeight(-3);
    EXPECT_EQ(QSize(100, 25), d->sizeHint(opt, combo.model()->index(0, 0)));
    combo.setItemHeight(30);
    EXPECT_EQ(QSize(100, 30), d->sizeHint(opt, combo.model()->index(0, 0)));

    opt.rect = QRect(0, 50, 100, 25);
    // The default icon is 20 by 20, 5 from the left and centred vertically: 50 + (25 - 20) / 2 =
    // 52 in whole numbers.
    EXPECT_EQ(QRect(5, 52, 20, 20), d->getImgDrawRect(opt, combo.model()->index(0, 0)));
    d->setIconLocation(QRect(3, 4, 16, 16));
    // The location is relative to the row, so a top of 4 in a row that starts at 50 gives 54.
    EXPECT_EQ(QRect(3, 54, 16, 16), d->getImgDrawRect(opt, combo.model()->index(0, 0)));
}

TEST(SDComboBox, CurrentRowHighlightAndHover)
{
    QZVSDComboBox combo;
    combo.addItems({"first", "second", "third"});
    QComboBoxItemDelegate* d = combo.comboBoxItemDelegate();
    // The selected colour is the delegate's default. The hover colour is set to something
    // distinct, so the two can't be confused in the pixels.
    const QColor selected(0, 125, 215), hover(230, 200, 20), white(255, 255, 255);
    d->setItemHoverColor(hover);
    QAbstractItemModel& model = *combo.model();
    // Without the highlight: selected rows in the selected colour, others plain.
    EXPECT_EQ(white, paintRow(*d, model, 0, false).pixelColor(98, 12));
    EXPECT_EQ(selected, paintRow(*d, model, 1, true).pixelColor(98, 12));
    // With the highlight on, the selected colour marks the combo's current row, here row 0, even
    // if the view has not selected it. A row the view has selected, row 1, gets the hover colour
    // instead.
    d->setShowItemSelectColor(true);
    EXPECT_EQ(selected, paintRow(*d, model, 0, false).pixelColor(98, 12));
    EXPECT_EQ(hover, paintRow(*d, model, 1, true).pixelColor(98, 12));
    EXPECT_EQ(white, paintRow(*d, model, 2, false).pixelColor(98, 12));
}

TEST(SDComboBox, ModelAnswersFixedColours)
{
    QZVComboBoxModel model(2, 1);
    model.setData(model.index(0, 0), "x");
    EXPECT_EQ(QColor(Qt::black), model.data(model.index(0, 0), Qt::ForegroundRole).value<QBrush>().color());
    // Row 1 was never given data and still answers with the fixed colour; an invalid index, tested
    // last, gives an empty variant.
    EXPECT_EQ(QColor(Qt::white), model.data(model.index(1, 0), Qt::BackgroundRole).value<QBrush>().color());
    EXPECT_EQ("x", model.data(model.index(0, 0)).toString());
    EXPECT_FALSE(model.data(QModelIndex(), Qt::ForegroundRole).isValid());
}

TEST(SDComboBox, DropButtonPlacedAtTheRightWithoutFocus)
{
    QTemporaryDir dir;
    QImage strip(160, 40, QImage::Format_ARGB32);
    strip.fill(Qt::darkBlue);
    ASSERT_TRUE(strip.save(dir.path() + "/arrow.png"));
    QZVSDComboBox combo;
    combo.setButtonImage(dir.path() + "/missing.png", false);
    // An image that fails to load creates no button, and the keep-size setting is still on.
    EXPECT_EQ(nullptr, combo.dropButton());
    EXPECT_TRUE(combo.buttonKeepSize());
    combo.setButtonImage(dir.path() + "/arrow.png", true);
    ASSERT_TRUE(combo.dropButton());
    EXPECT_EQ(Qt::NoFocus, combo.dropButton()->focusPolicy());
    // Leaves 4 pixels free at the right edge. With keep-size on, the button is centred vertically
    // whatever its height: a 20 by 20 button would sit at (126, 5).
    combo.setBtnMargins(-1, -1, 4, 0);
    combo.resize(150, 30);
    combo.show();
    const QSize b = combo.dropButton()->size();
    EXPECT_EQ(QPoint(150 - b.width() - 4, (30 - b.height()) / 2), combo.dropButton()->pos());
    combo.setButtonKeepSize(false);
    // Without keep-size the top left corner stays and the bottom right one stretches to the
    // margins: x 150 - 1 - 4 = 145 and y 29. The two-point QRect includes both corners, hence the
    // extra 1.
    EXPECT_EQ(QRect(QPoint(150 - b.width() - 4, (30 - b.height()) / 2), QPoint(150 - 1 - 4, 29)),
              combo.dropButton()->geometry());
}
