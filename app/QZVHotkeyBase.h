/*
 * An edit goes into the temporary pair, saveTempKeyAndModifier(true) commits it to the current
 * pair, and registerHotKey grabs the current pair only. The default pair is merely stored and
 * handed back. Each successful grab leaves a Registration that the unregister calls consume.
 */
#pragma once

#include <QList>
#include <QWidget>

// What the hotkey item and the older standalone hotkey share: the three key
// pairs, the system-wide registrations and the key texts. Never shown; it is
// the source of the activated() signal.
class QZVHotkeyBase : public QWidget
{
    Q_OBJECT
public:
    explicit QZVHotkeyBase(QWidget* parent = nullptr);
    ~QZVHotkeyBase() override;

    void setKeyAndModifiers(Qt::Key key, Qt::KeyboardModifiers modifiers);
    void getKeyAndModifiers(Qt::Key& key, Qt::KeyboardModifiers& modifiers) const;
    void setTempKeyAndModifier(Qt::Key key, Qt::KeyboardModifiers modifiers);
    void getTempKeyAndModifier(Qt::Key& key, Qt::KeyboardModifiers& modifiers) const;
    void setDefaulKeyAndModifier(Qt::Key key, Qt::KeyboardModifiers modifiers);
    void getDefaulKeyAndModifier(Qt::Key& key, Qt::KeyboardModifiers& modifiers) const;
    void setKeySequence(const QKeySequence& sequence);
    void saveTempKeyAndModifier(bool apply);
    bool compareKey() const;

    bool registerHotKey();
    bool unregisterHotKey();
    bool unregisterHotKey(Qt::Key key, Qt::KeyboardModifiers modifiers);
    // Tells the outcome of the last registerHotKey call. It is also true for an empty combination,
    // which adds no record, so registrationCount can be 0 while this is true.
    bool isRegisterSuccess() const { return m_registered; }
    int registrationCount() const { return m_records.size(); }
    // Emits activated(); it does not check whether the hotkey is registered.
    void activateShortcut();

    static quint32 nativeKeycode(Qt::Key key);
    static quint32 nativeModifiers(Qt::KeyboardModifiers modifiers);
    static QString ModifiersConvertString(Qt::KeyboardModifiers modifiers);
    static bool analysisKeyAndmodifier(const QString& text, Qt::Key& key, Qt::KeyboardModifiers& modifiers);
    // The stored text form "<modifiers>*<key>".
    static QString storedText(Qt::Key key, Qt::KeyboardModifiers modifiers);

signals:
    void activated();

protected:
    // The id the system registration carries.
    virtual int registrationId() const = 0;
    static QString joinShortcutText(Qt::KeyboardModifiers modifiers, const QString& keyName);

    // The pair that registerHotKey grabs. Key_unknown without modifiers means no combination.
    Qt::Key m_key = Qt::Key_unknown;
    Qt::KeyboardModifiers m_modifiers;
    Qt::Key m_tempKey = Qt::Key_unknown;
    Qt::KeyboardModifiers m_tempModifiers;
    Qt::Key m_defaultKey = Qt::Key_unknown;
    Qt::KeyboardModifiers m_defaultModifiers;
    // The whole sequence given to setKeySequence, of which m_key and m_modifiers take only the
    // first chord.
    QKeySequence m_sequence;

private:
    struct Registration
    {
        quint32 code;
        quint32 modifiers;
    };
    bool release(int index);

    // The grabs still held, oldest first; unregisterHotKey() without arguments takes the last.
    QList<Registration> m_records;
    bool m_registered = false;
};
