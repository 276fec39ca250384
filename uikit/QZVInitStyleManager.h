#pragma once

#include <QColor>
#include <QMap>
#include <QObject>
#include <QString>

class QWidget;

namespace ZV_UI {
// Kind of control a style function applies to; any int is accepted as a key.
enum ZVControlStyleType {
    ControlLabel = 1,
    ControlPushButton = 2,
    ControlCheckBox = 3,
    ControlRadioButton = 4,
    ControlProgressBar = 5,
    ControlScrollBar = 8,
    ControlComboBox = 11,
    ControlLineEdit = 12,
    ControlBackground = 23,
};
} // namespace ZV_UI

typedef void (*ZVStyleFun)(void*);

// Four colours windows read for text and links.
class QZVProjectPalette
{
public:
    QZVProjectPalette();
    QZVProjectPalette(const QZVProjectPalette& other);
    QZVProjectPalette& operator=(const QZVProjectPalette& other);

    QColor textColor;
    QColor textColor2;
    QColor textColor3;
    QColor linkColor;
};

// The style functions of one control type, by tag name.
class QZVBaseControlStyle : public QObject
{
    Q_OBJECT
public:
    explicit QZVBaseControlStyle(QObject* parent = nullptr);
    ~QZVBaseControlStyle() override;

    void setControlType(ZV_UI::ZVControlStyleType type);
    ZV_UI::ZVControlStyleType getControlType();

    void addStyle(QString tagName, void (*fun)(void*));
    ZVStyleFun styleFunction(QString tagName);
    bool removeStyle(QString tagName);
    void printStlye(bool onlyEmpty);

private:
    ZV_UI::ZVControlStyleType m_type;
    QMap<QString, ZVStyleFun> m_styles;
};

// Process-wide registry: the application registers style functions at start,
// windows style their controls through InitStyle.
class QZVInitStyleManager : public QObject
{
    Q_OBJECT
public:
    static QZVInitStyleManager* getInstance();
    static void releaseInstance();
    static bool InitStyle(QWidget* widget, ZV_UI::ZVControlStyleType type,
                          QString tagName = QString(), QString note = QString());

    ZVStyleFun getControlStyleFun(ZV_UI::ZVControlStyleType type, QString tagName);
    void setControlStyleFun(ZV_UI::ZVControlStyleType type, void (*fun)(void*),
                            QString tagName = QString());
    QZVBaseControlStyle* controlStyle(ZV_UI::ZVControlStyleType type);
    QZVBaseControlStyle* addControlStyle(ZV_UI::ZVControlStyleType type);
    bool removeControlStyle(ZV_UI::ZVControlStyleType type);
    void releaseAll();

    QZVProjectPalette projectPalette();
    void setProjectPalette(QZVProjectPalette& palette);

    void printStlye(bool onlyEmpty);

private:
    explicit QZVInitStyleManager(QObject* parent = nullptr);
    ~QZVInitStyleManager() override;

    QMap<int, QZVBaseControlStyle*> m_controlStyles;
    QZVProjectPalette m_palette;
    static QZVInitStyleManager* s_instance;
};
