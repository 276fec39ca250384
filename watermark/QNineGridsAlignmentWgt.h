#pragma once

#include "NineGridsAlignment.h"
#include "QBaseDrawWidget.h"

#include <QList>
#include <QString>

class QZVBaseButton;

namespace Ui {
// The picker's form: nine image buttons, named by the position they stand for.
class QNineGridsAlignmentWgt
{
public:
    QZVBaseButton* m_btnLT = nullptr;
    QZVBaseButton* m_btnT = nullptr;
    QZVBaseButton* m_btnRT = nullptr;
    QZVBaseButton* m_btnL = nullptr;
    QZVBaseButton* m_btnC = nullptr;
    QZVBaseButton* m_btnR = nullptr;
    QZVBaseButton* m_btnLB = nullptr;
    QZVBaseButton* m_btnB = nullptr;
    QZVBaseButton* m_btnRB = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};
} // namespace Ui

// Nine checkable buttons in a 3 x 3 grid that anchor something at one of nine
// positions of a picture. The chosen button stays checked and disabled, so
// one or none is chosen; -1 stands for none (free placement).
class QNineGridsAlignmentWgt : public QZVWidget, public Ui::QNineGridsAlignmentWgt
{
    Q_OBJECT
public:
    explicit QNineGridsAlignmentWgt(QWidget* parent = nullptr);
    ~QNineGridsAlignmentWgt() override;

    void InitCtrls();
    void InitBtn(QZVBaseButton* button);
    void SetButtonImage(QString path);
    void SetButtonGroupPos(int x, int y);
    void SetButtonGap(int x, int y);
    void SetCurrentAlignment(NineGridsAlignment alignment);
    NineGridsAlignment GetCurrentAlignment() const { return NineGridsAlignment(m_nCurrentAlignment); }
    void CancelAlign();
    void ResetAlignment();
    QList<QZVBaseButton*> buttons() const { return m_btnList; }

    void resetControlLocation() override;

signals:
    // Raised only when the user clicks a button.
    void emitAlignment(NineGridsAlignment alignment);

private slots:
    void OnBtnAlign();

private:
    void releaseAll();

    QList<QZVBaseButton*> m_btnList;
    int m_nCurrentAlignment = -1;
    QString m_strButtonImage;
    int m_nGroupX = 0;
    int m_nGroupY = 0;
    int m_nGapX = 1;
    int m_nGapY = 1;
};
