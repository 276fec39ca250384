#pragma once

#include "QZVBaseRectImageDraw.h"

#include <QDateTimeEdit>

class QZVBaseButton;

// Date-time edit with the kit's look: a painted background and image arrow
// buttons that repeat while held; reports every edit.
class QZVDateTimeEdit : public QDateTimeEdit, public QZVBaseRectImageDraw
{
    Q_OBJECT
public:
    explicit QZVDateTimeEdit(QWidget* parent = nullptr);
    QZVDateTimeEdit(const QVariant& value, QVariant::Type type, QWidget* parent = nullptr);
    ~QZVDateTimeEdit() override;

    void setBackgroundImage(QString path);
    void setUpAndDownBtnImage(QString up, QString down, bool fixedSize);
    void setBtnMargins(int left, int top, int right, int bottom);
    void setBtnMargins(const QMargins& m);
    void setTextMargins(int left, int top, int right, int bottom);
    void setTextMargins(const QMargins& m);
    void setBtnMode(bool on);
    void resetBtnLocation();
    QZVBaseButton* upButton() const;
    QZVBaseButton* downButton() const;
    void stepBy(int steps) override;
    // Length entry: typed digits fill the fields from the right, as on a
    // timer, so "0005" is 5 seconds and "130" one minute thirty; Backspace
    // takes the last digit back. Only for formats without a date.
    void setDurationEntry(bool on);
    bool durationEntry() const;

signals:
    void emitTimeEdited(QString text);
    void emitStartEditing();

private slots:
    void pressBtn();
    void releseBtn();

protected:
    void timerEvent(QTimerEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void init();
    bool typeDurationKey(QKeyEvent* e);
    void applyTypedDigits();
    struct Private;
    Private* d;
};

class QZVTimeEdit : public QZVDateTimeEdit
{
    Q_OBJECT
public:
    explicit QZVTimeEdit(QWidget* parent = nullptr);
    QZVTimeEdit(const QTime& time, QWidget* parent = nullptr);
};
