#pragma once

#include <QImage>
#include <QModelIndex>
#include <QPoint>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>

// The proxy style of an in-cell button: paints the button face from its
// four-state strip and leaves the text out.
class QDelegateStyleWidget : public QProxyStyle
{
    Q_OBJECT
public:
    explicit QDelegateStyleWidget(QStyle* base = nullptr);
    ~QDelegateStyleWidget() override;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    virtual void DrawButton(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    virtual void DrawBackground(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    virtual void DrawBottonText(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;

    QImage* faceImage();
    void setNineGrid(bool nineGrid);
    bool nineGrid() const;

private:
    struct Private;
    Private* d;
};

// A push button painted inside table and list cells by the item delegates.
// It is normally never shown as a widget of its own.
class QZVStyleButton : public QPushButton
{
    Q_OBJECT
public:
    explicit QZVStyleButton(QWidget* parent = nullptr);
    ~QZVStyleButton() override;

    bool setButtonImage(QString normalPath, QString selectedPath, bool nineGrid);
    bool setButtonImage(QImage& normal, QImage& selected, bool nineGrid);
    void SetBgSelected(bool selected);

    void setBtnState(int state);
    int getBtnState() const;
    void setColumn(int column);
    int getColumn() const;
    void setBgHoverFollowSelected(bool follow);
    bool getBgHoverFollwSelected() const;
    void setShow(bool show);
    bool isShow() const;
    void setPos(QPoint pos);
    QPoint getPos() const;
    void setTableViewPosEnable(bool enable);
    bool getTableViewPosEnable() const;

    QImage normalImage() const;
    QImage selectedImage() const;

    void clickWidgt(const QModelIndex& index);

signals:
    void emitClickIndex(QModelIndex index);

private:
    void applyStrips(bool nineGrid);

    struct Private;
    Private* d;
};

// The progress bar of a row's in-cell controls; its range bounds the row's value.
class QZVStyleProgress : public QProgressBar
{
    Q_OBJECT
public:
    explicit QZVStyleProgress(QWidget* parent = nullptr) : QProgressBar(parent) {}
};
