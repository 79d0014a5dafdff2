#pragma once
// The program's resources: dialog templates, strings and the icon.
#include "platform/dialog/DialogTemplate.h"
#include "platform/dialog/Window.h"

#include <string>

// The template with this number; an unknown number is a programming error and aborts.
const DialogTemplate& LoadDialogTemplate(int id);
// The UTF-8 string with this number; empty when there is none.
std::string LoadStringResource(int id);
// Icons: LoadIconResource of the dialog layer, with the program icon 128.
