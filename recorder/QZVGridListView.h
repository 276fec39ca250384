#pragma once

#include "QZVListView.h"

#include <QDialog>
#include <QList>
#include <QRect>

// The kit's icon list as a grid that can carry a draw window over its
// viewport and tells when its items may have moved.
class QZVGridListView : public QZVListView
{
    Q_OBJECT
public:
    explicit QZVGridListView(QWidget* parent = nullptr);
    ~QZVGridListView() override;

    // Keeps window over the viewport and hands it wheel turns; null is ignored.
    void setGirdDrawDlg(QWidget* window);
    void updateDrawDlgOperatingPos();

signals:
    void emitItemGeometryChange();

protected slots:
    void verticalScrollbarValueChanged(int value) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void updateGeometries() override;

private:
    QWidget* m_pDrawDlg = nullptr;
};

// A see-through, click-through window holding rectangles over a grid.
class QViewGridDrawWindows : public QDialog
{
    Q_OBJECT
public:
    explicit QViewGridDrawWindows(QWidget* parent = nullptr);

    void setDrawRect(QList<QRect> rects);
    QList<QRect> drawRects() const { return m_rects; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QRect> m_rects;
};
