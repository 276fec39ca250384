#include "QZVVideoShowWidget.h"

#include <QMutex>
#include <QMutexLocker>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_0>
#include <QtGlobal>

#include <cstdio>
#include <cstring>

namespace {

struct VideoFrameData
{
    int width = 0;
    int height = 0;
    QByteArray plane0; // BGRA pixels or the Y plane; empty for a clearing frame
    QByteArray plane1;
    QByteArray plane2;
    int lineSize0 = 0;
    int lineSize1 = 0;
    int lineSize2 = 0;
};

// Frames beyond this are refused rather than allocated.
constexpr qint64 MaxDimension = 16384;
constexpr qint64 MaxPlaneBytes = qint64(1) << 30;
constexpr int MaxPending = 8;

int powerOfTwoAtLeast(qint64 n)
{
    qint64 p = 1;
    while (p < n)
        p <<= 1;
    return int(qMax<qint64>(128, p));
}

const char* const VertexShader = R"(
attribute vec4 vPosition;
attribute vec2 a_texCoord;
varying vec2 tc;
void main()
{
    gl_Position = vPosition;
    tc = a_texCoord;
}
)";

const char* const FragmentShader = R"(
uniform sampler2D SamplerY;
uniform sampler2D SamplerU;
uniform sampler2D SamplerV;
varying vec2 tc;
void main()
{
    vec3 yuv;
    yuv.x = texture2D(SamplerY, tc).r - 0.0625;
    yuv.y = texture2D(SamplerU, tc).r - 0.5;
    yuv.z = texture2D(SamplerV, tc).r - 0.5;
    vec3 rgb = mat3(1.164, 1.164, 1.164, 0, -0.392, 2.017, 1.596, -0.813, 0) * yuv;
    gl_FragColor = vec4(rgb, 1);
}
)";

// The widget's GL 2.0 functions with its context made current, or null when
// it has no usable context.
QOpenGLFunctions_2_0* currentFunctions(QOpenGLWidget* widget)
{
    if (!widget->context() || !widget->isValid())
        return nullptr;
    widget->makeCurrent();
    auto* f = widget->context()->versionFunctions<QOpenGLFunctions_2_0>();
    if (f && !f->initializeOpenGLFunctions())
        return nullptr;
    return f;
}

} // namespace

struct QZVVideoShowWidget::Private
{
    GLuint rgbTexture = 0;
    GLuint yTexture = 0, uTexture = 0, vTexture = 0;
    GLuint program = 0;
    GLuint vertexShader = 0, fragmentShader = 0;
    int frameWidth = 0, frameHeight = 0;
    int textureWidth = 0, textureHeight = 0;
    float texScaleX = 1.0f, texScaleY = 1.0f;
    int pendingFrames = 0;
    mutable QMutex mutex;
    QList<VideoFrameData> frames;
    QColor background = QColor(0, 0, 0, 255);

    bool takeFrame(VideoFrameData* frame)
    {
        QMutexLocker lock(&mutex);
        if (frames.isEmpty())
            return false;
        *frame = frames.takeFirst();
        return true;
    }
    void framePainted()
    {
        QMutexLocker lock(&mutex);
        if (pendingFrames > 0)
            --pendingFrames;
    }
    // Counts one more frame unless too many wait; false means drop it.
    bool reserve(bool picture)
    {
        QMutexLocker lock(&mutex);
        if (picture && pendingFrames > MaxPending)
            return false;
        ++pendingFrames;
        return true;
    }
    void enqueue(VideoFrameData&& frame)
    {
        QMutexLocker lock(&mutex);
        frames.append(std::move(frame));
    }
};

QZVVideoShowWidget::QZVVideoShowWidget(QWidget* parent) : QOpenGLWidget(parent), d(new Private)
{
    setAttribute(Qt::WA_MouseTracking);
    connect(this, &QZVVideoShowWidget::emitDrawImageData, this, &QZVVideoShowWidget::drawImageData);
    connect(this, &QZVVideoShowWidget::emitDrawYUVImageData, this, &QZVVideoShowWidget::drawYUVImageData);
}

QZVVideoShowWidget::~QZVVideoShowWidget()
{
    releaseGL();
    {
        QMutexLocker lock(&d->mutex);
        d->frames.clear();
        d->pendingFrames = 0;
    }
    delete d;
}

