#pragma once

#include "QBaseDrawWidget.h"

#include <QList>
#include <QString>

#include <string>
#include <vector>

class QHBoxLayout;
class QSpacerItem;
class QVBoxLayout;
class QZVBaseButton;

// The form of the category tab bar: a centred button row over a stretch.
class Ui_QFormatType
{
public:
    QWidget* verticalLayoutWidget = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QHBoxLayout* m_btnHLayout = nullptr;
    QSpacerItem* horizontalSpacer_2 = nullptr;
    QSpacerItem* verticalSpacer = nullptr;

    void setupUi(QWidget* QFormatType);
    void retranslateUi(QWidget* QFormatType);
};

namespace Ui {
class QFormatType : public Ui_QFormatType
{
};
} // namespace Ui

// The row of category tabs above the format tiles. The chosen tab is checked
// and disabled, so choosing it again does nothing.
class QFormatType : public QZVWidget, private Ui::QFormatType
{
    Q_OBJECT
public:
    explicit QFormatType(QWidget* parent = nullptr);
    ~QFormatType() override;

    // One tab per name; tabs of an earlier call are deleted first.
    void createTypeBtn(std::vector<std::string>& names);
    // true: hide the "General Audio" tabs and show the rest; false: the reverse.
    void RefreshBtn(bool hideAudio);
    void setCheckType(QString name);
    QString GetCheckType();
    void releaseBtn();
    void retranslateUi() {}

    const QList<QZVBaseButton*>& buttons() const { return m_buttons; }
    QZVBaseButton* currentButton() const { return m_curBtn; }

signals:
    void emitTypeChange(QString name);

protected slots:
    void OnTypeBtn();

private:
    QList<QZVBaseButton*> m_buttons;
    QZVBaseButton* m_curBtn = nullptr;
};
