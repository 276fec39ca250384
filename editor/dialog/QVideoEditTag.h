#pragma once

#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;
class QZVBaseButton;

namespace Ui {
// The strip's layouts: a row of tab buttons centred at the top.
class QVideoEditTag
{
public:
    QWidget* verticalLayoutWidget = nullptr;
    QVBoxLayout* m_verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QHBoxLayout* m_horizontalLayout = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};
}  // namespace Ui

// The editing dialog's row of tabs: exactly one selected (checked and
// disabled), reported by index.
class QVideoEditTag : public QWidget, public Ui::QVideoEditTag
{
    Q_OBJECT
public:
    explicit QVideoEditTag(QWidget* parent = nullptr);
    ~QVideoEditTag() override;

    void createTag(QStringList names);
    QZVBaseButton* initButton(QString text);
    void setSelectedTag(int index);
    void setHiddenTag(int index);
    void setDisableTag(int index, bool disable);
    void setBackgroundColor(QColor color) { m_bgColor = color; }

    QZVBaseButton* tabButton(int index) const { return m_buttons.value(index); }
    int tabCount() const { return m_buttons.size(); }
    int storedIndex() const { return m_nIndex; }

signals:
    void emitSelectedTag(int index);

protected:
    void paintEvent(QPaintEvent* e) override;

private slots:
    void onButton();

private:
    // Clicks the first tab from index on that is not hidden and stores it.
    void selectFrom(int index);

    int m_nIndex = 0;
    QStringList m_names;
    QList<QZVBaseButton*> m_buttons;
    QZVBaseButton* m_pCurrent = nullptr;
    QColor m_bgColor{255, 0, 0};
};
