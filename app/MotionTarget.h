#pragma once
// The one motion seam the panel and the guiding session move the telescope through: the
// control box's link, or the INDI mount while one is chosen.
#include "settings/MotionSink.h"

class CMotionTarget final : public MotionSink {
public:
    explicit CMotionTarget(MotionSink& box) : m_box(box) {}

    // The mount every motion goes to from now on; null: the box again.
    void UseMount(MotionSink* mount) { m_mount = mount; }

    bool Send(MotionCommand command, std::optional<std::chrono::milliseconds> duration) override
    {
        return Chosen().Send(command, duration);
    }
    bool TimesPulses() const override { return Chosen().TimesPulses(); }
    bool MotionMayBeInForce() const override { return Chosen().MotionMayBeInForce(); }
    bool StopIfMoving() override { return Chosen().StopIfMoving(); }
    std::optional<SkySpeed> ExpectedSkySpeed() const override { return Chosen().ExpectedSkySpeed(); }

private:
    MotionSink& Chosen() const { return m_mount != nullptr ? *m_mount : m_box; }

    MotionSink& m_box;
    MotionSink* m_mount = nullptr;
};
