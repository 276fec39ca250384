/*
 * Checks the configuration value type and the XML element tree that stores such values. The value
 * tests build a value, then compare its text, its type or what a conversion makes of it. The
 * element tests build a tree from a named root with AddChild, look things up in it, export it to a
 * file or buffer and parse the result back, so writer and reader are held to the same rules. Roots
 * made by the Create functions are handed to ReleaseElement once they are done with, and the file
 * tests put their files under the home path of a shared fixture.
 */
#include "ConfigTestUtil.h"
#include "QNodeValue.h"
#include "QXMLElement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

TEST(NodeValue, TextForms)
{
    // Doubles keep six significant digits: 0.1234567 has seven and rounds to 0.123457, while
    // 12500000 has more digits before the point than that and turns into exponent form.
    EXPECT_EQ(QNodeValue(0.1234567).Value(), "0.123457");
    EXPECT_EQ(QNodeValue(12500000.0).Value(), "1.25e+07");
    EXPECT_EQ(QNodeValue(0.5).Value(), "0.5");
    EXPECT_EQ(QNodeValue(true).Value(), "1");
    EXPECT_EQ(QNodeValue(-7).Type(), VT_INT);
    EXPECT_EQ(QNodeValue(7u).Type(), VT_UINT);
    // Points, sizes and rectangles are plain comma lists without blanks; the conversions in the
    // next test read the same form back.
    EXPECT_EQ(QNodeValue(QPoint(-3, 4)).Value(), "-3,4");
    EXPECT_EQ(QNodeValue(QSize(640, 480)).Value(), "640,480");
    EXPECT_EQ(QNodeValue(QRect(10, 20, 30, 40)).Value(), "10,20,30,40");
    EXPECT_EQ(QNodeValue::fromRgb(QColor(255, 0, 16, 20).rgba()).Value(), "#ff0010"); // alpha dropped
    EXPECT_EQ(QNodeValue::fromRgb(QColor(255, 0, 16, 20).rgba()).Type(), VT_COLOR);
    // A null C string has to give a null value instead of being read. A value made from a type
    // alone is null as well, while an empty QString is checked for being empty.
    EXPECT_TRUE(QNodeValue(static_cast<const char*>(nullptr)).isNull());
    // The two bytes c3 a9 are one character in UTF-8. Read as Latin-1 they would become two
    // characters and the comparison would fail.
    EXPECT_EQ(QNodeValue("h\xc3\xa9").Value(), QString::fromUtf8("h\xc3\xa9"));
    EXPECT_TRUE(QNodeValue(VT_STRING).isNull());
    EXPECT_TRUE(QNodeValue(QString("")).isEmpty());
}

TEST(NodeValue, Conversions)
{
    struct BoolCase { const char* text; bool expected; };
    // Only the empty text, "0" and "false" in whatever case read as false. Everything else tried
    // here is true, even "no", so a hand-edited setting of "no" switches a thing on.
    for (const BoolCase& c : {BoolCase{"", false}, {"0", false}, {"false", false}, {"FaLsE", false},
                              {"1", true}, {"true", true}, {"no", true}, {"2", true}})
        EXPECT_EQ(QNodeValue(c.text).toBool(), c.expected) << c.text;

    // toInt skips leading blanks and stops at the first character that is no digit, so "  -5x" is
    // -5 and text without a leading number is 0.
    EXPECT_EQ(QNodeValue("12abc").toInt(), 12);
    EXPECT_EQ(QNodeValue("  -5x").toInt(), -5);
    EXPECT_EQ(QNodeValue("abc").toInt(), 0);
    // A negative number read as unsigned wraps around: -1 becomes 4294967295.
    EXPECT_EQ(QNodeValue("-1").toUInt(), 0xffffffffu);
    // toQInt64 is stricter than toInt and wants the whole text to be a number: "12abc" gives 0
    // here, but 12 above. The next value does not fit into 32 bits, so a detour through int would
    // show.
    EXPECT_EQ(QNodeValue("12abc").toQInt64(), 0);
    EXPECT_EQ(QNodeValue("9000000000").toQInt64(), 9000000000LL);
    EXPECT_EQ(QNodeValue("x").toDouble(), 0.0);

    // Without a comma the text is no point and gives (0,0), although it holds a 5. With the comma
    // there, an empty second half counts as 0.
    EXPECT_EQ(QNodeValue("5").toQPoint(), QPoint(0, 0));
    EXPECT_EQ(QNodeValue("3,").toQPoint(), QPoint(3, 0));
    // Bad text gives Qt's default size of (-1,-1), which is invalid, so a caller can tell it from
    // a stored size of 0,0.
    EXPECT_EQ(QNodeValue("5").toQSize(), QSize(-1, -1));
    EXPECT_TRUE(QNodeValue("1,2,3").toQRect().isNull());
    const QRect r = QNodeValue("10,20,30,40").toQRect();
    EXPECT_EQ(r.topLeft(), QPoint(10, 20));
    // QRect counts the last pixel as inside: 10 + 30 - 1 = 39 and 20 + 40 - 1 = 59.
    EXPECT_EQ(r.bottomRight(), QPoint(39, 59));

    QNodeValue a(5);
    // Assignment takes over the type together with the text, so the integer becomes a string
    // value.
    a = QNodeValue("x");
    EXPECT_EQ(a.Type(), VT_STRING);
    EXPECT_EQ(a.Value(), "x");
}

