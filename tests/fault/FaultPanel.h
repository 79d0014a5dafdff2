#pragma once
// The control panel under a fault: the panel fixture of the link tests, plus what the
// fault tests need on top of it: frames of the simulated Sun handed to the frame handler
// as the capture window hands them, limbs chosen by presses in the webcam picture, and
// the memory the process holds.
#include "tests/support/PanelFixture.h"
#include "tracking/FrameHandler.h"
#include "tracking/TrackingStore.h"

#include <QPoint>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Memory the process holds: the resident set, or under AddressSanitizer (whose shadow
// and quarantine swell the resident set on their own) the live heap.
std::size_t MemoryInUse();
// True in the sanitizer build, where everything runs several times slower.
bool UnderSanitizer();

inline const QString kLinkDown = QStringLiteral("\r\n연결이 끊겼습니다.");

// One frame as the capture window hands it over.
void DeliverFrame(std::uint8_t* data, std::size_t size);

class FaultPanel : public PanelFixture {
protected:
    // The points of the simulated Sun's left limb (disc to the right) and bottom limb
    // (disc above), in the webcam picture's coordinates from its top-left pixel.
    static constexpr QPoint kLeftLimb{70, 120};
    static constexpr QPoint kBottomLimb{160, 210};

    // Capture driver 0 is a 320 x 240 x 24-bit camera whose own frames never come: the
    // frames a test hands over are the only ones, so a run is the same every time.
    void SetUp() override;

    // A left-button press and release on the webcam picture.
    void ClickInPicture(QPoint point);
    // Processing on, the two limbs chosen with a frame after each, as the operator does:
    // afterwards the panel is tracking (phase 4). nextFrame hands the next frame over.
    void StartTracking(const std::function<void()>& nextFrame);
    // Lets the event loop run until the condition holds or kWaitMs passes.
    static bool WaitFor(const std::function<bool()>& condition);
    int CountInStatus(const QString& line) const { return static_cast<int>(StatusText().count(line)); }

    // Runs the panel modally, from its start-up to "종료"; whileRunning runs in between.
    // Answers the texts of the boxes shown before the exit.
    std::vector<std::string> StartAndExit(const std::function<void()>& whileRunning);
    std::vector<MessageBoxRequest> BoxesSaying(const std::string& text) const;
};

// The fixture of the Fault tests.
class Fault : public FaultPanel {};
