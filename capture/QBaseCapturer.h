#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>

#include <memory>

namespace zvx11 {
class X11ScreenGrabber;
}

// Base of the concrete capturers, with a factory.
class QBaseCapturer : public QObject
{
public:
    enum CapturerType {
        CapturerNone = 0,
        CapturerX11 = 2, // root grabs and composited window contents
    };

    explicit QBaseCapturer(QObject* parent = nullptr);
    ~QBaseCapturer() override;

    virtual bool Init() { return true; }
    virtual bool IsSupported() { return m_bSupported; }
    virtual bool SetWindowFilters(QList<unsigned long long> ids, bool flag);
    virtual void SetWindowRemain(QList<unsigned long long> ids) { m_lstWindowRemain = ids; }
    virtual bool SetCapturedWindow(unsigned long long id, QRect rect);
    virtual void SetCursorHidden(bool hidden) { m_bCursorHidden = hidden; }
    virtual bool IsCursorHidden() { return m_bCursorHidden; }
    virtual QImage Capture() = 0;
    // For a recording: pictures of the same area read only what changed
    // since the one before. Off again when it ends.
    virtual void SetTrackChanges(bool) {}
    // After a recording: memory kept only for the next pictures goes.
    virtual void ReleaseSpareMemory() {}

    CapturerType GetCapturerType() const { return m_eType; }
    void SetScreen(QRect rect) { m_rcScreen = rect; }
    QRect GetScreen() const { return m_rcScreen; }

    static QBaseCapturer* CreateCapturer(CapturerType type);

protected:
    unsigned long long m_nWindowId = 0;
    QRect m_rcWindow;
    bool m_bSupported = false;
    QList<unsigned long long> m_lstWindowFilters;
    QList<unsigned long long> m_lstWindowRemain;
    bool m_bCursorHidden = false;
    QRect m_rcScreen;
    CapturerType m_eType = CapturerNone;
};

// The X11 capturer: the desktop area through shared-memory root grabs, with
// left-out windows composed away, or one window's own content through
// XComposite. Its pictures never contain the cursor.
class QX11Capturer : public QBaseCapturer
{
public:
    explicit QX11Capturer(QObject* parent = nullptr);
    ~QX11Capturer() override;

    bool Init() override;
    bool SetWindowFilters(QList<unsigned long long> ids, bool flag) override;
    bool SetCapturedWindow(unsigned long long id, QRect rect) override;
    void SetCursorHidden(bool) override {}
    QImage Capture() override;
    void SetTrackChanges(bool on) override;
    void ReleaseSpareMemory() override;
    bool TracksChanges() const;

    // The window filters less one occurrence of each remain id.
    QList<unsigned long long> LeaveOutList() const;
    // The capture area for a desktop capture: the record rectangle (or the
    // screen when none is set) clipped to the screen.
    QRect CaptureArea() const;
    // rect moved by the window's position on the desktop; unmoved when the
    // window is unknown or id is 0.
    QRect RectMapToGlobal(unsigned long long id, QRect rect);
    QImage CaptureDesktop() { return QImage(); }

private:
    void applyTracking();

    std::unique_ptr<zvx11::X11ScreenGrabber> m_grabber;
    bool m_bTrackChanges = false;
};

// What the recorder and the screenshot command hold: a list of capturers and
// the one in use.
class QAutoCapturer : public QObject
{
public:
    explicit QAutoCapturer(QObject* parent = nullptr);
    ~QAutoCapturer() override;

    bool SetCaptureWindow(unsigned long long id, QRect rect);
    unsigned long long GetCapturedWindowId() const { return m_nWindowId; }
    bool SetWindowFilters(QList<unsigned long long> ids, bool flag);
    void SetWindowRemain(QList<unsigned long long> ids);
    void SetCursorHidden(bool hidden);
    bool IsCursorHidden();
    void CurrentScreenChanged(QRect rect);
    void CheckCapturer();
    QImage Capture();
    void SetTrackChanges(bool on);
    void ReleaseSpareMemory();
    void DeleteCapturers();

    QBaseCapturer* CurrentCapturer() const { return m_pCurrent; }

private:
    void fallBack();

    QBaseCapturer* m_pCurrent = nullptr;
    QList<QBaseCapturer*> m_lstCapturers;
    unsigned long long m_nWindowId = 0;
    QRect m_rcWindow;
};
