// A bare SDL program, the floor of the game's start-up: it opens a window as
// the game's is opened (its client size, its title, shown) and presents one
// black frame the way the game's window is presented (a streaming ARGB
// texture updated, copied and presented), then writes "presented" on its
// standard output and waits to be ended by a signal.
//
//     vorn-bare-window WIDTH HEIGHT TITLE
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: vorn-bare-window WIDTH HEIGHT TITLE\n");
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    // A close signal ends the program, as it does the game, instead of
    // becoming SDL's quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (width <= 0 || height <= 0 || SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window =
        SDL_CreateWindow(argv[3], SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height)
                 : nullptr;
    const std::vector<Uint32> frame(size_t(width) * height, 0xFF000000u);
    if (!texture || SDL_UpdateTexture(texture, nullptr, frame.data(), width * 4) != 0 ||
        SDL_RenderCopy(renderer, texture, nullptr, nullptr) != 0)
        return 1;
    SDL_RenderPresent(renderer);
    std::puts("presented");
    std::fflush(stdout);
    for (;;) pause();
}