void QZVVideoShowWidget::showImage(unsigned char* data, unsigned int width, unsigned int height,
                                   unsigned int bytesPerLine)
{
    VideoFrameData frame;
    if (data) {
        // A frame whose geometry does not hold together is dropped, never read.
        if (width == 0 || height == 0 || width > MaxDimension || height > MaxDimension
            || qint64(bytesPerLine) < qint64(width) * 4 || qint64(bytesPerLine) * height > MaxPlaneBytes) {
            qWarning("QZVVideoShowWidget::showImage invalid frame %ux%u, %u bytes per line", width, height,
                     bytesPerLine);
            return;
        }
        if (!d->reserve(true)) {
            std::fputs("showImage too slow...\n", stdout);
            std::fflush(stdout);
            return;
        }
        frame.width = int(width);
        frame.height = int(height);
        frame.lineSize0 = int(bytesPerLine);
        frame.plane0 = QByteArray(reinterpret_cast<const char*>(data), int(qint64(bytesPerLine) * height));
    } else {
        d->reserve(false);
    }
    d->enqueue(std::move(frame));
    emit emitDrawImageData();
}

void QZVVideoShowWidget::showYUVImage(unsigned char** planes, int width, int height, int* lineSizes)
{
    VideoFrameData frame;
    if (planes) {
        const qint64 chromaW = (qint64(width) + 1) / 2;
        const qint64 evenH = (qint64(height) + 1) / 2 * 2;
        if (!planes[0] || !planes[1] || !planes[2] || !lineSizes || width <= 0 || height <= 0
            || width > MaxDimension || height > MaxDimension || lineSizes[0] < width || lineSizes[1] < chromaW
            || lineSizes[2] < chromaW || qint64(lineSizes[0]) * evenH > MaxPlaneBytes
            || qint64(lineSizes[1]) * evenH / 2 > MaxPlaneBytes || qint64(lineSizes[2]) * evenH / 2 > MaxPlaneBytes) {
            qWarning("QZVVideoShowWidget::showYUVImage invalid frame %dx%d", width, height);
            return;
        }
        if (!d->reserve(true)) {
            std::fputs("showYUVImage too slow...\n", stdout);
            std::fflush(stdout);
            return;
        }
        const int h = int(evenH);
        frame.width = width;
        frame.height = height;
        frame.lineSize0 = lineSizes[0];
        frame.lineSize1 = lineSizes[1];
        frame.lineSize2 = lineSizes[2];
        frame.plane0.resize(h * lineSizes[0]);
        std::memcpy(frame.plane0.data(), planes[0], size_t(height) * size_t(lineSizes[0]));
        if (h != height) // odd height: repeat the last row
            std::memcpy(frame.plane0.data() + size_t(height) * lineSizes[0],
                        planes[0] + size_t(height - 1) * lineSizes[0], size_t(lineSizes[0]));
        QByteArray* chroma[2] = {&frame.plane1, &frame.plane2};
        for (int i = 0; i < 2; ++i) {
            const int ls = lineSizes[i + 1];
            QByteArray& out = *chroma[i];
            out.resize(h / 2 * ls);
            std::memcpy(out.data(), planes[i + 1], size_t(h / 2) * size_t(ls));
            // Neutral chroma right of the picture, so edge filtering adds no colour.
            for (int row = 0; row < h / 2; ++row)
                std::memset(out.data() + size_t(row) * ls + chromaW, 128, size_t(ls - chromaW));
        }
    } else {
        d->reserve(false);
    }
    d->enqueue(std::move(frame));
    emit emitDrawYUVImageData();
}

void QZVVideoShowWidget::setBackgroundColor(QColor color) { d->background = color; }
void QZVVideoShowWidget::setUpdatesEnabled(bool) {}

int QZVVideoShowWidget::pendingFrames() const
{
    QMutexLocker lock(&d->mutex);
    return d->pendingFrames;
}

QSize QZVVideoShowWidget::frameSize() const { return QSize(d->frameWidth, d->frameHeight); }
QSize QZVVideoShowWidget::textureSize() const { return QSize(d->textureWidth, d->textureHeight); }
QSizeF QZVVideoShowWidget::textureScale() const { return QSizeF(d->texScaleX, d->texScaleY); }

void QZVVideoShowWidget::releaseGL()
{
    if (!context())
        return;
    makeCurrent();
    auto* f = context()->versionFunctions<QOpenGLFunctions_2_0>();
    if (f) {
        for (GLuint* t : {&d->rgbTexture, &d->yTexture, &d->uTexture, &d->vTexture})
            if (*t) {
                f->glDeleteTextures(1, t);
                *t = 0;
            }
        if (d->program)
            f->glDeleteProgram(d->program);
        if (d->vertexShader)
            f->glDeleteShader(d->vertexShader);
        if (d->fragmentShader)
            f->glDeleteShader(d->fragmentShader);
    }
    d->rgbTexture = d->yTexture = d->uTexture = d->vTexture = 0;
    d->program = d->vertexShader = d->fragmentShader = 0;
    doneCurrent();
}

