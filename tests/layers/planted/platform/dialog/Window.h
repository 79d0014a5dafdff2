#pragma once
#include "platform/dialog/WinTypes.h"