// Colours are read without Qt Gui: every hex form reads as QColor reads it, and what
// is written reads back the same in both.
TEST(NodeValue, ColoursAsQColorReadsThem)
{
    // The lengths accepted are 3, 6, 8, 9 and 12 hex digits. With eight digits the alpha comes
    // first, so "#80ff0010" is half-transparent ff0010. The last entry has blanks around it, which
    // are trimmed for QColor only; toQRgb has to cope with them itself.
    for (const char* text : {"#102030", "#FfA0b1", "#abc", "#80ff0010", "#123456789", "#123456789abc", " #0a0b0c "}) {
        QRgb v = 0;
        ASSERT_TRUE(QNodeValue(text).toQRgb(&v)) << text;
        QColor q;
        q.setNamedColor(QString(text).trimmed());
        ASSERT_TRUE(q.isValid()) << text;
        EXPECT_EQ(v, q.rgba()) << text;
        // Both sides write six digits without alpha, so "#80ff0010" comes back as "#ff0010".
        EXPECT_EQ(QNodeValue::fromRgb(v).Value(), q.name()) << text;
    }
    // The last two have six characters after the hash, but one of them is a sign. A number parser
    // would accept it, so digits must be checked one by one or signs refused.
    for (const char* text : {"", "nosuchcolour", "#", "#12", "#12345", "#1234567", "#gg0000", "102030", "#-10203",
                             "#+10203"}) {
        QRgb v = 0x11223344u;
        EXPECT_FALSE(QNodeValue(text).toQRgb(&v)) << text;
        EXPECT_EQ(v, 0x11223344u) << text; // left as it was
    }
}

TEST(XmlElement, NameRule)
{
    struct Case { const char* name; bool ok; };
    // The name is trimmed before it is judged. The reserved prefix is refused as "xml", "Xml" and
    // "XML", yet "xMl" passes, and the export test below relies on that. A leading underscore is
    // refused here although XML itself allows it, and so are letters outside ASCII.
    for (const Case& c : {Case{"abc", true}, {"  abc ", true}, {"xMl", true}, {"q_general.bSelfStart", true},
                          {"", false}, {"   ", false}, {"Xmlfoo", false}, {"xmlfoo", false}, {"XML", false},
                          {"1abc", false}, {"_a", false}, {"a b", false}, {"a<b", false}, {"a&b", false},
                          {"\xc3\xa9t\xc3\xa9", false}})
        EXPECT_EQ(QXMLElement::isValidXmlName(QString::fromUtf8(c.name)), c.ok) << c.name;
}

