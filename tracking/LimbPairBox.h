#pragma once
// The box that shows the side letters of the two chosen limbs.
#include <string_view>

// "LimPosition1은 <side1>, 2는 <side2>" directly followed by ending, whatever its length.
void ShowPairResult(char side1, char side2, std::string_view ending);
