/*
 * Takes pictures from the calling threads into a mutex-guarded queue and draws the last uploaded
 * one with OpenGL 2.0. The show calls check the geometry, reserve a place in the count, copy,
 * enqueue and emit a signal; the connected draw slot then takes one frame, uploads it into
 * textures and asks for a repaint. Painting works from the textures alone, so it can happen at any
 * time without a frame at hand. The mutex guards the queue and its count; the texture names and
 * the texture plan are used without it and belong to the GUI thread.
 */
#include "QZVVideoShowWidget.h"

#include "ZVVideoFrame.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_0>
#include <QtGlobal>

#include <cstdio>
#include <cstring>

namespace {

// Compared with "greater than", so a ninth picture still gets in while 8 are pending and the tenth
// is refused.
constexpr int MaxPending = 8;

// Positions arrive in clip coordinates, -1 to 1, so no matrix is applied.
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

// Turns limited-range YUV into RGB. mat3 takes its numbers column by column, so red is 1.164 Y +
// 1.596 V and blue is 1.164 Y + 2.017 U. Luma 235 gives (235/255 - 0.0625) * 1.164, about 1.0, and
// luma 16 gives about 0.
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
    // The function object can resolve its entry points only while a context is current, so this
    // comes first.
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
    // Sizes and scale of the current textures, shared by the packed and the planar path. A zero
    // frame size tells paintGL to draw the background only.
    ZVVideoTextures tex;
    // Frames reserved and not yet uploaded. One that is still being copied counts too, so this can
    // be larger than the queue.
    int pendingFrames = 0;
    mutable QMutex mutex;
    QList<ZVVideoFrame> frames;
    QColor background = QColor(0, 0, 0, 255);

    // An empty queue is a normal case: signals posted before reset() still arrive after it has
    // dropped their frames.
    bool takeFrame(ZVVideoFrame* frame)
    {
        QMutexLocker lock(&mutex);
        if (frames.isEmpty())
            return false;
        *frame = frames.takeFirst();
        return true;
    }
    // Gives back the place taken by reserve(). A draw slot must call it once for a frame it took,
    // on its failure paths too, or that place stays used up until reset(). The test keeps the
    // count from going below zero after reset() has cleared it.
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
        // Clearing frames are counted but never refused, so the view can be blanked even when
        // pictures pile up.
        if (picture && pendingFrames > MaxPending)
            return false;
        ++pendingFrames;
        return true;
    }
    void enqueue(ZVVideoFrame&& frame)
    {
        QMutexLocker lock(&mutex);
        frames.append(std::move(frame));
    }
};

QZVVideoShowWidget::QZVVideoShowWidget(QWidget* parent) : QOpenGLWidget(parent), d(new Private)
{
    // The program starts with raster-only windows (no OpenGL driver loaded);
    // the window that shows this view is made after it, and may now draw it.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, false);
    setAttribute(Qt::WA_MouseTracking);
    // With the default connection type, a signal emitted on another thread is queued to the
    // widget's thread, which owns the GL context. Emitted on the GUI thread, it runs the slot at
    // once, inside the show call.
    connect(this, &QZVVideoShowWidget::emitDrawImageData, this, &QZVVideoShowWidget::drawImageData);
    connect(this, &QZVVideoShowWidget::emitDrawYUVImageData, this, &QZVVideoShowWidget::drawYUVImageData);
}

QZVVideoShowWidget::~QZVVideoShowWidget()
{
    // Has to happen here, while the context still exists; the base class destroys it in its own
    // destructor.
    releaseGL();
    {
        QMutexLocker lock(&d->mutex);
        d->frames.clear();
        d->pendingFrames = 0;
    }
    delete d;
}

