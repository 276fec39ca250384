#pragma once

#include "QZVBaseStyleDelegate.h"

#include <QList>

struct ControlAttribute;

// The table delegate whose in-cell widgets follow each row's control set:
// hidden widgets take no room, hover-only ones show on the hover row only,
// and progress bars show the row's value.
class QZVControlStyleDelegate : public QZVBaseStyleDelegate
{
    Q_OBJECT
public:
    explicit QZVControlStyleDelegate(QObject* parent = nullptr);
    ~QZVControlStyleDelegate() override;

    void drawControl(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorControlEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                            const QModelIndex& index) override;

    struct PlacedWidget
    {
        QWidget* widget = nullptr;
        ControlAttribute* attribute = nullptr;
        QRect rect;
    };
    // The widgets of a row's cell as laid out for painting and hit-testing.
    // sum (optional) receives the summed width of the row's visible widgets.
    QList<PlacedWidget> layoutRow(IBaseChunk* chunk, QDelegateControl* group, const QRect& cell, int row,
                                  int* sum = nullptr) const;
};
