#pragma once

#include "QZVBaseButton.h"

#include <QRect>

// A button with a red badge, e.g. the history button after a saved screenshot.
class QCountButtonEx : public QZVBaseButton
{
    Q_OBJECT
public:
    explicit QCountButtonEx(QWidget* parent = nullptr);

    // Where the badge goes; unset (top-left at -1, -1) means the top-right corner.
    void setHintRect(QRect rect);
    void setHaveHint(bool have);
    bool haveHint() const { return m_haveHint; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QRect m_hintRect{ QPoint(-1, -1), QSize(0, 0) };
    bool m_haveHint = false;
};
