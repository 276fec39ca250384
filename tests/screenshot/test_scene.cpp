// The drawing scene's gestures, creation, selection and undo commands, and the
// text item placed and typed through the scene.

#include "DrawTestUtil.h"
#include "QZVGraphicsRectItem.h"
#include "QZVGraphicsSortTagItem.h"
#include "QZVGraphicsTextItem.h"
#include "QZVSCUndoCommand.h"
#include "QZVScreenDrawProEditorCtrl.h"

#include <QKeyEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace drawtest;

namespace {
// The least controller: a tool, numbering and a fixed style.
class StubCtrl : public QZVScreenDrawProEditorCtrl
{
public:
    // Gives the same blue for every kind and leaves the other fields as the caller passed them.
    // The first scene test looks for this colour to see that a new item was styled by the
    // controller.
    void getShotStyleInfo(QZVScreenShotStyleInfo& style, int) override { style.penColor = QColor(0, 0, 255); }
    // m_curItem is inherited. The selection test reads the current item back with getCurItem().
    void setCurSelectItme(QGraphicsItem* item) override { m_curItem = item; }
    void onRefreshItemData() override {}
};

struct SceneFixture : DrawSceneFixture
{
    StubCtrl ctrl;
    // Can take the scene's address here because the base class, which holds the scene, is built
    // before the members.
    SceneMouse mouse{&scene};

    SceneFixture() : DrawSceneFixture(QRectF(0, 0, 400, 300))
    {
        scene.setScreenShotCtrl(&ctrl);
        scene.setDrawEnable(true);
        // Focus reaches items only in an active scene.
        QEvent activate(QEvent::WindowActivate);
        // sendEvent() delivers at once, so the scene is active before the first gesture, and the
        // event may live on the stack.
        QCoreApplication::sendEvent(&scene, &activate);
    }
    void tool(int kind) { ctrl.setCurShapeType(kind); }
    void click(const QPointF& p)
    {
        mouse.press(p);
        mouse.release(p);
    }
    // Goes through the midpoint, so an item gets two moves between press and release. Tests that
    // expect one undo step after a drag also check that the moves in between do not add steps.
    void drag(const QPointF& a, const QPointF& b)
    {
        mouse.press(a);
        mouse.move((a + b) / 2);
        mouse.move(b);
        mouse.release(b);
    }
    // Matches by dynamic_cast, so classes derived from T are included. The result is a separate
    // list in the scene's stacking order, so a caller may delete an item while looping over it,
    // but pointers to deleted items stay in the list.
    template <class T> QList<T*> itemsOf() const
    {
        QList<T*> out;
        for (QGraphicsItem* item : scene.items()) {
            if (auto t = dynamic_cast<T*>(item))
                out << t;
        }
        return out;
    }
    // Sends the whole text in a single key press to the scene, which passes it on to its focus
    // item. The item argument has no effect, so the target has to have the focus already.
    void type(QGraphicsItem* item, const QString& text)
    {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&scene, &key);
        (void)item;
    }
    // Sorted, because the scene lists items by stacking and not by number; the tests can then
    // compare with a plain list.
    QList<int> tagNumbers() const
    {
        QList<int> numbers;
        for (auto tag : itemsOf<QZVGraphicsSortTagItem>())
            numbers << tag->getItemIndex();
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }
};
} // namespace

TEST(DrawScene, ClickCreatesOnlyClickKinds)
{
    SceneFixture f;
    f.tool(QZVItemKind::Rect);
    f.click(QPointF(100, 100));
    EXPECT_EQ(f.scene.drawItemCount(), 0);
    EXPECT_EQ(f.undo.count(), 0);

    // Created after the click with the rectangle tool, so the one signal expected below belongs to
    // the tag.
    QSignalSpy finished(&f.scene, &QZVScreenDrawScene::emitCreateNewItemFinish);
    f.tool(QZVItemKind::SortTag);
    f.click(QPointF(100, 100));
    EXPECT_EQ(f.itemsOf<QZVGraphicsSortTagItem>().size(), 1);
    EXPECT_EQ(f.undo.count(), 1);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0][0].toInt(), QZVItemKind::SortTag);
    // The controller styled it.
    EXPECT_EQ(f.itemsOf<QZVGraphicsSortTagItem>()[0]->styleInfo().penColor, QColor(0, 0, 255));
}

