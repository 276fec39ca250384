#pragma once

#include "QBaseDrawWidget.h"

#include <QPixmap>
#include <QPoint>

class QZVBaseButton;

namespace Ui {
class QSelectWindowWgt
{
public:
    QZVBaseButton* m_btnWnds = nullptr;
    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};
class QSelectGameWgt
{
public:
    QZVBaseButton* m_btnGames = nullptr;
    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};
} // namespace Ui

// The window-mode panel: a large window icon and a combo-like button that
// asks the owner to open the window picker just below it.
class QSelectWindowWgt : public QZVWidget, public Ui::QSelectWindowWgt
{
    Q_OBJECT
public:
    explicit QSelectWindowWgt(QWidget* parent = nullptr);
    ~QSelectWindowWgt() override;

    void resetControlLocation() override;

signals:
    void emitShowWindowList(QPoint pt);

public slots:
    void OnSetText(QString text);
    void OnSetBtnCheckedFalse();

private slots:
    void OnBtnList();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap* m_pIcon = nullptr;
};

// The game-mode panel: as the window panel, its icon telling whether the
// picker found any window to record.
class QSelectGameWgt : public QZVWidget, public Ui::QSelectGameWgt
{
    Q_OBJECT
public:
    explicit QSelectGameWgt(QWidget* parent = nullptr);
    ~QSelectGameWgt() override;

    void SetHasGame(bool has);
    bool HasGame() const { return m_bHasGame; }
    void resetControlLocation() override;

signals:
    void emitShowGameList(QPoint pt);

public slots:
    void OnSetText(QString text);
    void OnSetBtnCheckedFalse();

private slots:
    void OnBtnList();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap* m_pHasGameIcon = nullptr;
    QPixmap* m_pNoGameIcon = nullptr;
    bool m_bHasGame = false;
};
