/*
 * Declares the shared list of every dialog template.
 */
#pragma once
#include "platform/dialog/DialogTemplate.h"

#include <vector>

const std::vector<DialogTemplate>& AllDialogTemplates();
