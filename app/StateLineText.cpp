/*
 * Turns a PanelStatus into the state line's words and its tone. The text joins the link part, the
 * guiding part, an optional frames part and an optional last event with " · ". An empty frames
 * part is left out, not shown as an empty field. The tone is Alarm when the link is being watched
 * for a replug or a limb is lost, Quiet when guiding is off, and Active otherwise.
 */
#include "app/StateLineText.h"

#include <QStringList>

namespace {

QString LinkText(const PanelStatus& status)
{
    // When simulated, the simulated telescope's label takes the place of the port name.
    const QString where = status.simulated ? QStringLiteral("모의 망원경") : status.port;
    switch (status.link) {
    case LinkState::Open:
        return where + QStringLiteral(" 연결");
    case LinkState::WatchingReplug:
        return where + QStringLiteral(" 끊김");
    case LinkState::Closed:
        break;
    }
    return status.simulated ? QStringLiteral("모의 망원경 연결 안 됨") : QStringLiteral("연결 안 됨");
}

QString GuidingText(const PanelStatus& status)
{
    switch (status.guiding) {
    case GuidingState::ChoosingLimbs:
        return QStringLiteral("림 선택 중");
    case GuidingState::Default:
        return QStringLiteral("기본 추적");
    case GuidingState::Precise:
        return QStringLiteral("정밀 추적");
    case GuidingState::LimbLost:
        return QStringLiteral("림 놓침");
    case GuidingState::Calibrating:
        // trimmed drops the trailing space when calibrationStep is empty.
        return (QStringLiteral("방향 보정 ") + status.calibrationStep).trimmed();
    case GuidingState::Off:
        break;
    }
    return QStringLiteral("추적 꺼짐");
}

QString FramesText(const PanelStatus& status)
{
    // Recording wins over a replay. The dropped count shows only when it is above zero, as in "녹화
    // 120(버림 3)".
    if (status.recording) {
        QString text = QStringLiteral("녹화 %1").arg(status.recordedFrames);
        if (status.droppedFrames > 0)
            text += QStringLiteral("(버림 %1)").arg(status.droppedFrames);
        return text;
    }
    // An empty replayFile means no replay, so there is no frames part at all.
    if (status.replayFile.isEmpty())
        return {};
    if (status.replayWithoutFrames)
        return QStringLiteral("재생할 프레임 없음");
    return status.replayEnded ? QStringLiteral("재생 끝") : QStringLiteral("재생 ") + status.replayFile;
}

}  // namespace

QString StateLineText(const PanelStatus& status)
{
    QStringList parts{LinkText(status), GuidingText(status)};
    if (const QString frames = FramesText(status); !frames.isEmpty())
        parts << frames;
    if (!status.lastEvent.isEmpty())
        parts << status.lastEventTime.toString(QStringLiteral("HH:mm")) + QLatin1Char(' ') + status.lastEvent;
    return parts.join(QStringLiteral(" · "));
}

StateTone StateLineTone(const PanelStatus& status)
{
    // Checked before Off, so a lost link turns the line red even with guiding off.
    if (status.link == LinkState::WatchingReplug || status.guiding == GuidingState::LimbLost)
        return StateTone::Alarm;
    if (status.guiding == GuidingState::Off)
        return StateTone::Quiet;
    return StateTone::Active;
}
