#pragma once

#include <QObject>
#include <QPoint>

#include <memory>

// Watches presses of the mouse buttons anywhere on the display (XInput2 raw
// events on a private connection) and reports each one with the pointer
// position and whether it landed on one of this process's windows.
class ZvGlobalMouseMonitor : public QObject
{
    Q_OBJECT
public:
    explicit ZvGlobalMouseMonitor(QObject* parent = nullptr);
    ~ZvGlobalMouseMonitor() override;

    // False without a display or without XInput 2.
    bool isActive() const;

    // Whether the top-level window (a child of the root, usually the window
    // manager's frame) holds a window of the given process.
    static bool windowBelongsToProcess(uint32_t topLevel, int pid);

signals:
    // button: 1 left, 2 middle, 3 right.
    void pressed(int button, QPoint globalPos, bool ownWindow); // Qt's coordinates

private:
    void readEvents();
    struct Private;
    std::unique_ptr<Private> d;
};