bool QZVVideoShowWidget::showImage(unsigned char* data, unsigned int width, unsigned int height,
                                   unsigned int bytesPerLine)
{
    // Left as constructed, this is the clearing frame that null data queues. The size limit below
    // is tested on the unsigned values, so a huge one cannot turn negative in the casts to int.
    ZVVideoFrame frame;
    if (data) {
        // A frame whose geometry does not hold together is dropped, never read.
        if (width > 16384 || height > 16384 || !zvvideo::packedFrameFits(int(width), int(height), bytesPerLine)) {
            qWarning("QZVVideoShowWidget::showImage invalid frame %ux%u, %u bytes per line", width, height,
                     bytesPerLine);
            return false;
        }
        // Reserving before the copy spares a refused frame the copying, and lets the copy run
        // without holding the mutex.
        if (!d->reserve(true)) {
            std::fputs("showImage too slow...\n", stdout);
            std::fflush(stdout);
            return false;
        }
        frame = zvvideo::copyPackedFrame(data, int(width), int(height), int(bytesPerLine));
    } else {
        d->reserve(false);
    }
    // Must come before the signal, because a slot that runs at once takes its frame from the
    // queue.
    d->enqueue(std::move(frame));
    emit emitDrawImageData();
    return true;
}

// Follows the steps of showImage; its own signal picks the slot that uploads three planes.
bool QZVVideoShowWidget::showYUVImage(unsigned char** planes, int width, int height, int* lineSizes)
{
    ZVVideoFrame frame;
    if (planes) {
        if (!zvvideo::yuvFrameFits(planes, width, height, lineSizes)) {
            qWarning("QZVVideoShowWidget::showYUVImage invalid frame %dx%d", width, height);
            return false;
        }
        if (!d->reserve(true)) {
            std::fputs("showYUVImage too slow...\n", stdout);
            std::fflush(stdout);
            return false;
        }
        frame = zvvideo::copyYuvFrame(planes, width, height, lineSizes);
    } else {
        d->reserve(false);
    }
    d->enqueue(std::move(frame));
    emit emitDrawYUVImageData();
    return true;
}

// Shows at the next paint; no repaint is requested here.
void QZVVideoShowWidget::setBackgroundColor(QColor color) { d->background = color; }
// Hides the QWidget method, which is not virtual, so calls made through this type do nothing.
void QZVVideoShowWidget::setUpdatesEnabled(bool) {}

int QZVVideoShowWidget::pendingFrames() const
{
    QMutexLocker lock(&d->mutex);
    return d->pendingFrames;
}

// Becomes 0x0 after a clearing frame and after reset().
QSize QZVVideoShowWidget::frameSize() const { return QSize(d->tex.frameWidth, d->tex.frameHeight); }
QSize QZVVideoShowWidget::textureSize() const { return QSize(d->tex.width, d->tex.height); }
QSizeF QZVVideoShowWidget::textureScale() const { return QSizeF(d->tex.scaleX, d->tex.scaleY); }

// Deletes the GL objects and zeroes their names, so that the next frame creates new ones and a
// second call finds nothing to delete. Without a context nothing was ever created.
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
    // The plan has to go together with the textures: a new texture has no storage until
    // glTexImage2D runs, and that depends on what the plan functions find in tex.
    d->tex = ZVVideoTextures();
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
    ZVVideoFrame frame;
    if (!d->takeFrame(&frame))
        return;
    QOpenGLFunctions_2_0* f = currentFunctions(this);
    if (!f) {
        d->framePainted();
        return;
    }
    // No GL object is touched for a clearing frame; the zero sizes alone make paintGL skip the
    // picture.
    if (frame.isClear()) {
        d->tex.frameWidth = d->tex.frameHeight = 0;
        d->tex.width = d->tex.height = 0;
    } else {
        if (!d->rgbTexture) {
            f->glEnable(GL_TEXTURE_2D);
            f->glUseProgram(0);
            f->glGenTextures(1, &d->rgbTexture);
        }
        // Bytes per line to texels, 4 bytes each: 7744 bytes make 1936 texels, even if only 1920
        // of them are picture. The padding is uploaded too, and paintGL leaves it out through the
        // scale.
        const int n = frame.lineSize0 / 4;
        f->glActiveTexture(GL_TEXTURE0);
        f->glBindTexture(GL_TEXTURE_2D, d->rgbTexture);
        // True means that the texture needs new storage. Otherwise the upload below reuses the old
        // one, which must be at least n by height texels, or GL rejects the upload.
        if (zvvideo::planPackedTextures(d->tex, frame)) {
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, d->tex.width, d->tex.height, 0, GL_BGRA,
                            GL_UNSIGNED_BYTE, nullptr);
        }
        // Set each time, since the YUV path leaves 1 in the same context.
        f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, n, frame.height, GL_BGRA, GL_UNSIGNED_BYTE,
                           frame.plane0.constData());
    }
    d->framePainted();
    update();
}

