#pragma once

#include <QWidget>

class QAudioDataWidget;
class QMediaElementWindow;
class ZVPlayerManager;

namespace Ui {
class QMediaForm
{
public:
    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};
}  // namespace Ui

// The editing dialog's preview: the video surface the player draws into, or,
// for a file without video, a waveform of the playing sound over a black inset.
class QMediaForm : public QWidget, public Ui::QMediaForm
{
    Q_OBJECT
public:
    explicit QMediaForm(QWidget* parent = nullptr);
    QMediaForm(ZVPlayerManager* manager, QWidget* parent);
    ~QMediaForm() override;

    void setPlayerManager(ZVPlayerManager* manager);
    void setOperationType(int type);

    QAudioDataWidget* waveform() const { return m_pAudioData; }
    QMediaElementWindow* videoSurface() const { return m_pVideo; }
    bool hasVideo() const { return m_bHaveVideo; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private slots:
    void isHaveVideo(bool flag);
    void audioData(unsigned char* data, int sps);
    void playerChange();

private:
    void initControls();

    bool m_bHaveVideo = true;
    QAudioDataWidget* m_pAudioData = nullptr;
    QMediaElementWindow* m_pVideo = nullptr;
    ZVPlayerManager* m_pPlayerManager = nullptr;
    int m_nOperationType = 0;
};
