#pragma once

#include "QBaseDrawWidget.h"

#include <QString>

class QLabel;
class QZVBaseButton;

// Base of every settings page: a title, a separator line and a "Reset" button.
// A host dialog knows its pages only through this interface: it shows
// GetTagName(), and calls SaveSetting() on OK, Cancel() on cancel and
// ResetDefault() on "reset all".
class QBaseSettingWgt : public QZVWidget
{
    Q_OBJECT
public:
    explicit QBaseSettingWgt(QWidget* parent = nullptr);
    ~QBaseSettingWgt() override;

    // Re-sets every translatable text; overrides call this first (the title).
    virtual void RetranslateUi();
    // Writes the page's controls into the settings; runs only on the host's OK.
    virtual void SaveSetting() = 0;
    // The page's translated name: tab text, title and lookup key.
    virtual QString GetTagName() = 0;
    // Undoes what the page applied at once while its host was open.
    virtual void Cancel() {}

    void resetControlLocation() override;
    void SetTitle(QString title);

    QZVBaseButton* resetButton() const { return m_btnReset; }
    QLabel* titleLabel() const { return m_labTitle; }
    // Where a page's first row starts: 30 px below the title's bottom edge.
    int firstRowY() const;

public slots:
    // Puts the controls back to their defaults; nothing is saved.
    virtual void ResetDefault() {}

protected:
    void paintEvent(QPaintEvent* e) override;

    QZVBaseButton* m_btnReset = nullptr;
    QLabel* m_labTitle = nullptr;
};