void QZVVideoShowWidget::reset()
{
    releaseGL();
    d->frameWidth = d->frameHeight = 0;
    d->textureWidth = d->textureHeight = 0;
    d->texScaleX = d->texScaleY = 1.0f;
    QMutexLocker lock(&d->mutex);
    d->frames.clear();
    d->pendingFrames = 0;
}

void QZVVideoShowWidget::initializeGL()
{
    makeCurrent();
}

void QZVVideoShowWidget::resizeGL(int w, int h)
{
    makeCurrent();
    if (auto* f = context()->versionFunctions<QOpenGLFunctions_2_0>())
        f->glViewport(0, 0, w, h);
}

void QZVVideoShowWidget::drawImageData()
{
    VideoFrameData frame;
    if (!d->takeFrame(&frame))
        return;
    QOpenGLFunctions_2_0* f = currentFunctions(this);
    if (!f) {
        d->framePainted();
        return;
    }
    if (frame.plane0.isEmpty()) {
        d->frameWidth = d->frameHeight = 0;
        d->textureWidth = d->textureHeight = 0;
    } else {
        if (!d->rgbTexture) {
            f->glEnable(GL_TEXTURE_2D);
            f->glUseProgram(0);
            f->glGenTextures(1, &d->rgbTexture);
        }
        const int n = frame.lineSize0 / 4;
        f->glActiveTexture(GL_TEXTURE0);
        f->glBindTexture(GL_TEXTURE_2D, d->rgbTexture);
        if (frame.width != d->frameWidth || frame.height != d->frameHeight || 4 * d->textureWidth < frame.lineSize0) {
            d->textureWidth = powerOfTwoAtLeast(n);
            d->textureHeight = powerOfTwoAtLeast(frame.height);
            d->frameWidth = frame.width;
            d->frameHeight = frame.height;
            d->texScaleX = float(frame.width) / d->textureWidth;
            d->texScaleY = float(frame.height) / d->textureHeight;
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, d->textureWidth, d->textureHeight, 0, GL_BGRA,
                            GL_UNSIGNED_BYTE, nullptr);
        }
        f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, n, frame.height, GL_BGRA, GL_UNSIGNED_BYTE,
                           frame.plane0.constData());
    }
    d->framePainted();
    update();
}

bool QZVVideoShowWidget::buildProgram()
{
    auto* f = context()->versionFunctions<QOpenGLFunctions_2_0>();
    auto compile = [f](GLenum type, const char* source) -> GLuint {
        GLuint shader = f->glCreateShader(type);
        if (!shader)
            return 0;
        f->glShaderSource(shader, 1, &source, nullptr);
        f->glCompileShader(shader);
        GLint ok = 0;
        f->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024];
            f->glGetShaderInfoLog(shader, sizeof log, nullptr, log);
            f->glDeleteShader(shader);
            return 0;
        }
        return shader;
    };
    f->glEnable(GL_TEXTURE_2D);
    GLuint vs = compile(GL_VERTEX_SHADER, VertexShader);
    if (!vs)
        return false;
    GLuint fs = compile(GL_FRAGMENT_SHADER, FragmentShader);
    if (!fs) {
        f->glDeleteShader(vs);
        return false;
    }
    GLuint program = f->glCreateProgram();
    f->glAttachShader(program, vs);
    f->glAttachShader(program, fs);
    f->glBindAttribLocation(program, 0, "vPosition");
    f->glBindAttribLocation(program, 1, "a_texCoord");
    f->glLinkProgram(program);
    GLint linked = 0;
    f->glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[1024];
        f->glGetProgramInfoLog(program, sizeof log, nullptr, log);
        f->glDeleteProgram(program);
        f->glDeleteShader(vs);
        f->glDeleteShader(fs);
        return false;
    }
    d->program = program;
    d->vertexShader = vs;
    d->fragmentShader = fs;
    f->glUseProgram(program);
    GLuint textures[3];
    f->glGenTextures(3, textures);
    d->yTexture = textures[0];
    d->uTexture = textures[1];
    d->vTexture = textures[2];
    return true;
}