TEST(XmlElement, KindsAndLookups)
{
    QXMLElement* root = QXMLElement::CreateElementByName("root");
    EXPECT_TRUE(root->IsElement());
    // The value decides the kind of a named child: a real value makes an attribute, VT_NONE makes
    // an element.
    QXMLElement* attr = root->AddChild("id", QNodeValue(3));
    EXPECT_TRUE(attr->IsAttribute());
    root->AddChild("item", QNodeValue(VT_NONE));
    root->AddChild("Item", QNodeValue(VT_NONE));
    root->AddChild("item", QNodeValue(VT_NONE));
    root->AddChild("other", QNodeValue(VT_NONE));

    // Children keep the order they were added in: id 0, item 1, Item 2, item 3, other 4. GetChild
    // trims the name asked for and returns the first match.
    EXPECT_EQ(root->GetChild("  item "), root->GetChildAt(1));
    // Names are compared with case, so "Item" is not counted. The array index counts matches only,
    // which makes "item" number 1 the child at position 3.
    EXPECT_EQ(root->GetChildArraySize("item"), 2);
    EXPECT_EQ(root->GetChildArrayIndexOf("item", 1), root->GetChildAt(3));
    EXPECT_EQ(root->GetChildArrayIndexOf("item", 2), nullptr);
    EXPECT_EQ(root->GetChildArrayIndexOf("item", -1), nullptr);
    EXPECT_TRUE(root->FindAttribute("id"));
    EXPECT_FALSE(root->FindAttribute("item"));
    // A missing child yields an empty string value, so callers can read a setting without testing
    // for the child first.
    EXPECT_EQ(root->GetChildValue("missing").Type(), VT_STRING);
    EXPECT_TRUE(root->GetChildValue("missing").isEmpty());
    // An element carries no value of its own and refuses one; its text is kept in a nameless child
    // instead.
    EXPECT_FALSE(root->SetValue(QNodeValue(1)));
    EXPECT_TRUE(attr->SetValue(QNodeValue(4)));

    // A copy trims the name and owns its own children.
    QXMLElement* spaced = QXMLElement::CreateElementByName(" spaced ");
    spaced->AddChild("a", QNodeValue(1));
    QXMLElement copy(spaced);
    // The source is released before the copy is looked at, so a copy that shared its children
    // would be caught here.
    QXMLElement::ReleaseElement(spaced);
    EXPECT_EQ(copy.GetChildCount(), 1);

    // Removing by name takes away one match, not all: two "item" children become one.
    EXPECT_TRUE(root->RemoveChild("item", true));
    EXPECT_EQ(root->GetChildArraySize("item"), 1);
    EXPECT_FALSE(root->RemoveChildAt(99));
    EXPECT_FALSE(root->RemoveChild(&copy, false));
    QXMLElement::ReleaseElement(root);
}

class XmlFileTest : public zvtest::TempHomeTest
{
protected:
    QString file(const QString& name) { return homePath() + "/" + name; }
};

