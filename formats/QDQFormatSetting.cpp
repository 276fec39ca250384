/*
 * Keeps one shared format description and tells attached observers when it changes. An observer
 * reads and writes through its subject, which points to the setting that holds the description,
 * and a write that changes something is passed on to the other format observers. The manager
 * creates subject and setting on first use and deletes both. Subjects and observers hold plain
 * pointers to each other, so each side clears the link when it is destroyed.
 */
#include "QDQFormatSetting.h"

#include <algorithm>

QVEBaseObserver::~QVEBaseObserver()
{
    if (m_subject) {
        QVEBaseSubject* subject = m_subject;
        m_subject = nullptr;
        subject->detach(this);
    }
}

QVEBaseObserverSubject::~QVEBaseObserverSubject()
{
    // Only links that still point here are cleared, so an observer that has since been given
    // another subject keeps it.
    for (QVEBaseObserver* observer : m_observers)
        if (observer && observer->subject() == this)
            observer->setSubject(nullptr);
    m_observers.clear();
}

void QVEBaseObserverSubject::attach(QVEBaseObserver* observer)
{
    if (!observer || std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
        return;
    observer->setSubject(this);
    m_observers.push_back(observer);
}

void QVEBaseObserverSubject::detach(QVEBaseObserver* observer)
{
    if (!observer)
        return;
    auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    if (it != m_observers.end())
        m_observers.erase(it);
}

void QVEBaseObserverSubject::notify()
{
    // An observer may detach itself while it is told: read the size each time.
    for (size_t i = 0; i < m_observers.size(); ++i)
        m_observers[i]->updateToUi();
}

QDQBaseFormatSetting::~QDQBaseFormatSetting()
{
    delete m_info;
}

QDQFormatInfo* QDQBaseFormatSetting::formatInfo()
{
    if (!m_info)
        m_info = new QDQFormatInfo();
    return m_info;
}

bool QDQBaseFormatSetting::getForamtInfo(QDQFormatInfo& out)
{
    QDQFormatInfo* held = formatInfo();
    if (!held)
        return false;
    if (&out != held)
        out = *held;
    return true;
}

bool QDQBaseFormatSetting::setForamtInfo(QDQFormatInfo& in)
{
    QDQFormatInfo* held = formatInfo();
    if (!held)
        return false;
    if (&in != held)
        *held = in;
    return true;
}

void QDQFormatSettingSubject::setFormatSetting(QDQBaseFormatSetting* setting)
{
    // The pointer is not owned here. Observers are told even when the same setting is passed
    // again.
    m_setting = setting;
    notify();
}

void QDQFormatSettingSubject::updateFormatSubject(QVEBaseObserver* except)
{
    const std::vector<QVEBaseObserver*>& list = observers();
    for (size_t i = 0; i < list.size(); ++i) {
        QVEBaseObserver* observer = list[i];
        if (observer == except)
            continue;
        if (auto* formatObserver = dynamic_cast<QDQFormatSettingObserver*>(observer))
            formatObserver->updatedFormatInfoUi();
    }
}

QDQFormatSettingSubject* QDQFormatSettingObserver::settingSubject()
{
    return static_cast<QDQFormatSettingSubject*>(subject());
}

QDQBaseFormatSetting* QDQFormatSettingObserver::getFormatSetting()
{
    QDQFormatSettingSubject* s = settingSubject();
    return s ? s->getFormatSetting() : nullptr;
}

QDQFormatInfo QDQFormatSettingObserver::getFormatInfo()
{
    QDQFormatInfo info;
    if (QDQBaseFormatSetting* setting = getFormatSetting())
        setting->getForamtInfo(info);
    return info;
}

void QDQFormatSettingObserver::setFormatInfo(QDQFormatInfo& info)
{
    QDQBaseFormatSetting* setting = getFormatSetting();
    if (!setting)
        return;
    QDQFormatInfo held;
    if (!setting->getForamtInfo(held))
        return;
    // An unchanged description stops here, so an observer that writes back what it was just told
    // does not start another round.
    if (held == info)
        return;
    if (setting->setForamtInfo(info))
        settingSubject()->updateFormatSubject(this);
}

QDQBaseFromatManager::QDQBaseFromatManager(QObject* parent) : QObject(parent), QDQFormatSettingObserver(nullptr) {}

QDQBaseFromatManager::~QDQBaseFromatManager()
{
    // The subject clears the links of every observer still attached, this one included.
    delete m_subject;
    // The base observer has its own separate link. It is null by now, so the base destructor,
    // which runs later, does not call detach on the deleted subject.
    m_subject = nullptr;
    delete m_setting;
    m_setting = nullptr;
}

QDQFormatSettingSubject* QDQBaseFromatManager::fromatObserverSubject()
{
    if (!m_subject)
        m_subject = new QDQFormatSettingSubject();
    return m_subject;
}

QDQBaseFormatSetting* QDQBaseFromatManager::getFormatSetting()
{
    // The first call must not come from this class's constructor, where createFormatSetting is
    // still pure virtual.
    if (!m_setting)
        m_setting = createFormatSetting();
    return m_setting;
}

void QDQBaseFromatManager::InitSubject()
{
    QDQFormatSettingSubject* s = fromatObserverSubject();
    if (!s)
        return;
    // The setting goes in before the manager attaches, so the first call does not notify the
    // manager. A repeated call does, because it is already in the list.
    s->setFormatSetting(getFormatSetting());
    s->attach(this);
}

#include "moc_QDQFormatSetting.cpp"