// Compiles and links the YUV program and creates its three textures. Expects the context current
// and the functions initialised, as drawYUVImageData arranges through currentFunctions. The
// members are set only after a successful link, so a nonzero program means that the textures exist
// as well, and after a failure the next YUV picture tries again.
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
    // Locations take effect only at linking, so they are bound first; paintGL relies on 0 for
    // positions and 1 for texture coordinates.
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
    ZVVideoFrame frame;
    if (!d->takeFrame(&frame))
        return;
    QOpenGLFunctions_2_0* f = currentFunctions(this);
    if (!f) {
        d->framePainted();
        return;
    }
    if (frame.isClear()) {
        d->tex.frameWidth = d->tex.frameHeight = 0;
        d->tex.width = d->tex.height = 0;
        d->framePainted();
        update();
        return;
    }
    if (!d->program && !buildProgram()) {
        d->framePainted();
        return;
    }
    // Rounds up to an even number of rows, since one chroma row serves two luma rows: height 5
    // gives 6 luma and 3 chroma rows. The copied planes must hold that many.
    const int evenHeight = (frame.height + 1) / 2 * 2;
    // Line sizes need not be multiples of 4; with GL's default alignment of 4, rows of such a
    // plane would be read from shifted places.
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (zvvideo::planYuvTextures(d->tex, frame)) {
        const GLuint textures[3] = {d->yTexture, d->uTexture, d->vTexture};
        for (int i = 0; i < 3; ++i) {
            const int w = i == 0 ? d->tex.width : d->tex.width / 2;
            const int h = i == 0 ? d->tex.height : d->tex.height / 2;
            // Luma 16 with chroma 128 is black in the shader. Texels the frame does not cover thus
            // stay black, and linear filtering at the picture's edge blends in no undefined data.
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
    // The alpha of the background colour is ignored; the view is cleared as opaque.
    f->glClearColor(d->background.redF(), d->background.greenF(), d->background.blueF(), 1.0f);
    f->glClear(GL_COLOR_BUFFER_BIT);
    if (d->tex.frameWidth && d->tex.frameHeight) {
        const float sx = d->tex.scaleX;
        const float sy = d->tex.scaleY;
        if (d->rgbTexture) {
            f->glUseProgram(0);
            f->glEnable(GL_TEXTURE_2D);
            f->glActiveTexture(GL_TEXTURE0);
            f->glBindTexture(GL_TEXTURE_2D, d->rgbTexture);
            // The default texture mode multiplies by the current colour, so white leaves the
            // picture unchanged.
            f->glColor4f(1, 1, 1, 1);
            // Row 0 of the texture is the top of the picture, so t = 0 goes to y = 1. The scales
            // cut off the part of the texture outside the frame.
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
            // Matches positions corner by corner, bottom left first. Both arrays are read from
            // client memory during glDrawArrays and must live until then.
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
                // Sets the sampler of the program in use, so glUseProgram has to come before it.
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

#include "moc_QZVVideoShowWidget.cpp"