TEST_F(XmlFileTest, ExportLayoutAndBadNames)
{
    QXMLElement* root = QXMLElement::CreateElementByName("Root_Item");
    QXMLElement* sec = root->AddChild("Section", QNodeValue(VT_NONE));
    sec->AddChild("name", QNodeValue("first"));
    sec->AddChild("name", QNodeValue("second")); // the later attribute wins
    // A child without a name is the text of its parent, not an attribute.
    sec->AddChild(QString(), QNodeValue("text"));
    sec->AddChild("empty", QNodeValue(VT_NONE))->AddChild(QString(), QNodeValue(QString("")));
    // An element with a refused name is left out together with everything below it, so "kept" does
    // not appear in the file although its own name is fine.
    root->AddChild("Xmlfoo", QNodeValue(VT_NONE))->AddChild("kept", QNodeValue(VT_NONE));
    root->AddChild("1abc", QNodeValue(VT_NONE));
    root->AddChild("a b", QNodeValue(VT_NONE));
    root->AddChild("xMl", QNodeValue(VT_NONE));
    ASSERT_TRUE(root->ExportXmlFile(file("a.xml")));
    QXMLElement::ReleaseElement(root);

    // Each level is indented by four blanks, text follows its start tag directly, and an element
    // whose only text is empty is written as if it had no content.
    const QString expected = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                             "<Root_Item>\n"
                             "    <Section name=\"second\">text\n"
                             "        <empty />\n"
                             "    </Section>\n"
                             "    <xMl />\n"
                             "</Root_Item>\n";
    EXPECT_EQ(zvtest::readFile(file("a.xml")), expected);

    QXMLElement* back = QXMLElement::CreateElementByFile(file("a.xml"));
    ASSERT_NE(back, nullptr);
    QXMLElement* s = back->GetChild("Section");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetChildValue("name").Value(), "second");
    // In the file the text is followed by a line break and the indent of the next tag. Both belong
    // to the layout and must not come back as part of the value.
    EXPECT_EQ(s->GetChildValue("").Value(), "text");
    EXPECT_EQ(s->GetChild("empty")->GetChildCount(), 0);
    QXMLElement::ReleaseElement(back);

    // An attribute cannot be the root of a file.
    QXMLElement* attr = QXMLElement::CreateElementByAttribute("a", QNodeValue(1));
    EXPECT_FALSE(attr->ExportXmlFile(file("b.xml")));
    // A refused export must not even create the file, or an unusable one would be found at the
    // next start.
    EXPECT_FALSE(QFile::exists(file("b.xml")));
    QXMLElement::ReleaseElement(attr);
    QXMLElement* bad = QXMLElement::CreateElementByName("9root");
    EXPECT_FALSE(bad->ExportXmlFile(file("b.xml")));
    QXMLElement::ReleaseElement(bad);
    QXMLElement* r = QXMLElement::CreateElementByName("r");
    // The export does not create missing folders; it fails.
    EXPECT_FALSE(r->ExportXmlFile(homePath() + "/no/such/dir/c.xml"));
    QXMLElement::ReleaseElement(r);
}

TEST_F(XmlFileTest, TextKeepsBlanksAndLineBreaks)
{
    // Holds all that a reader or writer might tidy away: blanks at both ends and doubled, a line
    // break, a tab, a character outside Latin-1, and the characters XML has to escape.
    const QString stored = QString::fromUtf8("  two  blanks\nsecond line\t\xe2\x82\xac <&> \"q\" ");
    // Each round writes over the file of the round before, so replacing an existing file is
    // covered too.
    for (int round = 0; round < 3; ++round) {
        QXMLElement* root = QXMLElement::CreateElementByName("Root_Item");
        QXMLElement* key = root->AddChild("key", QNodeValue(VT_NONE));
        key->AddChild(QString(), QNodeValue(stored));
        // Text before a child element gets layout added behind it, which must be stripped again,
        // while the blanks of "key" above, which has no child element, must survive.
        QXMLElement* mixed = root->AddChild("mixed", QNodeValue(VT_NONE));
        mixed->AddChild(QString(), QNodeValue("lead"));
        mixed->AddChild("child", QNodeValue(VT_NONE));
        ASSERT_TRUE(root->ExportXmlFile(file("ws.xml")));
        QXMLElement::ReleaseElement(root);

        QXMLElement* back = QXMLElement::CreateElementByFile(file("ws.xml"));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetChild("key")->GetChildValue("").Value(), stored);
        EXPECT_EQ(back->GetChild("mixed")->GetChildValue("").Value(), "lead");
        QXMLElement::ReleaseElement(back);
    }
}

