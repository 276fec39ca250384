#pragma once

#include "AudioDataAttribute.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QTime>
#include <QWidget>

class QTimer;
class QPixmap;

namespace ZV_MEDIA_COM {

// Averages n 16-bit levels into count columns scaled to `scale` rows (a scale
// below 1 keeps the raw average). Returns whether the run is silent.
bool TransData(unsigned short* values, int n, unsigned int* out, int count, int scale, bool line);

} // namespace ZV_MEDIA_COM

bool TransData(unsigned short* values, int n, unsigned int* out, int count, int scale, bool line);

// Attributes of the older waveform widget: drawType 0 blocks, 1 a line.
struct AudioDataAttribute
{
    int columnWidth = 1;
    int blockHeight = 1;
    int columnSpacing = 0;
    int blockSpacing = 0;
    bool showPeaks = false;
    int peakGravity = 0;
    double cornerRadius = 0.0;
    QColor barColor = Qt::white;
    QColor peakColor = Qt::white;
    int drawType = 0;
};

// The columns, falling peaks and repaint pacing both waveform widgets keep.
class AudioWaveColumns
{
public:
    AudioWaveColumns() = default;
    AudioWaveColumns(const AudioWaveColumns&) = delete;
    AudioWaveColumns& operator=(const AudioWaveColumns&) = delete;
    ~AudioWaveColumns() { freeArrays(); }

    // Columns and rows for a widget of width x height under the attributes;
    // the values (and peaks, when shown) start at 0.
    template <typename Attr>
    void resize(const Attr& a, int width, int height);
    // Averages n raw level values into the columns and lets the peaks fall
    // or rise; true when the run is silent.
    template <typename Attr>
    bool take(const Attr& a, const unsigned char* values, int n, bool line);
    void resetPeaks();
    bool hasColumns() const { return m_values != nullptr; }
    // A repaint is due when none has been made for the minimum interval.
    bool repaintDue() const;
    void painted();

    int columnCount() const { return m_columns; }
    int rowCount() const { return m_rows; }
    int columnValue(int i) const { return m_values && i >= 0 && i < m_columns ? m_values[i] : 0; }
    int peakValue(int i) const { return m_peaks && i >= 0 && i < m_columns ? m_peaks[i] : 0; }
    const int* values() const { return m_values; }
    const int* peaks() const { return m_peaks; }

private:
    void freeArrays();

    int* m_values = nullptr;
    int* m_peaks = nullptr;
    unsigned int* m_peakCounters = nullptr;
    int m_columns = 0;
    int m_rows = 0;
    int m_minInterval = 200;
    QTime m_lastPaint;
    QTimer* m_refreshTimer = nullptr;
};

// The sound of the playing file as a level meter: stacked blocks, a line or
// a symmetric volume wave, from the engine's level blocks.
class QBaseAudioDataWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QBaseAudioDataWidget(QWidget* parent = nullptr);
    ~QBaseAudioDataWidget() override;

    void setAudioDataAttribute(ZV_MEDIA_COM::AudioDataAttribute attr);
    ZV_MEDIA_COM::AudioDataAttribute audioDataAttribute() const { return m_attr; }
    void setBackgroundColor(QColor color);
    QColor backgroundColor() const { return m_bgColor; }
    void setAudioLogo(QImage logo) { m_logo = logo; }

    // Read-outs of the drawing state.
    int columnCount() const { return m_wave.columnCount(); }
    int rowCount() const { return m_wave.rowCount(); }
    int columnValue(int i) const { return m_wave.columnValue(i); }
    int peakValue(int i) const { return m_wave.peakValue(i); }
    unsigned int level() const { return m_level; }
    bool isDirty() const { return m_dirty; }
    int minBarHeight() const { return m_minBarHeight; }
    int waveImageWidth() const { return m_waveImageWidth; }
    QImage getVoluemWaveImg();

public slots:
    virtual bool setAudioData(unsigned char* data, int sps);
    void refreshTimer();

public:
    virtual void resizeChange();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QRect m_drawRect{QPoint(0, 0), QPoint(399, 99)};
    unsigned int m_level = 0;
    bool m_dirty = false;
    AudioWaveColumns m_wave;
    int m_minBarHeight = 1;
    int m_waveImageWidth = 0;
    QImage m_logo;
    QColor m_bgColor = Qt::transparent;
    ZV_MEDIA_COM::AudioDataAttribute m_attr;
};

// The older, smaller waveform widget: attributes fixed at construction,
// blocks or a line, a picture file as logo.
class QAudioDataWidget : public QWidget
{
    Q_OBJECT
public:
    QAudioDataWidget(QWidget* parent, AudioDataAttribute* attr);
    ~QAudioDataWidget() override;

    void setAudioLogo(QString path);
    void setBackgroundColor(QColor color);
    void resizeChange();

    int columnCount() const { return m_wave.columnCount(); }
    int rowCount() const { return m_wave.rowCount(); }
    int columnValue(int i) const { return m_wave.columnValue(i); }
    int peakValue(int i) const { return m_wave.peakValue(i); }

public slots:
    bool setAudioData(unsigned char* data, int sps);
    void refreshTimer();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QRect m_drawRect{QPoint(0, 0), QPoint(399, 99)};
    bool m_dirty = false;
    AudioWaveColumns m_wave;
    QPixmap* m_logo = nullptr;
    QColor m_bgColor = Qt::transparent;
    AudioDataAttribute m_attr;
};
