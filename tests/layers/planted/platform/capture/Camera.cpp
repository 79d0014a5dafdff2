#include "platform/capture/Camera.h"
