// Scripted camera service. The script (JSON, path in ZV_FAKE_CAMERA_SCRIPT):
// { "default": "dev0",
//   "devices": [ { "name": "dev0", "description": "Cam A", "failStart": false,
//                  "picture": "moving" | "green",
//                  "modes": [ { "w": 640, "h": 480, "min": 5, "max": 30, "format": 3 } ] } ] }
// Frames of the current mode are presented to the viewfinder surface at the mode's rate.
#include <QAbstractVideoSurface>
#include <QCameraControl>
#include <QCameraViewfinderSettingsControl2>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMediaService>
#include <QMediaServiceProviderPlugin>
#include <QPainter>
#include <QTimer>
#include <QVideoDeviceSelectorControl>
#include <QVideoFrame>
#include <QVideoRendererControl>
#include <QVideoSurfaceFormat>

#include <cstring>
#include <functional>

namespace {

// Offers scripted cameras to Qt Multimedia, so that QCamera runs without hardware. The plugin
// lists the devices and makes a FakeService, whose controls QCamera fetches by interface name.
// Selecting a device loads its modes into the settings control; activating the camera starts a
// timer, and each tick draws a picture and presents it to the renderer's surface. The script is
// read again at each lookup, so an edit shows at the next one, but a service keeps its list of
// names and, until another device is selected, its modes. An unreadable script counts as one
// without devices.
QJsonObject readScript()
{
    QFile f(QString::fromLocal8Bit(qgetenv("ZV_FAKE_CAMERA_SCRIPT")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// The first entry with this name wins. An unknown name gives an empty object, which callers either
// test for or read defaults from.
QJsonObject findDevice(const QByteArray& name)
{
    for (const QJsonValue& v : readScript().value("devices").toArray())
        if (v.toObject().value("name").toString().toUtf8() == name)
            return v.toObject();
    return {};
}

// Missing values get defaults: a maximum of 30, a minimum equal to the maximum, and RGB32. A mode
// with only "max": 15 therefore has a fixed rate of 15. The format is the number of a
// QVideoFrame::PixelFormat.
QList<QCameraViewfinderSettings> modesOf(const QJsonObject& dev)
{
    QList<QCameraViewfinderSettings> out;
    for (const QJsonValue& v : dev.value("modes").toArray()) {
        const QJsonObject m = v.toObject();
        QCameraViewfinderSettings s;
        s.setResolution(m.value("w").toInt(), m.value("h").toInt());
        s.setMaximumFrameRate(m.value("max").toDouble(30));
        s.setMinimumFrameRate(m.value("min").toDouble(m.value("max").toDouble(30)));
        s.setPixelFormat(QVideoFrame::PixelFormat(m.value("format").toInt(QVideoFrame::Format_RGB32)));
        out << s;
    }
    return out;
}

// Plain storage shared by the service, which fills modes, and FakeControl, which reads current for
// each picture. A new size or format thus shows in the next picture, while the rate is read only
// when the camera is activated.
class FakeSettings : public QCameraViewfinderSettingsControl2
{
public:
    QList<QCameraViewfinderSettings> modes;
    QCameraViewfinderSettings current;
    QList<QCameraViewfinderSettings> supportedViewfinderSettings() const override { return modes; }
    QCameraViewfinderSettings viewfinderSettings() const override { return current; }
    // Takes the settings as they are, without comparing them with modes.
    void setViewfinderSettings(const QCameraViewfinderSettings& s) override { current = s; }
};

class FakeRenderer : public QVideoRendererControl
{
public:
    QAbstractVideoSurface* m_surface = nullptr;
    QAbstractVideoSurface* surface() const override { return m_surface; }
    // The old surface is stopped before it is let go. The new one is not started here;
    // presentOne() does that once it knows size and format.
    void setSurface(QAbstractVideoSurface* s) override
    {
        if (m_surface && m_surface->isActive())
            m_surface->stop();
        m_surface = s;
    }
};

class FakeSelector : public QVideoDeviceSelectorControl
{
public:
    QList<QByteArray> names;  // the scripted devices when the service was made
    QByteArray device;
    std::function<void(const QByteArray&)> onSelect;
    int deviceCount() const override { return names.size(); }
    // value() gives an empty name for an index out of range, so this and the description come back
    // empty instead of failing.
    QString deviceName(int i) const override { return QString::fromUtf8(names.value(i)); }
    QString deviceDescription(int i) const override { return findDevice(names.value(i)).value("description").toString(); }
    // This is the first scripted device; the script's "default" entry is served by the plugin's
    // defaultDevice().
    int defaultDevice() const override { return 0; }
    int selectedDevice() const override { return names.indexOf(device); }
    void setSelectedDevice(int i) override
    {
        // Selecting the current device again does nothing, so settings already made for it are not
        // reset.
        if (i >= 0 && i < names.size() && names.at(i) != device) {
            device = names.at(i);
            // Runs before the signals, so that a listener already finds the modes of the new
            // device. It has to be set before the first selection, because calling an empty
            // std::function throws.
            onSelect(device);
            emit selectedDeviceChanged(i);
            emit selectedDeviceChanged(deviceName(i));
        }
    }
};

class FakeControl : public QCameraControl
{
public:
    FakeControl(FakeSettings* settings, FakeRenderer* renderer, FakeSelector* selector)
        : m_settings(settings), m_renderer(renderer), m_selector(selector)
    {
        // With this as context the pictures are made in the control's own thread.
        connect(&m_timer, &QTimer::timeout, this, [this] { presentOne(); });
    }
    QCamera::State state() const override { return m_state; }
    QCamera::Status status() const override { return m_status; }
    QCamera::CaptureModes captureMode() const override { return QCamera::CaptureViewfinder; }
    void setCaptureMode(QCamera::CaptureModes) override {}
    bool isCaptureModeSupported(QCamera::CaptureModes m) const override { return m == QCamera::CaptureViewfinder; }
    bool canChangeProperty(PropertyChangeType, QCamera::Status) const override { return true; }

    void setState(QCamera::State s) override
    {
        // Asking for the current state again emits nothing and does not restart the timer.
        if (s == m_state)
            return;
        const QJsonObject dev = findDevice(m_selector->device);
        // A failed start reports Loaded and an error but leaves m_state alone and emits no
        // stateChanged. A later attempt is therefore not taken for a repeat, and it reads the
        // script again.
        if (s == QCamera::ActiveState && (dev.isEmpty() || dev.value("failStart").toBool())) {
            setStatus(QCamera::LoadedStatus);
            emit error(QCamera::CameraError, QStringLiteral("The camera cannot start"));
            return;
        }
        // Set before the calls below are posted, because the start of the timer checks it when it
        // runs.
        m_state = s;
        // The camera's commands may come from another thread; frames are made on ours.
        if (s == QCamera::UnloadedState) {
            // A QTimer may be started and stopped only from its own thread. invokeMethod runs the
            // function at once on that thread and queues it from another.
            QMetaObject::invokeMethod(this, [this] { m_timer.stop(); });
            setStatus(QCamera::UnloadedStatus);
        } else if (s == QCamera::LoadedState) {
            QMetaObject::invokeMethod(this, [this] {
                m_timer.stop();
                stopSurface();
            });
            setStatus(QCamera::LoadedStatus);
        } else {
            m_green = dev.value("picture").toString() == QLatin1String("green");
            // Stored in current, so that viewfinderSettings() reports the mode in use after the
            // start.
            if (!m_settings->current.resolution().isValid())
                m_settings->current = mode();  // like a real camera, it settles on a mode
            setStatus(QCamera::ActiveStatus);
            // A rate of 30 gives an interval of int(33.3) = 33 ms. A mode without a rate runs at
            // 30 as well, which also avoids a division by zero.
            const double rate = mode().maximumFrameRate() > 0 ? mode().maximumFrameRate() : 30.0;
            QMetaObject::invokeMethod(this, [this, rate] {
                // A queued start may run after the camera was stopped again; without this check
                // the timer would then go on in a stopped camera.
                if (m_state == QCamera::ActiveState)
                    m_timer.start(int(1000.0 / rate));
            });
        }
        emit stateChanged(m_state);
    }

private:
    // Completes the current settings without storing them. Size, rate and format are taken from
    // the first mode only if no size is set; a size without a rate keeps rate 0, which setState()
    // replaces by 30.
    QCameraViewfinderSettings mode() const
    {
        QCameraViewfinderSettings m = m_settings->current;
        if (!m.resolution().isValid() && !m_settings->modes.isEmpty()) {
            const QCameraViewfinderSettings first = m_settings->modes.first();
            if (m.pixelFormat() == QVideoFrame::Format_Invalid)
                m.setPixelFormat(first.pixelFormat());
            m.setResolution(first.resolution());
            if (m.maximumFrameRate() <= 0)
                m.setMaximumFrameRate(first.maximumFrameRate());
        }
        if (m.pixelFormat() == QVideoFrame::Format_Invalid)
            m.setPixelFormat(QVideoFrame::Format_RGB32);
        return m;
    }
    // Emits only on a real change, and after the member is set, so a slot that asks for status()
    // gets the new value.
    void setStatus(QCamera::Status s)
    {
        if (s != m_status) {
            m_status = s;
            emit statusChanged(s);
        }
    }
    void stopSurface()
    {
        if (m_renderer->m_surface && m_renderer->m_surface->isActive())
            m_renderer->m_surface->stop();
    }
    QImage picture(QSize size)
    {
        QImage img(size, QImage::Format_RGB32);
        if (m_green) {
            // A person-like grey block on a green background.
            img.fill(QColor(0, 255, 0));
            QPainter p(&img);
            p.fillRect(QRect(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2), QColor(200, 60, 60));
        } else {
            img.fill(QColor(30, 30, 90));
            QPainter p(&img);
            // The bar moves 8 pixels per picture and wraps round: at width 640 it is 80 wide and
            // back at the left after 80 pictures. qMax keeps the modulus from being zero.
            const int x = int(m_count * 8 % qMax(1, size.width()));
            p.fillRect(QRect(x, 0, qMax(1, size.width() / 8), size.height()), QColor(240, 200, 40));
        }
        // Alpha bytes 0, as many cameras deliver them.
        for (int y = 0; y < img.height(); ++y) {
            // The painters above ended with their blocks, so the pixels can be written directly.
            // In a 32-bit pixel on a little-endian machine byte 3 is the alpha byte.
            uchar* row = img.scanLine(y);
            for (int x = 0; x < img.width(); ++x)
                row[x * 4 + 3] = 0;
        }
        return img;
    }
    void presentOne()
    {
        QAbstractVideoSurface* surface = m_renderer->m_surface;
        if (!surface)
            return;
        const QCameraViewfinderSettings m = mode();
        // The fixed size applies when neither the settings nor the script give one.
        const QSize size = m.resolution().isValid() ? m.resolution() : QSize(640, 480);
        const QVideoFrame::PixelFormat fmt = m.pixelFormat();
        const QImage img = picture(size);
        QVideoFrame frame;
        if (fmt == QVideoFrame::Format_YUV420P) {
            const int w = size.width(), h = size.height();
            // One luma byte per pixel plus two quarter-size chroma planes: 640 x 480 takes 460800
            // bytes.
            frame = QVideoFrame(w * h * 3 / 2, size, w, fmt);
            frame.map(QAbstractVideoBuffer::WriteOnly);
            uchar* Y = frame.bits();
            // The planes follow each other without gaps. For 640 x 480 U starts at 307200 and V at
            // 384000. The offsets count on an even width and height.
            uchar* U = Y + w * h;
            uchar* V = U + (w / 2) * (h / 2);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const QRgb c = img.pixel(x, y);
                    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
                    // Integer form of the BT.601 conversion with limited range: black gives 16 and
                    // white (56228 >> 8) + 16 = 235.
                    Y[y * w + x] = uchar(qBound(0, ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16, 255));
                    // One chroma pair serves a block of 2 x 2 pixels and is taken from its top
                    // left pixel, not averaged. For greys the weights cancel out and both values
                    // are 128.
                    if (y % 2 == 0 && x % 2 == 0) {
                        U[(y / 2) * (w / 2) + x / 2] = uchar(qBound(0, ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128, 255));
                        V[(y / 2) * (w / 2) + x / 2] = uchar(qBound(0, ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128, 255));
                    }
                }
            frame.unmap();
        } else {
            // Formats other than YUV420P and ARGB32 are delivered as RGB32.
            frame = QVideoFrame(img.convertToFormat(fmt == QVideoFrame::Format_ARGB32 ? QImage::Format_ARGB32 : QImage::Format_RGB32));
        }
        // Uses the frame's own format and not the requested one, since the two differ after such a
        // fallback.
        const QVideoSurfaceFormat sf(size, frame.pixelFormat());
        // Starts the surface with the first picture and restarts it when size or format has
        // changed.
        if (!surface->isActive() || surface->surfaceFormat() != sf) {
            if (surface->isActive())
                surface->stop();
            // If the surface refuses the format the picture is dropped and the next tick tries
            // again; m_count stays, so the bar does not move on.
            if (!surface->start(sf))
                return;
        }
        ++m_count;
        surface->present(frame);
    }

    // These three point at members of the owning FakeService and are not deleted here.
    FakeSettings* m_settings;
    FakeRenderer* m_renderer;
    FakeSelector* m_selector;
    QCamera::State m_state = QCamera::UnloadedState;
    QCamera::Status m_status = QCamera::UnloadedStatus;
    QTimer m_timer;
    bool m_green = false;
    quint64 m_count = 0;
};

class FakeService : public QMediaService
{
public:
    FakeService(QObject* parent, const QList<QByteArray>& devices)
        : QMediaService(parent), m_control(&m_settings, &m_renderer, &m_selector)
    {
        // The order matters: setSelectedDevice() checks the index against names and calls
        // onSelect, so both are set first. Selecting device 0 gives the service modes even if no
        // one selects a device later.
        m_selector.names = devices;
        m_selector.onSelect = [this](const QByteArray& d) { select(d); };
        if (!devices.isEmpty())
            m_selector.setSelectedDevice(0);
    }
    // Hands out addresses of members, which live as long as the service; this is why
    // releaseControl() has nothing to do. An unsupported interface gives null.
    QMediaControl* requestControl(const char* name) override
    {
        if (qstrcmp(name, QCameraControl_iid) == 0)
            return &m_control;
        if (qstrcmp(name, QVideoDeviceSelectorControl_iid) == 0)
            return &m_selector;
        if (qstrcmp(name, QCameraViewfinderSettingsControl2_iid) == 0)
            return &m_settings;
        if (qstrcmp(name, QVideoRendererControl_iid) == 0)
            return &m_renderer;
        return nullptr;
    }
    void releaseControl(QMediaControl*) override {}
    // QCamera names its device through the selector right after creating the service.
    void select(const QByteArray& device)
    {
        m_settings.modes = modesOf(findDevice(device));
        // Cleared so that a size chosen for the previous device is not carried over; the next
        // start settles on a mode of the new one.
        m_settings.current = QCameraViewfinderSettings();
    }
    // Declared before m_control, which holds pointers to them. Members are destroyed in reverse
    // order, so the control goes first.
    FakeSettings m_settings;
    FakeRenderer m_renderer;
    FakeSelector m_selector;
    FakeControl m_control;
};

}  // namespace

class ZvFakeCameraPlugin : public QMediaServiceProviderPlugin,
                           public QMediaServiceSupportedDevicesInterface,
                           public QMediaServiceDefaultDeviceInterface
{
    Q_OBJECT
    Q_INTERFACES(QMediaServiceSupportedDevicesInterface)
    Q_INTERFACES(QMediaServiceDefaultDeviceInterface)
    Q_PLUGIN_METADATA(IID "org.qt-project.qt.mediaserviceproviderfactory/5.0" FILE "zvfakecamera.json")
public:
    QMediaService* create(const QString& key) override
    {
        if (key != QLatin1String(Q_MEDIASERVICE_CAMERA))
            return nullptr;
        // Created without a parent; it lives until it is given back through release(), which
        // deletes it.
        return new FakeService(nullptr, devices(Q_MEDIASERVICE_CAMERA));
    }
    void release(QMediaService* service) override { delete service; }

    // Keeps the order of the script, so the first entry becomes index 0 in the selector. Services
    // other than the camera get an empty list.
    QList<QByteArray> devices(const QByteArray& service) const override
    {
        QList<QByteArray> out;
        if (service != Q_MEDIASERVICE_CAMERA)
            return out;
        for (const QJsonValue& v : readScript().value("devices").toArray())
            out << v.toObject().value("name").toString().toUtf8();
        return out;
    }
    QString deviceDescription(const QByteArray&, const QByteArray& device) override
    {
        return findDevice(device).value("description").toString();
    }
    // The name is returned as written in the script, without checking that such a device is
    // listed.
    QByteArray defaultDevice(const QByteArray& service) const override
    {
        return service == Q_MEDIASERVICE_CAMERA ? readScript().value("default").toString().toUtf8() : QByteArray();
    }
};

#include "ZvFakeCamera.moc"