void QZVVideoShowWidget::drawYUVImageData()
{
    VideoFrameData frame;
    if (!d->takeFrame(&frame))
        return;
    QOpenGLFunctions_2_0* f = currentFunctions(this);
    if (!f) {
        d->framePainted();
        return;
    }
    if (frame.plane0.isEmpty()) {
        d->frameWidth = d->frameHeight = 0;
        d->textureWidth = d->textureHeight = 0;
        d->framePainted();
        update();
        return;
    }
    if (!d->program && !buildProgram()) {
        d->framePainted();
        return;
    }
    const int evenHeight = (frame.height + 1) / 2 * 2;
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (frame.width != d->frameWidth || frame.height != d->frameHeight || d->textureWidth < frame.lineSize0
        || d->textureWidth / 2 < frame.lineSize1 || d->textureWidth / 2 < frame.lineSize2) {
        d->textureWidth =
            powerOfTwoAtLeast(qMax<qint64>(frame.lineSize0, 2 * qint64(qMax(frame.lineSize1, frame.lineSize2))));
        d->textureHeight = powerOfTwoAtLeast(frame.height);
        d->frameWidth = frame.width;
        d->frameHeight = frame.height;
        d->texScaleX = float(frame.width) / d->textureWidth;
        d->texScaleY = float(frame.height) / d->textureHeight;
        const GLuint textures[3] = {d->yTexture, d->uTexture, d->vTexture};
        for (int i = 0; i < 3; ++i) {
            const int w = i == 0 ? d->textureWidth : d->textureWidth / 2;
            const int h = i == 0 ? d->textureHeight : d->textureHeight / 2;
            QByteArray fill(w * h, char(i == 0 ? 16 : 128));
            f->glActiveTexture(GL_TEXTURE0 + i);
            f->glBindTexture(GL_TEXTURE_2D, textures[i]);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            f->glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, w, h, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                            fill.constData());
        }
    }
    const GLuint textures[3] = {d->yTexture, d->uTexture, d->vTexture};
    const QByteArray* planes[3] = {&frame.plane0, &frame.plane1, &frame.plane2};
    const int widths[3] = {frame.lineSize0, frame.lineSize1, frame.lineSize2};
    for (int i = 0; i < 3; ++i) {
        f->glActiveTexture(GL_TEXTURE0 + i);
        f->glBindTexture(GL_TEXTURE_2D, textures[i]);
        f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, widths[i], i == 0 ? evenHeight : evenHeight / 2, GL_LUMINANCE,
                           GL_UNSIGNED_BYTE, planes[i]->constData());
    }
    f->glActiveTexture(GL_TEXTURE0);
    d->framePainted();
    update();
}

void QZVVideoShowWidget::paintGL()
{
    makeCurrent();
    auto* f = context()->versionFunctions<QOpenGLFunctions_2_0>();
    if (!f || !f->initializeOpenGLFunctions())
        return;
    f->glClearColor(d->background.redF(), d->background.greenF(), d->background.blueF(), 1.0f);
    f->glClear(GL_COLOR_BUFFER_BIT);
    if (d->frameWidth && d->frameHeight) {
        const float sx = d->texScaleX;
        const float sy = d->texScaleY;
        if (d->rgbTexture) {
            f->glUseProgram(0);
            f->glEnable(GL_TEXTURE_2D);
            f->glActiveTexture(GL_TEXTURE0);
            f->glBindTexture(GL_TEXTURE_2D, d->rgbTexture);
            f->glColor4f(1, 1, 1, 1);
            f->glBegin(GL_QUADS);
            f->glTexCoord2f(0, 0);
            f->glVertex2f(-1, 1);
            f->glTexCoord2f(0, sy);
            f->glVertex2f(-1, -1);
            f->glTexCoord2f(sx, sy);
            f->glVertex2f(1, -1);
            f->glTexCoord2f(sx, 0);
            f->glVertex2f(1, 1);
            f->glEnd();
        } else if (d->program) {
            static const GLfloat positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
            const GLfloat coords[] = {0, sy, sx, sy, 0, 0, sx, 0};
            f->glUseProgram(d->program);
            f->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
            f->glEnableVertexAttribArray(0);
            f->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, coords);
            f->glEnableVertexAttribArray(1);
            const GLuint textures[3] = {d->yTexture, d->uTexture, d->vTexture};
            const char* names[3] = {"SamplerY", "SamplerU", "SamplerV"};
            for (int i = 0; i < 3; ++i) {
                f->glActiveTexture(GL_TEXTURE0 + i);
                f->glBindTexture(GL_TEXTURE_2D, textures[i]);
                f->glUniform1i(f->glGetUniformLocation(d->program, names[i]), i);
            }
            f->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            f->glDisableVertexAttribArray(0);
            f->glDisableVertexAttribArray(1);
            f->glActiveTexture(GL_TEXTURE0);
            f->glUseProgram(0);
        }
    }
    f->glFlush();
}
