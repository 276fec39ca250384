/*
 * Keeps the editor's current item, shape type and tag index; InitDrawEditorCtrl resets the last
 * two but leaves the current item alone.
 */
#include "QZVScreenDrawProEditorCtrl.h"

#include "QZVScreenDrawScene.h"

QZVScreenDrawProEditorCtrl::QZVScreenDrawProEditorCtrl(QObject* parent)
    : QObject(parent)
{
}

qint64 QZVScreenDrawProEditorCtrl::getCurItemId() const
{
    return QZVScreenDrawScene::drawItemId(m_curItem);
}

void QZVScreenDrawProEditorCtrl::InitDrawEditorCtrl()
{
    m_curShapeType = QZVItemKind::Point;
    m_sortTagIndex = 1;
}

#include "moc_QZVScreenDrawProEditorCtrl.cpp"
