#include "platform/dialog/Window.h"