TEST(DrawScene, TagNumbersTakeTheSmallestFree)
{
    SceneFixture f;
    f.tool(QZVItemKind::SortTag);
    // The points are 100 units apart, so each click lands on free ground; a press on an existing
    // tag would create nothing.
    for (int x : {50, 150, 250})
        f.click(QPointF(x, 100));
    EXPECT_EQ(f.tagNumbers(), (QList<int>{1, 2, 3}));

    // Delete tag 1: the next tag is 1 again.
    QZVGraphicsSortTagItem* first = nullptr;
    for (auto tag : f.itemsOf<QZVGraphicsSortTagItem>())
        if (tag->getItemIndex() == 1)
            first = tag;
    ASSERT_TRUE(first);
    f.scene.deleteItem(first, true);
    f.click(QPointF(50, 250));
    // The new tag filled the gap. Counting on from the highest number would have given 2, 3 and 4.
    EXPECT_EQ(f.tagNumbers(), (QList<int>{1, 2, 3}));

    // Tags 1, 2 and 4: the next is 3.
    for (auto tag : f.itemsOf<QZVGraphicsSortTagItem>())
        if (tag->getItemIndex() == 3)
            f.scene.deleteItem(tag, true);
    // Added directly with number 4, so the numbers in use are 1, 2 and 4. The highest plus one
    // would be 5; the expected 3 comes from the gap.
    f.scene.addItem(new QZVGraphicsSortTagItem(QRectF(300, 200, 10, 10), 4));
    EXPECT_EQ(f.scene.getItemAutoIndex(QZVItemKind::SortTag), 3);
    f.scene.clearAllItem();
    EXPECT_EQ(f.scene.getItemAutoIndex(QZVItemKind::SortTag), 1);
}

TEST(DrawScene, PressesOutsideTheAreaAndDragsLeavingIt)
{
    SceneFixture f;
    f.tool(QZVItemKind::Rect);
    f.drag(QPointF(300, 200), QPointF(520, 390)); // ends far outside
    auto rects = f.itemsOf<QZVGraphicsRectItem>();
    ASSERT_EQ(rects.size(), 1);
    // getRealRect() is in item coordinates and has to be mapped before it can be compared with the
    // scene's area. The drag aimed at (520, 390), and the rectangle ends at the area's corner
    // (400, 300).
    const QRectF r = rects[0]->mapRectToScene(rects[0]->getRealRect());
    EXPECT_NEAR(r.right(), 400, 0.01);
    EXPECT_NEAR(r.bottom(), 300, 0.01);
    EXPECT_EQ(f.undo.count(), 1);

    // More than 6 units outside: nothing is created, nothing selected.
    f.scene.clearSelection();
    f.drag(QPointF(-7, 100), QPointF(100, 150));
    EXPECT_EQ(f.itemsOf<QZVGraphicsRectItem>().size(), 1);
    // The selection was cleared before the drag, so anything selected now would have come from the
    // refused press.
    EXPECT_TRUE(f.scene.selectedItems().isEmpty());
    // Within the margin but outside the area: still nothing is created.
    f.drag(QPointF(-3, 100), QPointF(100, 150));
    EXPECT_EQ(f.itemsOf<QZVGraphicsRectItem>().size(), 1);
}

TEST(DrawScene, PressOnTextOrTagStartsNothing)
{
    SceneFixture f;
    f.scene.addItem(new QZVGraphicsSortTagItem(QRectF(100, 100, 20, 20), 5));
    auto text = new QZVGraphicsTextItem;
    text->setPlainText("hello");
    text->setPos(200, 200);
    f.scene.addItem(text);
    f.tool(QZVItemKind::Rect);
    f.scene.clearSelection();
    for (QPointF p : {QPointF(110, 110), QPointF(205, 205)}) {
        f.drag(p, p + QPointF(60, 40));
        // Selection and focus left by one round are dropped, so that the second press starts from
        // the same state as the first.
        f.scene.clearSelection();
        if (f.scene.focusItem())
            f.scene.focusItem()->clearFocus();
    }
    // The rectangle tool was active during both drags, so a press not taken by the tag or the text
    // would have left a rectangle.
    EXPECT_EQ(f.itemsOf<QZVGraphicsRectItem>().size(), 0);
    // The drags moved the tag and the text, nothing was created.
    for (int i = 0; i < f.undo.count(); ++i)
        EXPECT_EQ(f.undo.text(i), "Item change");
}

