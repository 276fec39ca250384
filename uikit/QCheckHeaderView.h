#pragma once

#include <QHeaderView>

class QZVCheckBox;

// The header of the kit's tables: sections painted from images, a
// select-all check box in one section, sort arrows from one image and its
// mirror, and sections that do not sort when clicked.
class QCheckHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    QCheckHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~QCheckHeaderView() override;

    bool setBackgroundImage(QString path);
    bool setSlipImage(QString path);
    bool setSelBackgroundImage(QString path);
    bool setOrderFlagsImage(QString path);
    void setCheckImage(QString unchecked, QString checked, QString third);
    void setCheckState(Qt::CheckState state);
    Qt::CheckState getCheckState() const;
    void setCheckVisable(bool visible);
    bool getCheckVisable() const;
    void setCheckboxEnable(bool enable);
    bool checkboxEnable() const;
    void setTristate(bool on);
    bool isTristate() const;
    void setCheckPos(int x, int y);
    void setCheckInColumn(int column);
    int checkInColumn() const;
    void setSortEnable(int column, bool enable);
    bool sortEnable(int column) const;
    QList<int> noSortSections() const;
    void setTextColor(QColor color);
    QColor getTextColor() const;
    void setOrderRightWidth(int width);
    int pressedSection() const;
    QZVCheckBox* checkBox() const;

signals:
    void checkChange(bool checkAll);

public slots:
    void OnStateChanged(int state);

protected slots:
    void OnClickCheckBox();

protected:
    void InitControls();
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    struct Private;
    Private* d;
};
