/*
 * Checks the keyed value store and the row record built on it. The store keeps raw bytes per key,
 * so a value can be read back through a getter of another type. A record adds a column mask, an
 * optional lock and a set of control attributes, and its copies get a control set of their own.
 * Check state and date go through the store, so clearing the record's identity with Reset leaves
 * them alone.
 */
#include "IBaseChunk.h"
#include "QChunkControl.h"
#include "ZvTestSupport.h"

#include <QPushButton>

TEST(DataStorage, TypedValuesRoundTripAndMissingKeysGiveZero)
{
    QDataStorage s;
    s.setIntValue("i", -2);
    s.setInt64Value("l", -5000000000LL);
    s.setBoolValue("b", true);
    s.setDoubleValue("d", 2.5);
    // The length is given explicitly because the text has a zero byte in the middle; without it
    // the string would end after "a".
    s.setStringValue("s", std::string("a\0b", 3));
    EXPECT_EQ(-2, s.getIntValue("i"));
    EXPECT_EQ(-5000000000LL, s.getInt64Value("l"));
    EXPECT_TRUE(s.getBoolValue("b"));
    EXPECT_DOUBLE_EQ(2.5, s.getDoubleValue("d"));
    EXPECT_EQ(std::string("a\0b", 3), s.getStringValue("s"));

    EXPECT_EQ(0, s.getIntValue("none"));
    EXPECT_EQ(0, s.getInt64Value("none"));
    EXPECT_FALSE(s.getBoolValue("none"));
    EXPECT_EQ(0.0, s.getDoubleValue("none"));
    EXPECT_EQ("", s.getStringValue("none"));

    s.setIntValue("i", 7);
    EXPECT_EQ(7, s.getIntValue("i"));
}

// A wider getter than the stored value reads only the stored bytes (run under
// the sanitizers this also proves there is no over-read).
TEST(DataStorage, WiderGetterReadsOnlyStoredBytes)
{
    QDataStorage s;
    s.setBoolValue("b", true);
    s.setIntValue("i", 0x01020304);
    s.setStringValue("short", "x");
    s.setStringValue("empty", "");
    // The stored bool is one byte and the rest of the wider result is zero, giving 1. This and the
    // next lines expect the low byte first, as on little-endian machines.
    EXPECT_EQ(1, s.getIntValue("b"));
    EXPECT_EQ(1LL, s.getInt64Value("b"));
    EXPECT_EQ(0x01020304LL, s.getInt64Value("i"));
    EXPECT_EQ('x', s.getInt64Value("short"));
    EXPECT_EQ(0.0, s.getDoubleValue("empty"));
    EXPECT_FALSE(s.getBoolValue("empty"));
}

TEST(BaseChunk, NewRecordDefaults)
{
    IBaseChunk c(false);
    EXPECT_EQ(0, c.GetCheck());
    // GetCheck and a direct read of this key see the same stored value.
    EXPECT_EQ(0, c.getIntValue(IBaseChunk::CheckKey));
    for (int n : {0, 5, 31, 32, 40, 1000})
        EXPECT_TRUE(c.getColumnEnable(n)) << n;
    EXPECT_TRUE(c.getEnable());
    EXPECT_TRUE(c.getCheckEnable());
    EXPECT_TRUE(c.getControlShow());
    EXPECT_FALSE(c.isDeleted());
    EXPECT_EQ("", c.getDate());
    EXPECT_EQ(0, c.GetID());
    EXPECT_EQ(nullptr, c.GetOwner());
    EXPECT_EQ(nullptr, c.getData());
    EXPECT_EQ(0.0, c.getSortValue());
    EXPECT_TRUE(c.remove());
}

TEST(BaseChunk, ColumnMaskKeepsOtherColumnsAndIgnoresLargeOnes)
{
    IBaseChunk c(false);
    c.setColumnEnable(3, false);
    // Column 40 is beyond what the mask covers, so the call has no effect and the loop below
    // expects that column to stay enabled. Column 31 can still be switched off.
    c.setColumnEnable(40, false);
    c.setColumnEnable(31, false);
    for (int n = 0; n < 45; ++n)
        EXPECT_EQ(n != 3 && n != 31, c.getColumnEnable(n)) << n;
    c.setColumnEnable(3, true);
    EXPECT_TRUE(c.getColumnEnable(3));
}

TEST(BaseChunk, ResetClearsOnlyIdOwnerAndTitle)
{
    IBaseChunk c(true);
    // Just its address is used, as a recognisable owner pointer.
    int owner = 0;
    c.SetID(9);
    c.SetOwner(&owner);
    c.SetTitle("t");
    c.SetCheck(2);
    c.setDate("2024-01-01");
    c.setImage("a.png");
    c.setThumbnailImage("b.png");
    c.Reset();
    EXPECT_EQ(0, c.GetID());
    EXPECT_EQ(nullptr, c.GetOwner());
    EXPECT_EQ("", c.GetTitle());
    EXPECT_EQ(2, c.GetCheck());
    EXPECT_EQ("2024-01-01", c.getDate());
    EXPECT_EQ("a.png", c.GetImage());
    EXPECT_EQ("b.png", c.getThumbnailImage());
}

// Check and date live in the store, so a subclass that replaces the store
// replaces where they live.
TEST(BaseChunk, CheckAndDateGoThroughVirtualStore)
{
    struct Counting : IBaseChunk
    {
        Counting() : IBaseChunk(false) {}
        int sets = 0;
        // Counts the writes and passes them on, so the value still lands in the base store and
        // GetCheck can read it back.
        void setIntValue(std::string key, int value) override
        {
            ++sets;
            IBaseChunk::setIntValue(key, value);
        }
    } c;
    c.SetCheck(2);
    EXPECT_EQ(1, c.sets); // the base constructor's SetCheck(0) ran before the override existed
    EXPECT_EQ(2, c.GetCheck());
}

TEST(BaseChunk, LockAndControlSetAreOwned)
{
    IBaseChunk withLock(true), without(false);
    withLock.Lock();
    withLock.UnLock();
    // A record made without a lock still accepts these calls.
    without.Lock();
    without.UnLock();

    QPushButton button;
    QChunkControl* set = withLock.getChunkControl();
    // Repeated calls return the same set, so attributes written through one pointer are seen
    // through the next.
    EXPECT_EQ(set, withLock.getChunkControl());
    set->addControl(&button, ControlButton);
    set->getControlAttribute(&button)->hidden = true;

    IBaseChunk copy(withLock);
    // The copy has its own set with the same contents, still keyed by the same button address.
    ASSERT_NE(set, copy.getChunkControl());
    EXPECT_TRUE(copy.getChunkControl()->getControlAttribute(&button)->hidden);
    copy.Lock();
    copy.UnLock();
    copy = without;
    // Assignment replaces the whole set, so the button is unknown again and the lookup gives null.
    EXPECT_EQ(nullptr, copy.getChunkControl()->getControlAttribute(&button));
}
