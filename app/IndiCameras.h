#pragma once
// The INDI cameras the camera chooser lists: the one --indi-camera names for this run, the
// one veskora.ini remembers from "화면설정", and those the operator names there with
// "INDI 카메라...". They open with the levels veskora.ini keeps, and tell their lines in the
// panel's status log.
#include "indi/IndiTarget.h"

#include <optional>

void AddIndiCameras(const std::optional<IndiTarget>& forThisRun);
// "INDI 카메라..." in "화면설정", its window first offering the server of the INDI mount
// kept in "장치 설정".
void InstallIndiCameraNamer();
