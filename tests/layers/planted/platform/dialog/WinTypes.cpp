#include "platform/dialog/WinTypes.h"
