#pragma once
// The settings pages of the main menu.

void page_bots();
void page_arena();
void page_keys();
void page_options();
void page_resolution();
