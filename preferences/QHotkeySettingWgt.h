#pragma once

#include "QBaseSettingWgt.h"

#include <QMap>

class QImage;
class QKeyListenerLineEdit;
class QLabel;
class QZVLineEdit;
class QZVShortCutItem;

// The "Hotkeys" page: six system-wide hotkeys, each in a field that captures
// a key combination. Edits are registered with the system at once, so a
// combination another program holds is marked right away; OK stores the
// combinations (settings and shortcut.xml), Cancel registers the stored ones again.
class QHotkeySettingWgt : public QBaseSettingWgt
{
    Q_OBJECT
public:
    explicit QHotkeySettingWgt(QWidget* parent = nullptr);
    ~QHotkeySettingWgt() override;

    void RetranslateUi() override;
    void SaveSetting() override;
    QString GetTagName() override;
    void Cancel() override;
    void resetControlLocation() override;

    // A visible hotkey whose last registration failed.
    bool IsOccupied();

    void ResetHotkey(int id);
    bool Register(int id, QString text);
    QString GetXMLString(int id);
    void shortcutChange(int id, Qt::Key key, Qt::KeyboardModifiers modifiers);
    void saveShortcut(QZVShortCutItem* item);
    void saveShortcut(int id);
    void DrawConflictImage(QPainter* painter, QZVLineEdit* field, int width, int height);

    // The capture field of hotkey id 1..6, null otherwise.
    QKeyListenerLineEdit* field(int id) const;

    QLabel* m_labStart = nullptr;
    QKeyListenerLineEdit* m_leStart = nullptr;
    QLabel* m_labPause = nullptr;
    QKeyListenerLineEdit* m_lePause = nullptr;
    QLabel* m_labSnapshot = nullptr;
    QKeyListenerLineEdit* m_leSnapshot = nullptr;
    QLabel* m_labCut = nullptr;
    QKeyListenerLineEdit* m_leCut = nullptr;
    QLabel* m_labWebcam = nullptr;
    QKeyListenerLineEdit* m_leWebcam = nullptr;
    QLabel* m_labToolbar = nullptr;
    QKeyListenerLineEdit* m_leToolbar = nullptr;

signals:
    void emitHotkeyEnabled(bool on);

public slots:
    void ResetDefault() override;
    void OnDuplicateHotkey();
    void OnHotkeyChanged(Qt::Key key, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void InitCtrl();
    void InitCtrlVal();
    QLabel* label(int id) const;
    QString* storedText(int id) const;
    QZVShortCutItem* item(int id) const;
    int projectMode() const;
    // Ids Cancel and Reset touch in this mode.
    QList<int> editableIds() const;

    QMap<QKeyListenerLineEdit*, QZVShortCutItem*> m_items;
    QImage* m_conflict = nullptr;
};
