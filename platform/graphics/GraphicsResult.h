#pragma once
// Result codes of the graphics device: 0 is success, failures are negative.
// The renderer logs a failure by the name of its code (ResultName).
#include <cstdint>
#include <string>

namespace platform::gfx {

using Result = int32_t;

constexpr Result MakeDeviceResult(uint32_t code)
{
    return static_cast<Result>(0x88760000u | code);
}

constexpr Result DD_OK = 0;
constexpr Result DDERR_GENERIC = static_cast<Result>(0x80004005u);
constexpr Result DDERR_UNSUPPORTED = static_cast<Result>(0x80004001u);
constexpr Result DDERR_OUTOFMEMORY = static_cast<Result>(0x8007000Eu);
constexpr Result DDERR_INVALIDPARAMS = static_cast<Result>(0x80070057u);
constexpr Result DDERR_INVALIDCAPS = MakeDeviceResult(100);
constexpr Result DDERR_INVALIDMODE = MakeDeviceResult(120);
constexpr Result DDERR_INVALIDOBJECT = MakeDeviceResult(130);
constexpr Result DDERR_INVALIDPIXELFORMAT = MakeDeviceResult(145);
constexpr Result DDERR_INVALIDRECT = MakeDeviceResult(150);
constexpr Result DDERR_NOCOOPERATIVELEVELSET = MakeDeviceResult(212);
constexpr Result DDERR_NOEXCLUSIVEMODE = MakeDeviceResult(225);
constexpr Result DDERR_NOTFOUND = MakeDeviceResult(255);
constexpr Result DDERR_SURFACEBUSY = MakeDeviceResult(430);
constexpr Result DDERR_SURFACELOST = MakeDeviceResult(450);
constexpr Result DDERR_PRIMARYSURFACEALREADYEXISTS = MakeDeviceResult(564);
constexpr Result DDERR_NOHWND = MakeDeviceResult(569);
constexpr Result DDERR_NOTFLIPPABLE = MakeDeviceResult(582);
constexpr Result DDERR_NOTLOCKED = MakeDeviceResult(584);
constexpr Result DDERR_WRONGMODE = MakeDeviceResult(587);
constexpr Result DDERR_UNSUPPORTEDMODE = MakeDeviceResult(590);
constexpr Result D3DERR_SCENE_IN_SCENE = MakeDeviceResult(730);
constexpr Result D3DERR_SCENE_NOT_IN_SCENE = MakeDeviceResult(731);

constexpr bool Succeeded(Result result)
{
    return result >= 0;
}
constexpr bool Failed(Result result)
{
    return result < 0;
}

// "DD_OK", "DDERR_WRONGMODE", ...; a code of no known name reads
// "Unknown error 0x" and its eight hexadecimal digits.
std::string ResultName(Result result);

}  // namespace platform::gfx
