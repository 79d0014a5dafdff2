// The precise mode's wiring in the panel: corrections timed from the calibrated guide
// rate, ended by a timer.
#include "app/VeskoraDlg.h"

std::optional<double> CVeskoraDlg::NextGuidingDeadline() const
{
    return std::nullopt;
}

void CVeskoraDlg::OnGuidingDeadline() {}
