#pragma once
// What the fuzz targets that run a small game share: a game folder in the
// scratch folder and the files they write into it.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "core/FileWatcher.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PngFile.h"
#include "tests/fuzz/support/FuzzInput.h"

namespace vorn::fuzz {

inline void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (!file) std::abort();
}

// A one-colour picture; a transparent top-left pixel on request.
inline void WritePicture(const std::filesystem::path& path, uint32_t width, uint32_t height, uint32_t argb,
                         bool transparentCorner = false)
{
    std::filesystem::create_directories(path.parent_path());
    platform::gfx::Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t(width) * height, argb);
    if (transparentCorner) image.pixels[0] = 0;
    if (!platform::gfx::WritePng(path.string(), image, true)) std::abort();
}

// A font property file of fixed glyphs, 4 x 7 at the picture's corner, for
// each of the characters.
inline std::string FixedFontFile(const std::string& characters)
{
    std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<data><Font PixHeight="8" LineGap="1" Space="4" Baseline="6"/>)";
    for (char c : characters) {
        text += "<Char Code=\"";
        text += c;
        text += R"(" Rect="0 0 4 7" Width="4"/>)";
    }
    return text + "</data>\n";
}

// Readies the process for a headless game (dummy drivers, no log service, no
// file watching) and names its game folder, removed at exit.
inline std::filesystem::path PrepareGameFolder()
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The log client finds no log service; the lines are not needed.
    setenv("XDG_RUNTIME_DIR", ScratchFolder().c_str(), 1);
    setenv("XDG_CACHE_HOME", ScratchFolder().c_str(), 1);
    vorn::misc::SetFileWatchingDisabled(true);

    // Runs before the scratch folder's own cleanup, registered earlier.
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(ScratchFolder()) / "game", ignored);
    });
    return std::filesystem::path(ScratchFolder()) / "game";
}

}  // namespace vorn::fuzz
