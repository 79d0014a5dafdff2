#include "tracking/Tracker.h"
#include "platform/dialog/Shared.h"
