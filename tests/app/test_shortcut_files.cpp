/*
 * Checks how hotkey lists are read from XML, merged, searched and saved. A user list is laid over
 * a default list by id, and the merged result is what lookups by id or by key work on. Loading
 * therefore has to come before any lookup. The last test goes through the shared manager object,
 * which the settings record consults for its texts.
 */
#include "QProjectConfig.h"
#include "QZVAppShortcutManager.h"
#include "QZVShortcutXmlConfig.h"
#include "VRSettings.h"
#include "ZvTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace {

// The stored form is the Qt modifier value, a star and the Qt key value, both decimal:
// "134217728*78" is Qt::AltModifier with Qt::Key_N, and "0*16777270" is F7 alone.
struct Pair
{
    int id;
    const char* stored;
};

// The stored text goes into the attribute unescaped, so it must hold no quotes, ampersands or
// angle brackets. The path is returned so that a list can be written and named in one expression.
QString writeList(const QString& path, std::initializer_list<Pair> items)
{
    QByteArray xml = "<ROOTITEM>\n";
    for (const Pair& p : items)
        xml += QString("    <st_item id=\"%1\" shortcut=\"%2\" describe=\"\" keyboard=\"\"/>\n")
                   .arg(p.id)
                   .arg(p.stored)
                   .toUtf8();
    xml += "</ROOTITEM>\n";
    zvtest::writeFile(path, xml);
    return path;
}

// Tells an id that is absent ("missing") from an item that exists without a key ("0*33554431",
// which is Qt::Key_unknown). The manager must have a list in force, since the pointer is used
// unchecked.
QString storedOf(QZVAppShortcutManager* m, int id)
{
    QZVShortCutItem* item = m->appShortcutCombined()->findIdItem(id);
    if (!item)
        return "missing";
    Qt::Key k;
    Qt::KeyboardModifiers mods;
    item->getKeyAndModifiers(k, mods);
    return QZVShortCutItem::storedText(k, mods);
}

class ShortcutFiles : public zvtest::TempHomeTest
{
protected:
    QString dir() const { return homePath(); }
};

} // namespace

TEST_F(ShortcutFiles, SixHotkeysRoundTripThroughXmllint)
{
    QZVAppShortcutManager m;
    // There is no none.xml, so the defaults alone come into force.
    m.loadShortcutData(dir() + "/none.xml", QZVProjectPath::getResourcePath("/shortcutDefault.xml"));
    ASSERT_NE(nullptr, m.appShortcutCombined());
    ASSERT_EQ(6, m.appShortcutCombined()->count());
    const QString out = dir() + "/shortcut.xml";
    QZVShortcutXmlConfig::saveShortcutItem(out, m.appShortcutCombined(), false);

    ZV_REQUIRE_PROGRAM("xmllint");
    zvtest::RunResult r = zvtest::run("xmllint", {"--xpath", "count(/ROOTITEM/st_item)", out});
    EXPECT_EQ("6", QString(r.out).trimmed());
    // XPath counts from 1, so st_item[4] is the item that at(3) returns.
    r = zvtest::run("xmllint", {"--xpath", "string(/ROOTITEM/st_item[4]/@shortcut)", out});
    EXPECT_EQ("134217728*78", QString(r.out).trimmed());
    EXPECT_FALSE(zvtest::readFile(out).startsWith("<?xml"));

    // The parsed list belongs to the caller, who has to release it; it is separate from the
    // manager's own list.
    QZVShortcutCombined* back = QZVShortcutXmlConfig::analysisXml(out);
    ASSERT_NE(nullptr, back);
    ASSERT_EQ(6, back->count());
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(m.appShortcutCombined()->at(i)->getShortcutId(), back->at(i)->getShortcutId());
        EXPECT_TRUE(back->at(i)->compareKey(m.appShortcutCombined()->at(i), false));
    }
    QZVShortcutXmlConfig::releaseCombined(back);
    EXPECT_EQ("⌥ + N", m.getStTextForId(4));
    EXPECT_EQ(4, m.getShortcutToId(Qt::Key_N, Qt::AltModifier));
    EXPECT_EQ(-1, m.getShortcutToId(Qt::Key_unknown, Qt::NoModifier));
}

TEST_F(ShortcutFiles, MergeRules)
{
    const QString def = writeList(dir() + "/def.xml", {{1, "0*16777270"},
                                                       {2, "0*16777271"},
                                                       {3, "0*16777269"},
                                                       {4, "134217728*78"},
                                                       {5, "0*16777272"},
                                                       {6, "0*16777273"}});
    // The user removed hotkey 3, gave hotkey 2 the default of hotkey 6, knows
    // nothing of 6 and has an id the defaults lack.
    const QString user = writeList(dir() + "/user.xml", {{1, "0*16777270"},
                                                         {2, "0*16777273"},
                                                         {3, "0*33554431"},
                                                         {4, "134217728*78"},
                                                         {5, "0*16777272"},
                                                         {9, "0*16777274"}});
    QZVAppShortcutManager m;
    m.loadShortcutData(user, def);
    // Hotkey 3 stays removed, because a stored unknown key counts as the user's choice and the
    // default does not return. Hotkey 6 would get F10 (16777273), but the user's hotkey 2 already
    // holds it, so 6 ends up without a key. The default list decides which ids exist: 9 is dropped
    // and the count stays 6.
    EXPECT_EQ("0*33554431", storedOf(&m, 3));
    EXPECT_EQ("0*16777273", storedOf(&m, 2));
    EXPECT_EQ("0*33554431", storedOf(&m, 6));
    EXPECT_EQ("missing", storedOf(&m, 9));
    EXPECT_EQ(6, m.appShortcutCombined()->count());

    // Defaults are recorded on the items in force.
    Qt::Key k;
    Qt::KeyboardModifiers mods;
    // The default is kept apart from the key in force: hotkey 6 has no key now, yet still reports
    // F10.
    m.appShortcutCombined()->findIdItem(6)->getDefaulKeyAndModifier(k, mods);
    EXPECT_EQ(Qt::Key_F10, k);

    // No user file: every hotkey keeps its default; no default file: nothing in force.
    m.loadShortcutData(dir() + "/absent.xml", def);
    // The second load replaces the earlier merge, so hotkey 3 is back at its default.
    EXPECT_EQ("0*16777269", storedOf(&m, 3));
    m.loadShortcutData(user, dir() + "/absent.xml");
    EXPECT_EQ(nullptr, m.appShortcutCombined());
    EXPECT_EQ("", m.getStTextForId(1));
}

