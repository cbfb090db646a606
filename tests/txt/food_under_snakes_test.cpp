// The food and a snake on one cell, on the text screen.
#include "tests/arena/food_under_snakes.h"

TEST_F(FoodUnderSnakeTest, TheTextScreenShowsWhatTheGridHolds) { check_cases(true); }
