/*
 * Builds each line the INDI mount puts in the status log, one inline function per situation. Each
 * joins the caller's names, reasons and numbers into fixed Korean text, returns a new string and
 * keeps no state. Particles are written in both forms, as in 이(가), because the name placed before
 * them varies.
 */
#pragma once
// What the operator reads about the INDI mount in the status log. Each line is whole; the
// panel starts it on a new line as it does its own.
#include <string>

inline std::string IndiConnectingText(const std::string& target)
{
    return "INDI 가대 " + target + "에 연결합니다.";
}
inline std::string IndiNoAnswerText(const std::string& server, const std::string& reason)
{
    return "INDI 서버 " + server + "이(가) 응답하지 않습니다(" + reason + "). 서버가 실행 중인지, 주소와 포트를 확인하십시오.";
}
inline std::string IndiNoDeviceText(const std::string& device, const std::string& server)
{
    return "INDI 서버 " + server + "에 " + device + " 장치가 없습니다. 장치 이름을 확인하십시오.";
}
// The driver interface is shown as the plain number given, so the operator can compare it with the
// driver's own value.
inline std::string IndiNotATelescopeText(const std::string& device, int driverInterface)
{
    return device + "은(는) 망원경 가대가 아닙니다(INDI 드라이버 종류 " + std::to_string(driverInterface) +
           "). 가대 장치를 고르십시오.";
}
inline std::string IndiDeviceConnectingText(const std::string& device)
{
    return device + " 장치를 가대에 연결합니다.";
}
inline std::string IndiDeviceNotConnectedText(const std::string& device, const std::string& message)
{
    // An empty message adds no parentheses: "Timeout" gives "…않았습니다(Timeout).", while "" gives
    // "…않았습니다.".
    return device + " 장치가 가대에 연결되지 않았습니다" + (message.empty() ? "" : "(" + message + ")") + ".";
}
inline std::string IndiNoMotionText(const std::string& device)
{
    // The three required properties are named by their INDI names exactly as the driver lists
    // them.
    return device + "에 TELESCOPE_MOTION_WE, TELESCOPE_MOTION_NS, TELESCOPE_ABORT_MOTION 속성이 없어 움직일 수 없습니다.";
}
inline std::string IndiMotionOnlyText(const std::string& device)
{
    return device + "에 시간 지정 가이드 펄스(TELESCOPE_TIMED_GUIDE_WE/NS)가 없어 연속 이동으로만 보정합니다.";
}
inline std::string IndiNoRateText(const std::string& device)
{
    return device + "에 TELESCOPE_SLEW_RATE 속성이 없어 가대에 설정된 속도로 움직입니다.";
}
inline std::string IndiReadyText(const std::string& target)
{
    return "INDI 가대 " + target + "에 연결되었습니다.";
}
inline std::string IndiNoLastGaspText(const std::string& reason)
{
    return "비상 정지용 연결을 열지 못했습니다(" + reason + "). 프로그램이 비정상 종료되면 가대가 멈추지 않을 수 있습니다.";
}
inline std::string IndiLostText(const std::string& server, const std::string& reason)
{
    return "INDI 서버 " + server + "와(과)의 연결이 끊겼습니다(" + reason + ").";
}
inline std::string IndiAbortAfterLossText(const std::string& device)
{
    return "연결이 끊길 때 움직이던 " + device + "을(를) 멈췄습니다(TELESCOPE_ABORT_MOTION).";
}
inline std::string IndiAlertText(const std::string& device, const std::string& property, const std::string& message)
{
    // An empty message drops the colon as well, so the line ends right after the state.
    return device + "의 " + property + " 속성이 경고(Alert) 상태입니다" + (message.empty() ? "" : ": " + message) +
           ".";
}
inline std::string IndiDeviceSaysText(const std::string& device, const std::string& message)
{
    return device + ": " + message;
}
inline std::string IndiPulseRangeText(long long ms, double minimum, double maximum)
{
    // The limits are cut toward zero by the cast, so a maximum of 4000.9 shows as 4000. For
    // example, 5000 ms against 1 and 4000 reads "5000 ms … (1~4000 ms)".
    return "가이드 펄스 " + std::to_string(ms) + " ms는 가대가 받는 범위(" +
           std::to_string(static_cast<long long>(minimum)) + "~" + std::to_string(static_cast<long long>(maximum)) +
           " ms) 밖이어서 보내지 않았습니다.";
}
inline std::string IndiPulseNotPositiveText(long long ms)
{
    // Used for zero and negative lengths, which are refused before any range check.
    return "가이드 펄스 " + std::to_string(ms) + " ms는 0보다 길어야 해서 보내지 않았습니다.";
}
inline std::string IndiDisconnectedText(const std::string& target)
{
    return "INDI 가대 " + target + " 연결을 끊었습니다.";
}