TEST_F(ShortcutFiles, ConflictLookup)
{
    QZVShortcutCombined c;
    for (int id = 1; id <= 3; ++id) {
        QZVShortCutItem* item = c.createItem();
        item->setShortcutId(id);
        c.addStItem(item);
    }
    c.at(0)->setKeyAndModifiers(Qt::Key_F1, Qt::NoModifier);
    c.at(2)->setKeyAndModifiers(Qt::Key_F1, Qt::NoModifier);
    Qt::Key k = Qt::Key_F1;
    Qt::KeyboardModifiers m = Qt::NoModifier;
    // The third argument is an id to leave out of the search. Items 1 and 3 share F1, so leaving
    // out 1 finds item 3, while -1 matches no id and the first holder is returned.
    EXPECT_EQ(c.at(2), c.findSameItem(k, m, 1, false));
    EXPECT_EQ(c.at(0), c.findSameItem(k, m, -1, false));
    Qt::Key none = Qt::Key_unknown;
    // Item 2 was never given a key; an unknown key must not count as a conflict with it.
    EXPECT_EQ(nullptr, c.findSameItem(none, m, -1, false));
}

TEST_F(ShortcutFiles, OddElementsAndMissingStar)
{
    zvtest::writeFile(dir() + "/odd.xml",
                      "<ROOTITEM><!-- note --><st_item id=\"2\" shortcut=\"12\"/><other id=\"5\" shortcut=\"0*65\"/>"
                      "</ROOTITEM>");
    QZVShortcutCombined* c = QZVShortcutXmlConfig::analysisXml(dir() + "/odd.xml");
    ASSERT_NE(nullptr, c);
    // The item count follows the root's child nodes, not their names: the comment yields an item
    // with id 0, and the "other" element is read like an st_item. Without a star, "12" gives no
    // key, while "0*65" gives A.
    ASSERT_EQ(3, c->count());
    EXPECT_EQ(0, c->at(0)->getShortcutId());
    EXPECT_EQ(2, c->at(1)->getShortcutId());
    EXPECT_EQ("", c->at(1)->getShortCut(false));
    EXPECT_EQ("A", c->at(2)->getShortCut(false));
    delete c;

    // Empty path or no collection leaves the file untouched.
    const QByteArray before = zvtest::readBytes(dir() + "/odd.xml");
    QZVShortcutXmlConfig::saveShortcutItem(dir() + "/odd.xml", nullptr, false);
    EXPECT_EQ(before, zvtest::readBytes(dir() + "/odd.xml"));
}

TEST_F(ShortcutFiles, BrokenUserFileIsKeptAsBadAndResourcesStayUntouched)
{
    const QString user = dir() + "/shortcut.xml";
    zvtest::writeFile(user, "<ROOTITEM><st_item");
    QZVShortcutCombined* c = QZVShortcutXmlConfig::analysisXml(user);
    // Unreadable content yields an empty list rather than null, so callers have to look at the
    // count. The original text survives beside it under the .bad name.
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(0, c->count());
    delete c;
    EXPECT_EQ("<ROOTITEM><st_item", zvtest::readFile(user + ".bad"));

    // A broken file inside the resources is read as empty and never changed.
    const QString res = QZVProjectPath::getResourcePath("/zz_test_broken_shortcut.xml");
    ASSERT_TRUE(zvtest::writeFile(res, "garbage"));
    c = QZVShortcutXmlConfig::analysisXml(res);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(0, c->count());
    delete c;
    EXPECT_EQ("garbage", zvtest::readFile(res));
    EXPECT_FALSE(QFile::exists(res + ".bad"));
    QFile::remove(res);
}

TEST_F(ShortcutFiles, SettingsRecordShowsTheCombinationsInForce)
{
    QSRGlobalShortCut::GetSTObject()->loadShortcutData(dir() + "/none.xml",
                                                       QZVProjectPath::getResourcePath("/shortcutDefault.xml"));
    // The record is given no list of its own. It finds its texts through the shared object, so the
    // same record returns an empty text once that object is released.
    HotKeySetting record;
    EXPECT_EQ("⌥ + N", record.GetStTextForId(4));
    EXPECT_EQ("F7", record.GetStTextForId(1));
    QSRGlobalShortCut::ReleaseSTObject();
    EXPECT_EQ("", record.GetStTextForId(1));
}