TEST(DrawScene, TextTypedOrLeftEmpty)
{
    SceneFixture f;
    f.tool(QZVItemKind::Text);
    // Placed 10 units from the right edge: starts at most 40 left of it.
    f.click(QPointF(390, 100));
    auto texts = f.itemsOf<QZVGraphicsTextItem>();
    ASSERT_EQ(texts.size(), 1);
    // The click alone gives the new text the focus, so typing can begin without another press.
    EXPECT_TRUE(texts[0]->hasFocus());
    EXPECT_LE(texts[0]->pos().x(), 360.0);
    texts[0]->clearFocus(); // left empty
    // Objects released with deleteLater() wait for a DeferredDelete event, and no event loop runs
    // here, so those events are delivered by hand before the scene is searched.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.itemsOf<QZVGraphicsTextItem>().isEmpty());
    // A text left empty is not recorded at all, so there is no step that would bring back an empty
    // item.
    EXPECT_EQ(f.undo.count(), 0);

    QSignalSpy count(&f.scene, &QZVScreenDrawScene::emitItemCountChange);
    f.click(QPointF(100, 100));
    // The list is fetched again because its old pointer belonged to the text that has just been
    // removed.
    texts = f.itemsOf<QZVGraphicsTextItem>();
    ASSERT_EQ(texts.size(), 1);
    f.type(texts[0], "ab");
    EXPECT_EQ(texts[0]->toPlainText(), "ab");
    texts[0]->clearFocus();
    EXPECT_EQ(f.undo.count(), 1);
    EXPECT_EQ(f.undo.text(0), "Create Item");
    ASSERT_FALSE(count.isEmpty());
    // Looks at the last signal, since the count may be announced more than once while a text is
    // created and finished.
    EXPECT_EQ(count.last()[0].toInt(), 1);
    // A later press on the finished text starts nothing.
    f.click(QPointF(105, 105));
    EXPECT_EQ(f.itemsOf<QZVGraphicsTextItem>().size(), 1);
}

TEST(DrawScene, MovedTextIsUndone)
{
    SceneFixture f;
    // With drawing off, a drag acts on the items already there instead of creating one.
    f.scene.setDrawEnable(false);
    QZVGraphicsItemInfo info;
    info.itemType = QZVItemKind::Text;
    info.itemId = 42;
    info.pos = QPointF(50, 60);
    info.data = QStringLiteral("note");
    auto text = dynamic_cast<QZVGraphicsTextItem*>(f.scene.addItemByInfo(info, true));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->pos(), QPointF(50, 60));
    f.drag(QPointF(55, 65), QPointF(155, 95));
    // The press grips the text 5 units inside its corner, and the text moves by the drag's
    // distance of (100, 30): from (50, 60) to (150, 90).
    EXPECT_EQ(text->pos(), QPointF(150, 90));
    ASSERT_EQ(f.undo.count(), 1);
    EXPECT_EQ(f.undo.text(0), "Item change");
    f.undo.undo();
    EXPECT_EQ(text->pos(), QPointF(50, 60));
    // Dragged against the right edge it stops with its text on the edge.
    f.drag(QPointF(55, 65), QPointF(900, 65));
    // Moved freely, the text would start at x = 50 + 845 = 895. It has to stop where its right
    // side, not its position, reaches 400.
    EXPECT_NEAR(text->pos().x() + text->getRealRect().right(), 400, 0.01);
}

TEST(DrawScene, SelectionAnnouncesOneItemOrNull)
{
    SceneFixture f;
    auto a = new QZVGraphicsRectItem(QRectF(10, 10, 50, 50));
    auto b = new QZVGraphicsRectItem(QRectF(100, 10, 50, 50));
    f.scene.addItem(a);
    f.scene.addItem(b);
    QSignalSpy spy(&f.scene, &QZVScreenDrawScene::emitSelectItemChange);
    a->setSelected(true);
    ASSERT_FALSE(spy.isEmpty());
    EXPECT_EQ(spy.last()[0].value<QGraphicsItem*>(), a);
    EXPECT_EQ(f.ctrl.getCurItem(), a);
    b->setSelected(true);
    // Two selected items are announced like none at all: a receiver gets a pointer just when
    // exactly one item is selected.
    EXPECT_EQ(spy.last()[0].value<QGraphicsItem*>(), nullptr);
    EXPECT_EQ(f.scene.selectedItem(), nullptr);
    f.scene.cleanAllSelected();
    EXPECT_EQ(spy.last()[0].value<QGraphicsItem*>(), nullptr);
}

