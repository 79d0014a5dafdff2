#pragma once
// The INDI cameras the camera chooser lists: the one --indi-camera names for this run, and
// the one veskora.ini remembers from "화면설정". They open with the levels veskora.ini
// keeps, and tell their lines in the panel's status log.
#include "indi/IndiTarget.h"

#include <optional>

void AddIndiCameras(const std::optional<IndiTarget>& forThisRun);
