#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

// One usage event: a row of the event table plus the value it is sent with.
struct QZVGAInfo
{
    int id = 0;
    bool enable = true;
    QString type;
    QString name;
    QString describe;
    QString value;
};

// The analytics sender: takes queued events one at a time and posts each as
// its own request. Fire and forget: nothing is retried or kept.
class QZVGAThread : public QThread
{
    Q_OBJECT
public:
    explicit QZVGAThread(QObject* parent = nullptr);
    ~QZVGAThread() override;

    void initGAConfig(QString clientId, QString eventName, QString reserved, QString legacyId);
    void addGaInfo(QZVGAInfo info);
    void destroy();
    void resetStart();

    // Seen by tests and diagnostics only.
    QList<QZVGAInfo> pendingEvents() const;
    int postedCount() const { return m_posted.load(); }
    QString clientId() const;
    QString eventName() const;
    QString legacyPropertyId() const;

    // The compact JSON body of one event (public so it can be checked on its own).
    static QByteArray buildEventJson(const QString& clientId, const QString& eventName,
                                     const QZVGAInfo& info);
    static QString cleanEventName(QString name);
    static QString cleanParamKey(QString name);

protected:
    void run() override;

private:
    mutable QMutex m_lock;
    QWaitCondition m_wake;  // an event queued, or the thread asked to stop
    QList<QZVGAInfo> m_queue;
    std::atomic<bool> m_stop{false};
    QString m_clientId;
    QString m_eventName;
    QString m_reserved;
    QString m_legacyId;
    std::atomic<int> m_posted{0};
};
