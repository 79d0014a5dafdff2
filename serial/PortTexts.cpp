/*
 * Turns what the port object reports into operator text. DiagnoseOpenFailure narrows a refused
 * open by examining the device path itself, PortFailureText turns the resulting cause into a
 * status line, and PortResolutionText says which device a name resolved to and by which rule.
 */
#include "serial/PortTexts.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

PortFailure DiagnoseOpenFailure(OpenError error, const std::string& path)
{
    // Only a refused open needs a closer look; every other error maps one to one.
    switch (error) {
    case OpenError::NotAPortName:
        return PortFailure::NotAPortName;
    case OpenError::NotFound:
        return PortFailure::NoDevice;
    case OpenError::AlreadyOpen:
        return PortFailure::AlreadyOpen;
    case OpenError::Other:
        return PortFailure::Other;
    case OpenError::Refused:
        break;
    }
#ifdef _WIN32
    (void)path;
    return PortFailure::Busy;
#else
    // The port object says "refused" both for a device this user may not open and for
    // one held by another program (its lock, or exclusive mode).
    struct stat status {};
    // The device may have vanished since the open, so a missing path or a non-directory component
    // reports no device, while any other stat error stays unexplained.
    if (stat(path.c_str(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? PortFailure::NoDevice : PortFailure::Other;
    // Effective ids are checked as the open would check them. A path this user may read and write,
    // yet was refused, is taken as held by another program.
    if (faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0)
        return errno == EACCES || errno == EPERM ? PortFailure::Permission : PortFailure::Other;
    return PortFailure::Busy;
#endif
}

std::string PortFailureText(PortFailure failure, const std::string& portName, const std::string& path,
                            const std::vector<SerialDevice>& present)
{
    switch (failure) {
    case PortFailure::NotAPortName:
        return "포트 이름 \"" + portName + "\"은(는) COM1에서 COM9 사이가 아니어서 열지 않습니다.";
    case PortFailure::NoDevice: {
        std::string text = path + " 장치가 없습니다. ";
        // When devices are present, their paths follow the message. For example, a missing
        // /dev/ttyUSB0 with /dev/ttyUSB1 and /dev/ttyACM0 present lists both of those after the
        // colon.
        if (present.empty())
            return text + "지금 있는 직렬 포트가 없습니다: 케이블과 어댑터를 확인하십시오.";
        text += "지금 있는 포트:";
        for (const SerialDevice& device : present)
            text += " " + device.path;
        return text;
    }
    case PortFailure::Permission:
        return path + " 장치에 접근 권한이 없습니다. 사용자를 dialout 그룹에 넣고 "
                      "(sudo usermod -aG dialout $USER) 다시 로그인하십시오.";
    case PortFailure::Busy:
        return path + " 포트를 다른 프로그램이 쓰고 있습니다. 그 프로그램을 닫고 다시 연결하십시오.";
    case PortFailure::AlreadyOpen:
        return "이미 연결되어 있습니다. 다른 포트를 쓰려면 먼저 연결을 끊으십시오.";
    case PortFailure::Other:
        break;
    }
    // Other, and any value outside the enumerators, ends here with the generic message.
    return path + " 포트를 열 수 없습니다. 알 수 없는 오류입니다.";
}

std::string PortResolutionText(const std::string& portName, const std::optional<ResolvedPort>& port)
{
    if (!port)
        return "포트 이름 \"" + portName + "\"은(는) 열지 않습니다.";
    std::string text = portName + " → " + port->path;
    switch (port->source) {
    case PortSource::Environment:
        return text + " (VESKORA_" + portName + "이(가) 가리키는 경로)";
    case PortSource::BuiltIn:
        return text + " (USB 직렬 장치가 없어 내장 직렬 포트)";
    case PortSource::AsNamed:
        return text;
    case PortSource::Remembered:
    case PortSource::UsbDevice:
        break;
    }
    // A resolution that lacks its catalogue entry still prints every field, each as the unknown
    // placeholder.
    const SerialDevice device = port->device.value_or(SerialDevice{});
    text += port->source == PortSource::Remembered ? " (지난번에 쓴 장치)" : " (USB 직렬 장치)";
    const auto field = [&text](const char* label, const std::string& value) {
        // Each field appends ", label value", and an empty value prints as the placeholder rather
        // than being left blank.
        text += std::string(", ") + label + " " + (value.empty() ? "모름" : value);
    };
    field("설명", device.description);
    field("제조사", device.maker);
    field("일련번호", device.serialNumber);
    return text;
}
