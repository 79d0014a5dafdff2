#include "platform/dialog/WinTypes.h"
#include "tracking/Tracker.h"
