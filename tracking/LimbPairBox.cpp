/*
 * Joins both side letters and the ending into one text and shows it in a message box.
 */
#include "tracking/LimbPairBox.h"

#include "platform/dialog/MessageBox.h"

#include <string>

void ShowPairResult(char side1, char side2, std::string_view ending)
{
    std::string text = "LimPosition1은 ";
    text += side1;
    text += ", 2는 ";
    text += side2;
    text += ending;
    AfxMessageBox(text);
}
