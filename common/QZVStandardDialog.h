#pragma once

#include "QBaseDrawWidget.h"

#include <QList>

class QZVBaseButton;

// Frame of the ordinary modal dialogs: title buttons in the top-left corner
// and a row of bottom buttons (Cancel, OK) placed from the right edge.
class QZVStandardDialog : public QZVDialog
{
    Q_OBJECT
public:
    enum bottomBtnPolicy { Cancel = 1, Ok = 2, Other = 4 };

    explicit QZVStandardDialog(QWidget* parent = nullptr);
    ~QZVStandardDialog() override;

    void setButtonPolicy(int policy);
    QZVBaseButton* createPolicyBtn(int value);
    QZVBaseButton* addButton();
    QZVBaseButton* getPolicyBtn(int value) const;
    void setCancelOkLocat(bool okBeforeCancel);
    QList<QWidget*> bottomButtons() const { return m_bottomBtns; }
    QZVBaseButton* closeButton() const { return m_btnClose; }
    QZVBaseButton* minButton() const { return m_btnMin; }
    QZVBaseButton* maxButton() const { return m_btnMax; }

    virtual void retranslateUi();
    virtual void addCloseBtn(QString image, bool visible = true);
    virtual void addMinBtn(QString image, bool visible = true);
    virtual void addMaxBtn(QString image, bool visible = true);
    virtual void addRestoreBtn(QString image, bool visible = true);
    virtual void setTransDlg(bool on);
    bool isTransDlg() const { return m_transDlg; }
    void resetControlLocation() override;
    virtual void resetBottomBtnLocation();

protected:
    QZVBaseButton* m_btnClose = nullptr;
    QZVBaseButton* m_btnMin = nullptr;
    QZVBaseButton* m_btnMax = nullptr;
    QZVBaseButton* m_btnRestore = nullptr;

private:
    bool m_transDlg = true;
    QList<QWidget*> m_bottomBtns;
    bool m_okBeforeCancel = true; // set to false by the constructor through setCancelOkLocat
};

// A lighter frameless dialog with title buttons placed once, at fixed points.
class QZVDialogEx : public QZVDialog
{
    Q_OBJECT
public:
    explicit QZVDialogEx(QWidget* parent = nullptr);
    ~QZVDialogEx() override;

    void addCloseBtn(QString image, bool visible = true);
    void addMinBtn(QString image, bool visible = true);
    void addMaxBtn(QString image, bool visible = true);
    void addRestoreBtn(QString image, bool visible = true);
    QZVBaseButton* closeButton() const { return m_btnClose; }
    QZVBaseButton* minButton() const { return m_btnMin; }
    QZVBaseButton* maxButton() const { return m_btnMax; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

    QZVBaseButton* m_btnClose = nullptr;
    QZVBaseButton* m_btnMin = nullptr;
    QZVBaseButton* m_btnMax = nullptr;
    QZVBaseButton* m_btnRestore = nullptr;
};

namespace zvdialog {
// Replaces *slot with a new title button of `parent` made from a four-state image.
QZVBaseButton* makeTitleButton(QWidget* parent, QZVBaseButton*& slot, const QString& image, bool visible,
                               bool enabled, bool closeTip);
} // namespace zvdialog
