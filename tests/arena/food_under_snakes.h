#pragma once
// The food and a snake on one cell (a snake may be placed over the food, which stays where it
// is): whichever of the two leaves the cell, the screen shows what the grid then holds. Shared by
// the graphics and the text screen's tests; pictures as in arena_fixture.h, the food given apart.
#include <functional>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "tests/arena/arena_fixture.h"

struct FoodUnderSnake {
    const char* what;
    std::vector<std::string> start;
    int fx, fy;  // the food, in picture coordinates
    std::function<void()> act;
    std::vector<std::string> after;  // what the grid then holds, '*' the food on a free cell
};

inline std::vector<FoodUnderSnake> food_under_snakes() {
    return {
        {"the tail moves off the food",
         {"#######", "#11a..#", "#######"},
         1,
         1,
         [] { MOV(1); },
         {"#######", "#*111.#", "#######"}},
        {"a snake held by a wall shrinks off the food",
         {"#####", "#11a#", "#####"},
         1,
         1,
         [] { MOV(1); },
         {"#####", "#*11#", "#####"}},
        {"an immune snake's tail moves off the food",
         {"#######", "#11a..#", "#######"},
         1,
         1,
         [] {
             ::arena.IMI[1] = true;
             ::arena.IMC[1] = 5;
             MOV(1);
         },
         {"#######", "#*111.#", "#######"}},
        {"the food moves out from under a snake",
         {"#######", "#.11a.#", "#######"},
         2,
         1,
         [] {
             ::food.DP = 3;
             PRISE1();
         },
         {"#######", "#*111.#", "#######"}},
    };
}

class FoodUnderSnakeTest : public ArenaTest {
protected:
    // Every case with the rules of coiltxt (text) or coilgfx, on the screen of the test binary.
    void check_cases(bool text) {
        for (const auto& c : food_under_snakes()) {
            text_build = text;
            ::arena.IMI[1] = false;
            ::arena.IMC[1] = 0;
            picture(c.start);
            ::food.XPI[1] = static_cast<int16_t>(c.fx + base());
            ::food.YPI[1] = static_cast<int16_t>(c.fy + base());
            draw_grid();
            c.act();
            EXPECT_EQ(held(), c.after) << c.what;
            EXPECT_EQ(shown(), held()) << c.what;
            EXPECT_FALSE(outlined(::food.XPI[1], ::food.YPI[1])) << c.what;
        }
    }
};
