#pragma once

#include "QBaseDrawWidget.h"

namespace Ui {
// The panel's form: no widgets of its own.
class QStatusToolbar
{
public:
    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};
} // namespace Ui

// Small dark frameless panel that hides itself when it loses activation.
class QStatusToolbar : public QZVDialog, public Ui::QStatusToolbar
{
    Q_OBJECT
public:
    explicit QStatusToolbar(QWidget* parent = nullptr);
    ~QStatusToolbar() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};
