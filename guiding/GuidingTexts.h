#pragma once
// What the operator reads about guiding safety, in the status log and in boxes.
#include <string_view>

// The right-click menu item that starts calibration, and the title of its boxes.
inline constexpr std::string_view kCalibrationTitle = "방향 보정";

// The runaway guard has stopped tracking: one line for the status log, one for the box.
inline constexpr std::string_view kRunawayLogText =
    "추적 방향이 반대인 것 같습니다. 방향 보정을 실행하십시오.";
inline constexpr std::string_view kRunawayBoxText =
    "추적 방향이 반대인 것 같아 모터를 정지하고 추적을 멈췄습니다.\n"
    "오른쪽 클릭 메뉴에서 \"방향 보정\"을 실행하십시오.";

// The frame watchdog has stopped a correction, and frames are back.
inline constexpr std::string_view kWatchdogStopText =
    "카메라 화면이 1초 넘게 들어오지 않아 모터를 정지했습니다.";
inline constexpr std::string_view kWatchdogResumeText =
    "카메라 화면이 다시 들어옵니다. 추적을 계속합니다.";
inline constexpr std::string_view kCameraLostText =
    "카메라가 보이지 않습니다. 마지막 화면을 그대로 두고, 카메라가 돌아오면 다시 보여 줍니다.";
inline constexpr std::string_view kCameraLostStopText =
    "카메라가 사라져 보정 중이던 모터를 정지했습니다.";
inline constexpr std::string_view kCameraBackText = "카메라가 돌아왔습니다.";

// The side settings file held damaged guiding directions.
inline constexpr std::string_view kDamagedDirectionsText =
    "가이드 방향 설정이 손상되어 기본값(RA+,DEC+)을 사용합니다.";

// Calibration's start, its refusal without a link, and its success.
inline constexpr std::string_view kCalibrationNeedsLinkText = "방향 보정: 먼저 연결하십시오.";
inline constexpr std::string_view kCalibrationStartText =
    "방향 보정을 시작합니다. 멈추려면 F2를 누르십시오.";
inline constexpr std::string_view kCalibrationDoneText = "방향 보정을 마쳤습니다.";
// After the result, in its box: where it went and what comes next.
inline constexpr std::string_view kCalibrationSavedText =
    "결과를 veskora.ini에 저장했습니다. 추적시작을 누르고 두 림을 클릭하십시오.";

// Calibration's refusals and ending.
inline constexpr std::string_view kCalibrationTooSmallText =
    "방향 보정 실패: 화면이 3픽셀보다 적게 움직였습니다. "
    "컨트롤 박스의 연결과 포트, 구름을 확인하십시오.";
inline constexpr std::string_view kCalibrationDiscLostText =
    "방향 보정 실패: 태양 원반을 찾을 수 없습니다. 태양 전체가 화면 안에 들어오게 하십시오.";
inline constexpr std::string_view kCalibrationNoFramesText =
    "방향 보정 실패: 카메라 화면이 들어오지 않습니다.";
inline constexpr std::string_view kCalibrationSkewedAxesText =
    "방향 보정 실패: RA와 DEC의 움직임이 서로 직각이 아닙니다. 컨트롤 박스의 배선을 확인하십시오.";
inline constexpr std::string_view kCalibrationCancelledText = "방향 보정을 취소했습니다.";

// The side settings file held a damaged guiding mode, seeing average or guide rate.
inline constexpr std::string_view kDamagedTrackingSettingsText =
    "추적 설정이 손상되어 기본값(기본 추적, 평균 1프레임)을 사용합니다.";

// A limb is lost: the readout, and the status log's line (the precise mode stops and
// looks for the disc; the default mode goes on with the tracker's own commands).
inline constexpr std::string_view kLimbLostReadout = "추적 실패";
inline constexpr std::string_view kLimbLostText = "추적 실패: 림을 놓쳤습니다.";
inline constexpr std::string_view kLimbLostPreciseText =
    "추적 실패: 림을 놓쳤습니다. 모터를 정지하고 태양 원반으로 다시 찾습니다.";
