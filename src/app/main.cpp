// Linux entry point: arguments are UTF-8 bytes already, so they go to the shell unchanged.
#define SDL_MAIN_HANDLED
#include <SDL3/SDL_main.h>

#include "app/app_main.h"

int main(int argc, char** argv) { return SDL_RunApp(argc, argv, kivo::appMain, nullptr); }
