// Typing into the kit's time fields: a length fills from the right as on a
// timer; a clock field that is full is typed over; a full number starts anew.
#include "QZVSpinBox.h"
#include "QZVTimeEdit.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>

namespace {

// The edit as the keyboard left it after taking the focus and these keys.
QTime typedLength(const QTime& shown, const QList<int>& keys, bool selectAll = false)
{
    QZVTimeEdit edit(shown);
    edit.setDisplayFormat("hh:mm:ss");
    edit.setTimeRange(QTime(0, 0, 0), QTime(23, 59, 59));
    edit.setDurationEntry(true);
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(&edit, &in);
    if (selectAll)
        edit.selectAll();
    for (int k : keys)
        QTest::keyClick(&edit, Qt::Key(k));
    return edit.time();
}

} // namespace

TEST(LengthEntry, DigitsFillFromTheRight)
{
    using K = Qt::Key;
    const struct
    {
        const char* what;
        QTime shown;
        QList<int> keys;
        QTime expected;
        bool selectAll;
    } cases[] = {
        {"0005 over an hour", QTime(1, 0, 0), {K::Key_0, K::Key_0, K::Key_0, K::Key_5}, QTime(0, 0, 5), false},
        {"130 is a minute thirty", QTime(0, 0, 0), {K::Key_1, K::Key_3, K::Key_0}, QTime(0, 1, 30), false},
        {"99 seconds carry", QTime(0, 0, 0), {K::Key_9, K::Key_9}, QTime(0, 1, 39), false},
        {"a row of 9s stops at the longest", QTime(0, 0, 0), {K::Key_9, K::Key_9, K::Key_9, K::Key_9, K::Key_9, K::Key_9, K::Key_9, K::Key_9}, QTime(23, 59, 59), false},
        {"Backspace takes the shown last digit", QTime(0, 10, 0), {K::Key_Backspace}, QTime(0, 1, 0), false},
        {"Backspace after typing", QTime(2, 0, 0), {K::Key_4, K::Key_5, K::Key_Backspace}, QTime(0, 0, 4), false},
        {"Delete clears", QTime(2, 0, 0), {K::Key_Delete}, QTime(0, 0, 0), false},
        {"Backspace over all clears", QTime(2, 0, 0), {K::Key_Backspace}, QTime(0, 0, 0), true},
        {"letters are ignored", QTime(0, 0, 7), {K::Key_A, K::Key_Space}, QTime(0, 0, 7), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, typedLength(c.shown, c.keys, c.selectAll)) << c.what;
}

TEST(LengthEntry, FullFieldsAreTypedOver)
{
    // A clock field: the caret inside a full hour field, a digit replaces it.
    QZVDateTimeEdit clock;
    clock.setDisplayFormat("yyyy/MM/dd hh:mm:ss");
    clock.setDateTime(QDateTime(QDate(2030, 1, 2), QTime(10, 0, 0)));
    QLineEdit* le = clock.findChild<QLineEdit*>();
    ASSERT_NE(nullptr, le);
    le->setCursorPosition(clock.text().indexOf(" 10:") + 2);
    QTest::keyClicks(&clock, "14");
    EXPECT_EQ(QDateTime(QDate(2030, 1, 2), QTime(14, 0, 0)), clock.dateTime());

    // A number that refuses one more digit starts a new number with it.
    QZVSpinBox spin;
    spin.setRange(1, 9999);
    spin.setValue(9999);
    spin.findChild<QLineEdit*>()->setCursorPosition(4);
    QTest::keyClicks(&spin, "5");
    EXPECT_EQ(5, spin.value());
    QTest::keyClicks(&spin, "2");
    EXPECT_EQ(52, spin.value());
}