TEST(DrawUndo, ClearAllAndUndoBringsItemsBack)
{
    SceneFixture f;
    f.tool(QZVItemKind::Rect);
    f.drag(QPointF(10, 10), QPointF(60, 60));
    f.tool(QZVItemKind::SortTag);
    f.click(QPointF(200, 200));
    // Maps each item's id to its kind, so the comparison after undo does not depend on the order
    // of the items, and an item restored under a new id would fail it.
    QMap<qint64, int> before;
    for (QGraphicsItem* item : f.scene.items())
        if (QZVItemKind::isDrawnKind(item->type()))
            before[QZVScreenDrawScene::drawItemId(item)] = item->type();
    ASSERT_EQ(before.size(), 2);

    f.scene.clearDrawItem();
    EXPECT_EQ(f.scene.drawItemCount(), 0);
    // Two creations and the clearing, which is one step however many items it takes away.
    EXPECT_EQ(f.undo.count(), 3);
    QSignalSpy count(&f.scene, &QZVScreenDrawScene::emitItemCountChange);
    f.undo.undo();
    // Bringing back both items sends one signal with the final count 2, not one for each item.
    ASSERT_EQ(count.size(), 1);
    EXPECT_EQ(count[0][0].toInt(), 2);
    QMap<qint64, int> after;
    for (QGraphicsItem* item : f.scene.items())
        if (QZVItemKind::isDrawnKind(item->type()))
            after[QZVScreenDrawScene::drawItemId(item)] = item->type();
    EXPECT_EQ(after, before);

    // Clear All on an empty scene is one step whose undo changes nothing.
    f.scene.clearAllItem();
    EXPECT_EQ(f.undo.count(), 0); // the reset leaves nothing to take back
    f.scene.clearDrawItem();
    EXPECT_EQ(f.undo.count(), 1);
    f.undo.undo();
    EXPECT_EQ(f.scene.drawItemCount(), 0);
}

TEST(DrawUndo, DeleteAndUndoRestoresTheItem)
{
    SceneFixture f;
    f.tool(QZVItemKind::Rect);
    f.drag(QPointF(20, 30), QPointF(120, 90));
    // value(0) gives a null pointer for an empty list, so a missing item ends in the assertion
    // below and not in an invalid index.
    auto rect = f.itemsOf<QZVGraphicsRectItem>().value(0);
    ASSERT_TRUE(rect);
    // Keeps a copy of the item's data, because the pointer is of no use once the item is deleted.
    // After undo the item is looked up again and compared with this copy.
    QZVGraphicsItemInfo was;
    rect->getItemInfo(was);
    rect->setSelected(true);
    ASSERT_EQ(f.scene.selectedItem(), rect);
    // Asks for the deletion through the controller's signal, so the connection from the controller
    // to the scene is tested too.
    emit f.ctrl.emitOnBtnDelete();
    EXPECT_EQ(f.scene.drawItemCount(), 0);
    EXPECT_EQ(f.undo.text(f.undo.count() - 1), "Delete Item");
    f.undo.undo();
    rect = f.itemsOf<QZVGraphicsRectItem>().value(0);
    ASSERT_TRUE(rect);
    QZVGraphicsItemInfo now;
    rect->getItemInfo(now);
    EXPECT_EQ(now.itemId, was.itemId);
    EXPECT_EQ(now.styleInfo.penColor, was.styleInfo.penColor);
    EXPECT_EQ(now.styleInfo.penWidth, was.styleInfo.penWidth);
    EXPECT_EQ(rect->mapRectToScene(rect->getRealRect()), QRectF(20, 30, 100, 60));

    // Undoing a removal while the item is there adds nothing.
    QZVSCItemRemoveCommand again(&f.scene, was);
    again.undo();
    EXPECT_EQ(f.scene.drawItemCount(), 1);
    // Undoing the creation takes it away.
    f.undo.undo();
    EXPECT_EQ(f.scene.drawItemCount(), 0);
}

TEST(DrawUndo, DeleteAndClearWithoutUndoStack)
{
    SceneFixture f;
    // From here on there is no stack to push to, and deleting and clearing have to act on the
    // scene directly.
    f.scene.setUndoStack(nullptr);
    auto rect = new QZVGraphicsRectItem(QRectF(10, 10, 50, 50));
    f.scene.addItem(rect);
    f.scene.addItem(new QZVGraphicsRectItem(QRectF(100, 10, 50, 50)));
    rect->setSelected(true);
    f.scene.deleteSelectedItem();
    EXPECT_EQ(f.scene.drawItemCount(), 1);
    f.scene.clearDrawItem();
    EXPECT_EQ(f.scene.drawItemCount(), 0);
}
