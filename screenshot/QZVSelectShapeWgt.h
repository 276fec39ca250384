#pragma once
// The row of drawing-tool buttons of the tool box: at most one tool chosen,
// pressing the chosen one again drops it. It only reports choices.

#include "QBaseDrawWidget.h"

#include <QMap>

class QButtonGroup;
class QZVBaseButton;

class QZVSelectShapeWgt : public QZVWidget
{
    Q_OBJECT
public:
    explicit QZVSelectShapeWgt(QWidget* parent = nullptr);

    void InitBtn();
    void retranslateUi();
    void setUseClipBtn(bool use);
    void setUseEraserBtn(bool use);
    // Gap between neighbouring buttons; needs at least two grouped buttons.
    int getHorizontalSpace();
    void resetControlLocation() override;

    QButtonGroup* btnGroup() const { return m_group; }
    QZVBaseButton* button(int id) const { return m_buttons.value(id, nullptr); }

signals:
    void emitSelectShapeChange(int id);
    void emitBtnSelectClip(bool bClip);
    void emitCreateItemEnable(bool enable);

public slots:
    void OnSelectItemChange(int id);
    void cleanSelected();

protected slots:
    void OnBtnCancelSelect();
    void OnBtnGroup(int id);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setUseBtn(int id, bool use);

    QButtonGroup* m_group = nullptr;
    QMap<int, QZVBaseButton*> m_buttons; // by kind; the sprayer under its kind too
};
