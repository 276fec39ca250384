#pragma once

#include "QDQFormatInfo.h"

#include <QObject>

#include <vector>

class QVEBaseSubject;

// An observer of a subject. It detaches itself when destroyed, so a subject
// never calls an observer that is gone.
class QVEBaseObserver
{
public:
    explicit QVEBaseObserver(QVEBaseSubject* subject = nullptr) : m_subject(subject) {}
    virtual ~QVEBaseObserver();
    QVEBaseObserver(const QVEBaseObserver&) = delete;
    QVEBaseObserver& operator=(const QVEBaseObserver&) = delete;

    virtual void updateToUi() = 0;
    virtual QVEBaseSubject* subject() { return m_subject; }
    virtual void setSubject(QVEBaseSubject* subject) { m_subject = subject; }

private:
    QVEBaseSubject* m_subject;
};

class QVEBaseSubject
{
public:
    virtual ~QVEBaseSubject() = default;
    virtual void attach(QVEBaseObserver* observer) = 0;
    virtual void detach(QVEBaseObserver* observer) = 0;
    virtual void notify() = 0;
};

// A subject with a list of observers it does not own. When it goes away it
// clears the observers' links to it.
class QVEBaseObserverSubject : public QVEBaseSubject
{
public:
    QVEBaseObserverSubject() = default;
    ~QVEBaseObserverSubject() override;

    void attach(QVEBaseObserver* observer) override;
    void detach(QVEBaseObserver* observer) override;
    void notify() override;

    const std::vector<QVEBaseObserver*>& observers() const { return m_observers; }

private:
    std::vector<QVEBaseObserver*> m_observers;
};

// The shared holder of one format description.
class QDQBaseFormatSetting
{
public:
    QDQBaseFormatSetting() = default;
    virtual ~QDQBaseFormatSetting();
    QDQBaseFormatSetting(const QDQBaseFormatSetting&) = delete;
    QDQBaseFormatSetting& operator=(const QDQBaseFormatSetting&) = delete;

    virtual bool getForamtInfo(QDQFormatInfo& out);
    virtual bool setForamtInfo(QDQFormatInfo& in);
    virtual QDQFormatInfo* formatInfo();

private:
    QDQFormatInfo* m_info = nullptr;
};

class QDQFormatSettingSubject : public QVEBaseObserverSubject
{
public:
    QDQFormatSettingSubject() = default;

    virtual void setFormatSetting(QDQBaseFormatSetting* setting);
    virtual QDQBaseFormatSetting* getFormatSetting() { return m_setting; }
    // Tells every attached format observer except `except`.
    virtual void updateFormatSubject(QVEBaseObserver* except);

private:
    QDQBaseFormatSetting* m_setting = nullptr;
};

class QDQFormatSettingObserver : public QVEBaseObserver
{
public:
    explicit QDQFormatSettingObserver(QDQFormatSettingSubject* subject = nullptr) : QVEBaseObserver(subject) {}

    void updateToUi() override { updatedFormatInfoUi(); }
    virtual void updatedFormatInfoUi() {}
    // Publishes a description; observers other than this one are told when it changed.
    virtual void setFormatInfo(QDQFormatInfo& info);
    virtual QDQFormatInfo getFormatInfo();
    virtual QDQFormatSettingSubject* settingSubject();
    virtual QDQBaseFormatSetting* getFormatSetting();
};

// The base of the format manager: owns the subject and the setting, and is
// itself the first observer of the subject.
class QDQBaseFromatManager : public QObject, public QDQFormatSettingObserver
{
    Q_OBJECT
public:
    explicit QDQBaseFromatManager(QObject* parent = nullptr);
    ~QDQBaseFromatManager() override;

    virtual QDQFormatSettingSubject* fromatObserverSubject();
    QDQBaseFormatSetting* getFormatSetting() override;
    virtual QDQBaseFormatSetting* createFormatSetting() = 0;
    virtual void InitFormatSetting() = 0;
    virtual void InitSubject();

private:
    QDQFormatSettingSubject* m_subject = nullptr;
    QDQBaseFormatSetting* m_setting = nullptr;
};
