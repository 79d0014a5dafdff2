#pragma once
// "INDI 카메라", opened from "화면설정": the INDI server and the camera device on it, typed or
// picked from the cameras "찾기" finds there. "확인" is refused, with the reason in the
// window's line, while the two do not name a camera; whoever opens it takes Target() after.
#include "indi/IndiTarget.h"
#include "platform/indicamera/IndiCameraSearch.h"
#include "platform/indicamera/IndiCaptureDriver.h"

#include <QDialog>
#include <QTimer>

#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

inline constexpr char kIndiCameraDialogTitle[] = "INDI 카메라";

class CIndiCameraDialog : public QDialog {
    Q_OBJECT
public:
    CIndiCameraDialog(const std::string& server, QWidget* parent, IndiCameraSearchTimes times = {});

    // The camera named when the dialog was accepted.
    const IndiTarget& Target() const { return m_target; }
    void accept() override;

private:
    void OnFind();
    void OnSearchTick();

    CIndiCameraSearch m_search;
    QTimer m_searchTick;
    IndiTarget m_target;
    QLineEdit* m_server;
    QPushButton* m_find;
    QComboBox* m_device;
    QLabel* m_line;
};

// The window as the format dialog's namer opens it, first offering firstServer: the camera
// named, opening as IndiCameraEntry's does; none when the operator cancelled.
std::optional<CameraEntry> AskIndiCamera(QWidget* parent, const std::string& firstServer, const StretchLevels& levels,
                                         CIndiCamera::LineHandler lines, CIndiCaptureDriver::KeepLevels keepLevels);
