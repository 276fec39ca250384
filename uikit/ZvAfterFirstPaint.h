#pragma once

#include <functional>

class QObject;
class QWidget;

// Runs `work` once, in the event loop, just after `window` has painted for the
// first time: start-up work the first picture does not need waits for it
// instead of holding it up. A window that is already visible, or that does not
// paint within `latestMs` (started hidden), gets it then. Nothing runs once
// `context` is gone.
void zvAfterFirstPaint(QWidget* window, QObject* context, std::function<void()> work, int latestMs = 2000);