TEST_F(XmlFileTest, ParsingEdges)
{
    EXPECT_EQ(QXMLElement::CreateElementByFile(file("missing.xml")), nullptr);
    zvtest::writeFile(file("garbage.xml"), "this is <not xml");
    EXPECT_EQ(QXMLElement::CreateElementByFile(file("garbage.xml")), nullptr);
    // A parse error anywhere gives no tree at all, not the part read up to the error. Text with a
    // comment but no root element counts as a failure too.
    EXPECT_EQ(QXMLElement::CreateElementByBuffer("<a><b></a>"), nullptr);
    EXPECT_EQ(QXMLElement::CreateElementByBuffer("<!-- only a comment -->"), nullptr);

    // Text after a child element is not kept; comments are dropped.
    QXMLElement* e = QXMLElement::CreateElementByBuffer("<r a=\"1\"><!--c--><x/>tail</r>");
    ASSERT_NE(e, nullptr);
    // The two children are the attribute, which comes first, and the element x.
    EXPECT_EQ(e->GetChildCount(), 2);
    EXPECT_TRUE(e->GetChildAt(0)->IsAttribute());
    EXPECT_EQ(e->GetChildAt(1)->GetName(), "x");
    QString xml;
    EXPECT_TRUE(e->ExportXmlBuffer(xml));
    // The buffer form ends its first line with a carriage return and line feed, where the file
    // form in the layout test has a line feed alone. The rest of the layout is the same.
    EXPECT_EQ(xml, "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<r a=\"1\">\n    <x />\n</r>\n");
    QXMLElement::ReleaseElement(e);
}

// A store file is written through a link only when the link, its folder and the file it
// names are the running user's: run as root with a user's home, a link there never
// leads the write to a system file.
TEST_F(XmlFileTest, NeverWritesThroughAnotherUsersLink)
{
    QXMLElement* root = QXMLElement::CreateElementByName("Root_Item");
    root->AddChild("Section", QNodeValue(VT_NONE))->AddChild("name", QNodeValue("new"));
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    // An unreadable file gives an empty array, so the content checks below fail instead of passing
    // by accident.
    auto read = [](const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    auto put = [](const QString& p, const QByteArray& bytes) {
        QFile f(p);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };

    // The user's own link to the user's own file: written through, and still a link.
    const QString mine = outside.path() + "/mine.xml";
    ASSERT_TRUE(put(mine, "<old/>"));
    ASSERT_TRUE(QFile::link(mine, file("settings.xml")));
    EXPECT_TRUE(root->ExportXmlFile(file("settings.xml")));
    EXPECT_TRUE(QFileInfo(file("settings.xml")).isSymLink());
    EXPECT_TRUE(read(mine).contains("new"));

    // Giving files to another user takes root's rights, so the cases with foreign owners run only
    // then.
    if (::geteuid() == 0) {
        struct Case {
            const char* name;
            // The three owners are set one by one, so that different links of the chain are
            // foreign to the running root: home and link in "planted", only the folder in
            // "rootlink", only the target in "theirs".
            uid_t home, link, target;
        };
        // A user's home with a link the user planted (or one of root's) to a file of
        // root's; a link of root's to another user's file.
        const Case cases[] = {{"planted", 65534, 65534, 0}, {"rootlink", 65534, 0, 0}, {"theirs", 0, 0, 65534}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            QTemporaryDir home;
            const QString target = outside.path() + "/" + c.name + ".conf", link = home.path() + "/settings.xml";
            ASSERT_TRUE(put(target, "system"));
            ASSERT_EQ(::chown(QFile::encodeName(target).constData(), c.target, c.target), 0);
            ASSERT_TRUE(QFile::link(target, link));
            // lchown changes the owner of the link itself; chown would follow it and change the
            // target set up just before.
            ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), c.link, c.link), 0);
            ASSERT_EQ(::chown(QFile::encodeName(home.path()).constData(), c.home, c.home), 0);
            EXPECT_FALSE(root->ExportXmlFile(link));
            // Refusing is not enough: the target must keep its bytes, and the link must not have
            // been replaced by a regular file.
            EXPECT_EQ(read(target), "system");
            EXPECT_TRUE(QFileInfo(link).isSymLink());
        }
        // A folder on the way that is a link to another user's folder.
        const QString theirs = outside.path() + "/theirs";
        ASSERT_TRUE(QDir().mkpath(theirs));
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
        ASSERT_TRUE(QFile::link(theirs, file("conf")));
        // Here the last part of the path is no link and does not exist yet. Only a check of the
        // folders leading to it can notice that the file would land in another user's folder.
        EXPECT_FALSE(root->ExportXmlFile(file("conf") + "/settings.xml"));
        EXPECT_FALSE(QFile::exists(theirs + "/settings.xml"));
    }
    QXMLElement::ReleaseElement(root);
}