inline constexpr std::string_view kLimbLostDefaultText =
    "추적 실패: 림을 놓쳤습니다. 기본 추적은 명령을 그대로 보냅니다. 추적점을 다시 지정하십시오.";
inline constexpr std::string_view kLimbFoundText = "림을 다시 찾았습니다. 정밀 추적을 계속합니다.";
// The precise mode found no disc for three seconds: the log's line and the box.
inline constexpr std::string_view kDiscGoneText =
    "추적 실패: 태양 원반이 화면에 없어 모터를 정지하고 추적을 멈췄습니다.";
inline constexpr std::string_view kDiscGoneBoxText =
    "태양 원반이 화면에 없어 모터를 정지하고 추적을 멈췄습니다.\n"
    "태양을 화면 안에 넣고 추적점을 다시 지정하십시오.";
// The precise mode saw the disc but did not find the limbs again within ten seconds.
inline constexpr std::string_view kLimbsNotFoundText =
    "추적 실패: 10초 안에 림을 다시 찾지 못해 모터를 정지하고 추적을 멈췄습니다.";
inline constexpr std::string_view kLimbsNotFoundBoxText =
    "림을 다시 찾지 못해 모터를 정지하고 추적을 멈췄습니다.\n"
    "추적점을 다시 지정하십시오.";
// After guiding ended itself (runaway, disc gone, limbs not found) the limb points are
// reset: the operator chooses both limbs again.
inline constexpr std::string_view kChooseLimbsAgainText =
    "추적점을 초기화했습니다. 추적시작을 누르고 두 림을 다시 고르십시오.";
// The precise mode was chosen before any calibration gave it guide rates.
inline constexpr std::string_view kPreciseNeedsRatesText =
    "정밀 추적에는 먼저 방향 보정이 필요합니다. 이번 추적은 기본 추적으로 합니다.";

// "추적 설정": the right-click menu item, the dialog's title and its choices.
inline constexpr std::string_view kTrackingSettingsTitle = "추적 설정";
inline constexpr std::string_view kDefaultModeText = "기본 추적";
inline constexpr std::string_view kPreciseModeText = "정밀 추적";
inline constexpr std::string_view kAverageFramesText = "시상 평균 프레임 수";
// The control box's kind: both axes at once (the default) or one command at a time.
inline constexpr std::string_view kBoxKindText = "컨트롤 박스";
inline constexpr std::string_view kBoxBothAxesText = "두 축을 함께 움직임";
inline constexpr std::string_view kBoxOneAtATimeText = "한 번에 한 명령만 실행";
// One line under each choice: what it does.
inline constexpr std::string_view kDefaultModeHelp =
    "매 프레임 추적기의 명령을 그대로 보냅니다. 림이 3픽셀 안이면 STOP.";
inline constexpr std::string_view kPreciseModeHelp =
    "림을 0.1픽셀까지 읽고, 방향 보정이 잰 속도로 시간을 맞춘 보정을 보냅니다.";
inline constexpr std::string_view kAverageFramesHelp =
    "정밀 추적에서 시상(대기 흔들림)을 줄이려고 평균하는 프레임 수입니다. 1: 평균하지 않음.";
// This run's mode came from --guiding-mode.
inline constexpr std::string_view kModeFromCommandLineText =
    "이번 실행의 방식은 명령줄의 --guiding-mode가 정했습니다(veskora.ini는 그대로). "
    "여기서 확인하면 지금부터 고른 방식으로 추적하고 veskora.ini에도 저장합니다.";
// Under "정밀 추적" while no calibration has measured the guide rates.
inline constexpr std::string_view kPreciseNeedsCalibrationText =
    "정밀 추적에는 먼저 방향 보정이 필요합니다.";
