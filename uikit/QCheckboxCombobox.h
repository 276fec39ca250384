#pragma once

#include "QZVCheckBox.h"
#include "QZVComboBox.h"

// The check box embedded in a check-box combo box row.
class QComboboxCheckbox : public QZVCheckBox
{
    Q_OBJECT
public:
    explicit QComboboxCheckbox(QWidget* parent = nullptr);
    void setIgnoreClick(bool ignore);
    bool ignoreClick() const { return m_ignoreClick; }

signals:
    void emitClick();

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    bool m_ignoreClick = false;
};

// Combo box whose rows carry check boxes: many ticks (the face shows the
// first ticked row) or one tick following the current row.
class QCheckboxCombobox : public QZVComboBox
{
    Q_OBJECT
public:
    explicit QCheckboxCombobox(QWidget* parent = nullptr);
    ~QCheckboxCombobox() override;

    // Images are shared by value with every check box.
    void setCheckImage(QString checkedPath, QString uncheckedPath);
    void setItemCheckboxable(bool on);
    void setCheckMode(bool multi);
    bool isMultiCheckMode() const;
    void setCheckboxPos(QPoint pos);
    bool itemCheckState(int index);
    void setCheckState(int index, bool on);
    void setCheckAll(bool on);
    void deleteAllItem();
    void clearItemWidgt();
    QString getSelectItemText();
    QComboboxCheckbox* checkBox(int index);

    void setShowText(QString text) override;
    void AddItemWidget(QZVComboBoxItem* row, int index) override;
    void removeItemWidgt(QZVComboBoxItem* row) override;

signals:
    void emitClickCheckbox(int index);
    void emitStateChange(int index, int state);

protected slots:
    void clickCheckbox();
    void clickRadio();
    void slotStateChanged(int state);
    void selectChange(int index);
    void hidePopup() override;

private:
    int rowOf(QObject* checkBox);
    // The boxes of the rows there are now (those of rows on their way out are not).
    QList<QComboboxCheckbox*> rowBoxes();
    bool m_shown = true;
    QList<QComboboxCheckbox*> m_boxes;
    QImage m_checked;
    QImage m_unchecked;
    bool m_multi = true;
};
