#pragma once

#include "QBaseDrawWidget.h"

#include <QColor>
#include <QList>
#include <QString>

class QBoxLayout;
class QScrollArea;
class QScrollBar;
class QZVBaseButton;

// A frameless scroll area whose content is one row or column of widgets.
class QZVScrollAreaWgt : public QZVWidget
{
    Q_OBJECT
public:
    // Bit 0 set: a horizontal list. The named values pack the list to one
    // end; any other value centres it.
    enum Direction
    {
        LeftAligned = 5,
        RightAligned = 9,
        TopAligned = 6,
        BottomAligned = 10,
    };

    QZVScrollAreaWgt(Direction direction, QWidget* parent = nullptr);
    explicit QZVScrollAreaWgt(QWidget* parent = nullptr);
    ~QZVScrollAreaWgt() override;

    QScrollArea* scrollArea() const;
    QBoxLayout* wgtMainLayout() const;
    void setScrollAreaColor(QColor color);
    void addItemWgt(QWidget* widget);
    void removeItemWgt(QWidget* widget);
    QWidget* getItmeWgt(int index) const;
    int getItemWgtIndex(QWidget* widget) const;
    int count() const;

private:
    void build(int direction);
    struct Private;
    Private* d;
};

// The tab strip of a tab scroll view.
class QZVBaseScrollTabFrame : public QZVWidget
{
    Q_OBJECT
public:
    explicit QZVBaseScrollTabFrame(QWidget* parent = nullptr) : QZVWidget(parent) {}

    virtual bool addItem(QString text, QString iconPath) = 0;
    virtual void setItemText(int index, QString text) = 0;
    virtual int getCurrentIndex() = 0;
    virtual void setAreaBgColor(QColor color) = 0;
    virtual void setScrollBar(QScrollBar* bar, bool vertical) = 0;
    virtual void setInitItemWgtFun(void (*fn)(QWidget*)) = 0;
    virtual QWidget* getItemWgt(int index) = 0;

signals:
    void activated(int index);
    void currentIndexChanged(int index);

public slots:
    virtual void setCurrentIndex(int index) = 0;
    virtual void resetCurrentState() = 0;
};

// A tab strip of checkable image buttons in a scroll area.
class QZVBtnScrollTabFrame : public QZVBaseScrollTabFrame
{
    Q_OBJECT
public:
    enum Direction
    {
        Horizontal = 1,
        Vertical = 2,
    };

    QZVBtnScrollTabFrame(Direction direction, QWidget* parent = nullptr);
    ~QZVBtnScrollTabFrame() override;

    bool addItem(QString text, QString iconPath) override;
    bool addItem(QZVBaseButton* button);
    void setItemText(int index, QString text) override;
    int getCurrentIndex() override;
    void setAreaBgColor(QColor color) override;
    void setScrollBar(QScrollBar* bar, bool vertical) override;
    void setInitItemWgtFun(void (*fn)(QWidget*)) override;
    QWidget* getItemWgt(int index) override;
    void resetControlLocation() override;

    QZVScrollAreaWgt* scrollAreaWgt() const;
    void clearAll();

public slots:
    void setCurrentIndex(int index) override;
    void resetCurrentState() override;

protected slots:
    void OnClickBtn();

private:
    struct Private;
    Private* d;
};

// Look of a tab scroll view.
class QZVTabScrollViewStyle
{
public:
    int tabAreaSize = 100;
    QColor tabAreaColor = QColor(125, 125, 125, 255);
    QColor contentAreaColor = QColor(255, 255, 255, 255);
    int separatorWidth = 0;
    QColor separatorColor = QColor(0, 0, 0, 255);
};

// One page of a tab scroll view.
class QZV_TabItemInfo
{
public:
    QString text;
    QString iconPath;
    QWidget* widget = nullptr;
};

// Pages one after the other in one scrolling area, with a strip of tabs:
// a tab click scrolls its page into view, scrolling by hand moves the current
// tab to the page under the leading edge.
class QZVTabScrollView : public QZVWidget
{
    Q_OBJECT
public:
    QZVTabScrollView(bool vertical, QWidget* parent = nullptr);
    explicit QZVTabScrollView(QWidget* parent = nullptr);
    ~QZVTabScrollView() override;

    virtual void setTabAreaWgt(QZVBaseScrollTabFrame* frame);
    void resetControlLocation() override;

    QZVScrollAreaWgt* contentAreaWgt() const;
    QZVBaseScrollTabFrame* tabAreaWgt() const;
    bool addItem(QZV_TabItemInfo info);
    bool addItem(QString text, QString iconPath, QWidget* page);
    void setItemText(int index, QString text);
    int count() const;
    QWidget* getItemWgt(int index) const;
    void setItemPreviewHeight(int height);
    int itemPreviewHeight() const;
    void refreshPresetWgt();
    void recalcPresetWgt();
    QZVWidget* presetWgt() const;
    void setContentAreaScrollBar(QScrollBar* bar, bool vertical);
    void setViewUiStyle(QZVTabScrollViewStyle style);
    QZVTabScrollViewStyle getViewUiStyle() const;
    void sendCurrenWgt();
    // Start of page index along the scrolling axis (pages without a widget take no room).
    int pageOffset(int index) const;

signals:
    void emitCurrentWgtChange(QWidget* wgt);

public slots:
    virtual void setCurrentIndex(int index);
    virtual void contentAreaToIndex(int index);

protected slots:
    void tabActivatedCurrent(int index);
    void sliderRangeChanged(int min, int max);
    void sliderMoved(int value);

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void build(bool vertical);
    QScrollBar* contentBar() const;
    int pageExtent(int index) const;
    int pageAt(int position) const;
    struct Private;
    Private* d;
};
