#pragma once
#include "platform/capture/Camera.h"
