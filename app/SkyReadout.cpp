// The dead-reckoned RA/DEC readout: one tick every 200 ms while the link is up.
#include "app/VeskoraDlg.h"

// Each tick takes the mount's events, moves the position one step and then shows it. Showing comes
// after the step, so the readout carries the new value.
void CVeskoraDlg::OnTimer(UINT_PTR)
{
    // The mount's device has a time to appear in, checked as its events are taken.
    PumpIndi();
    AdvanceSkyPosition();
    ShowSkyPosition();
}

SkyState CVeskoraDlg::Sky() const
{
    return SkyState{m_decDirection, m_raDirection, m_decSeconds, m_decMinutes,
                    m_decDegrees,   m_raHours,     m_raMinutes,  m_raSeconds};
}

void CVeskoraDlg::SetSky(const SkyState& sky)
{
    m_decDirection = sky.decDirection;
    m_raDirection = sky.raDirection;
    m_decSeconds = sky.decSeconds;
    m_decMinutes = sky.decMinutes;
    m_decDegrees = sky.decDegrees;
    m_raHours = sky.raHours;
    m_raMinutes = sky.raMinutes;
    m_raSeconds = sky.raSeconds;
}

// Copies the fields out, lets the free ::AdvanceSkyPosition step them at g_speedMultiplier, then
// writes them back. The leading :: names the free function, not this member.
void CVeskoraDlg::AdvanceSkyPosition()
{
    SkyState sky = Sky();
    ::AdvanceSkyPosition(sky, g_speedMultiplier);
    SetSky(sky);
}

void CVeskoraDlg::ShowSkyPosition()
{
    const SkyState sky = Sky();
    m_raText = QString::fromStdString(FormatRaText(sky));
    m_decText = QString::fromStdString(FormatDecText(sky));
    UpdateData(FALSE);
    ScrollStatusToEnd();
}

// The pointer is to a member that is refilled on each call. It stays valid as long as the dialog
// does, but the next call overwrites what it holds.
SkyPositionSnapshot* CVeskoraDlg::GetSkyPosition()
{
    m_positionSnapshot = SkyPositionSnapshot{m_raHours,    m_raMinutes,  m_raSeconds,
                                             m_decDegrees, m_decMinutes, m_decSeconds};
    return &m_positionSnapshot;
}

void CVeskoraDlg::SetSkyPosition(const SkyPositionSnapshot& position)
{
    // Only the six coordinates change; the RA and DEC directions keep their values.
    m_decDegrees = position.decDegrees;
    m_decMinutes = position.decMinutes;
    m_decSeconds = position.decSeconds;
    m_raHours = position.raHours;
    m_raMinutes = position.raMinutes;
    m_raSeconds = position.raSeconds;
}
