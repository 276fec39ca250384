/*
 * Finds and runs the function that styles a widget, in a two-level table: control type first, then
 * tag name. setControlStyleFun() fills the table, creating a type's record on first use, and
 * InitStyle() looks up the entry and calls it with the widget. An empty tag stands for "Common" on
 * both paths. The single manager is created on demand and owns its records, which have no QObject
 * parent. It also holds one colour palette, handed in and out by copy.
 */
#include "QZVInitStyleManager.h"

#include <QDebug>
#include <QWidget>

namespace {
QString tagOrCommon(const QString& tag)
{
    // Applied by the manager only: a function added straight to a record under an empty tag stays
    // under that empty key, where InitStyle() does not look.
    return tag.isEmpty() ? QStringLiteral("Common") : tag;
}
} // namespace

QZVProjectPalette::QZVProjectPalette()
    : textColor(0, 0, 0), textColor2(0, 0, 0), textColor3(0, 0, 0), linkColor(0, 0, 255)
{
}

// The fields are listed by hand here and in operator=, so a new colour has to be added to both.
QZVProjectPalette::QZVProjectPalette(const QZVProjectPalette& other)
    : textColor(other.textColor), textColor2(other.textColor2),
      textColor3(other.textColor3), linkColor(other.linkColor)
{
}

QZVProjectPalette& QZVProjectPalette::operator=(const QZVProjectPalette& other)
{
    textColor = other.textColor;
    textColor2 = other.textColor2;
    textColor3 = other.textColor3;
    linkColor = other.linkColor;
    return *this;
}

// Type 0 is none of the named kinds; addControlStyle() sets the real type before it stores the
// record.
QZVBaseControlStyle::QZVBaseControlStyle(QObject* parent)
    : QObject(parent), m_type(ZV_UI::ZVControlStyleType(0))
{
}

QZVBaseControlStyle::~QZVBaseControlStyle() = default;

void QZVBaseControlStyle::setControlType(ZV_UI::ZVControlStyleType type) { m_type = type; }

ZV_UI::ZVControlStyleType QZVBaseControlStyle::getControlType() { return m_type; }

void QZVBaseControlStyle::addStyle(QString tagName, void (*fun)(void*))
{
    auto it = m_styles.constFind(tagName);
    // Replacing a real function is logged, while filling a tag that held null is silent. The new
    // function wins in both cases.
    if (it != m_styles.constEnd() && it.value()) {
        qWarning("QZVBaseControlStyle::addStyle: type(%d),tagName(%s) Style is exit! will cover old!",
                 int(m_type), tagName.toLocal8Bit().constData());
    }
    m_styles.insert(tagName, fun);
}

ZVStyleFun QZVBaseControlStyle::styleFunction(QString tagName)
{
    // Null means either an unknown tag or one registered with null; callers cannot tell which.
    return m_styles.value(tagName, nullptr);
}

bool QZVBaseControlStyle::removeStyle(QString tagName)
{
    return m_styles.remove(tagName) > 0;
}

void QZVBaseControlStyle::printStlye(bool onlyEmpty)
{
    qDebug() << "ControlStyle Type:" << int(m_type);
    int index = 0;
    for (auto it = m_styles.constBegin(); it != m_styles.constEnd(); ++it) {
        if (onlyEmpty && it.value())
            continue;
        qDebug("index(%d),tagName(%s), fun(%d)", index, it.key().toLocal8Bit().constData(),
               int(reinterpret_cast<quintptr>(it.value())));
        // Counts printed entries only, since skipped ones never get here.
        ++index;
    }
}

QZVInitStyleManager* QZVInitStyleManager::s_instance = nullptr;

QZVInitStyleManager::QZVInitStyleManager(QObject* parent) : QObject(parent) {}

// The records have no parent to delete them, so this has to.
QZVInitStyleManager::~QZVInitStyleManager() { releaseAll(); }

QZVInitStyleManager* QZVInitStyleManager::getInstance()
{
    if (!s_instance)
        s_instance = new QZVInitStyleManager(nullptr);
    return s_instance;
}

void QZVInitStyleManager::releaseInstance()
{
    // The registered styles and the palette go too: the next getInstance() starts with an empty
    // manager, and pointers to the old one are dead.
    delete s_instance;
    s_instance = nullptr;
}

bool QZVInitStyleManager::InitStyle(QWidget* widget, ZV_UI::ZVControlStyleType type,
                                    QString tagName, QString note)
{
    if (!widget) {
        qWarning("QZVInitStyleManager::InitStyle: wgt is empty!");
        return false;
    }
    QZVInitStyleManager* mgr = getInstance();
    // Done here although the lookup repeats it, so that the warning below names the tag really
    // searched for.
    tagName = tagOrCommon(tagName);
    ZVStyleFun fun = mgr->getControlStyleFun(type, tagName);
    if (fun) {
        // The function receives a QWidget pointer as void*, so it must cast back to QWidget* first
        // and only then to a subclass.
        fun(widget);
        return true;
    }
    qWarning("Warning!!!QZVInitStyleManager::InitStyle:type(%d)tagName(%s) StyleFun not configured!note(%s)",
             int(type), tagName.toLocal8Bit().constData(), note.toLocal8Bit().constData());
    return false;
}

ZVStyleFun QZVInitStyleManager::getControlStyleFun(ZV_UI::ZVControlStyleType type, QString tagName)
{
    QZVBaseControlStyle* rec = m_controlStyles.value(int(type), nullptr);
    if (!rec)
        return nullptr;
    return rec->styleFunction(tagOrCommon(tagName));
}

void QZVInitStyleManager::setControlStyleFun(ZV_UI::ZVControlStyleType type, void (*fun)(void*),
                                             QString tagName)
{
    QZVBaseControlStyle* rec = m_controlStyles.value(int(type), nullptr);
    tagName = tagOrCommon(tagName);
    // Only when there is none, because addControlStyle() would throw away the tags already
    // registered for this type.
    if (!rec)
        rec = addControlStyle(type);
    rec->addStyle(tagName, fun);
}

QZVBaseControlStyle* QZVInitStyleManager::controlStyle(ZV_UI::ZVControlStyleType type)
{
    return m_controlStyles.value(int(type), nullptr);
}

QZVBaseControlStyle* QZVInitStyleManager::addControlStyle(ZV_UI::ZVControlStyleType type)
{
    // An existing record is deleted with all its tags, which invalidates pointers from
    // controlStyle(). For a new type take() yields null, and deleting null does nothing.
    delete m_controlStyles.take(int(type));
    auto* rec = new QZVBaseControlStyle(nullptr);
    rec->setControlType(type);
    m_controlStyles.insert(int(type), rec);
    return rec;
}

bool QZVInitStyleManager::removeControlStyle(ZV_UI::ZVControlStyleType type)
{
    QZVBaseControlStyle* rec = m_controlStyles.take(int(type));
    if (!rec)
        return false;
    delete rec;
    return true;
}

void QZVInitStyleManager::releaseAll()
{
    qDeleteAll(m_controlStyles);
    // qDeleteAll() leaves the dead pointers in the map, and the manager may live on after this
    // call.
    m_controlStyles.clear();
}

// A copy: changes to it count only once passed to setProjectPalette().
QZVProjectPalette QZVInitStyleManager::projectPalette() { return m_palette; }

void QZVInitStyleManager::setProjectPalette(QZVProjectPalette& palette) { m_palette = palette; }

void QZVInitStyleManager::printStlye(bool onlyEmpty)
{
    for (auto* rec : qAsConst(m_controlStyles))
        rec->printStlye(onlyEmpty);
}

#include "moc_QZVInitStyleManager.cpp"
