#pragma once
// Key bindings: which player a key belongs to, relative control, listing and entering keys.
#include <cstdint>
#include <string>

// Names of the four key positions: up, left, right, down.
extern const char* const DIRECT[5];

// Direction code steered by key position 1..4 (4, 3, 1, 2), and the key position of a
// direction code 1..4 (3, 4, 2, 1); 0 elsewhere.
int16_t pos_to_dir(int pos);
int key_pos(int16_t dir);

int16_t WHKEY(char c);
int16_t CONVERT(char& c);
void SHOW_KEYS(std::string s);
void OFFER(std::string& s);
