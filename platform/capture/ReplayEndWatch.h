#pragma once
// A replay's end, told: a replay driver wrapped so that whoever plays it hears once
// when the file has played to its end (never with --replay-loop).
#include "platform/capture/CaptureDriver.h"

#include <functional>
#include <memory>

// driver as it was, with onEnd called once (on the UI thread) when a SER file's last
// frame has gone out or a video's player reached the end. Null stays null.
std::unique_ptr<CCaptureDriver> WatchReplayEnd(std::unique_ptr<CCaptureDriver> driver,
                                               std::function<void()> onEnd);
