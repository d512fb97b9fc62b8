/*
 * Turns a result code into the name of its constant for logging, by a linear search of a fixed
 * table, falling back to the code's hexadecimal digits when no entry matches.
 */
#include "platform/graphics/GraphicsResult.h"

#include <cstdio>

namespace platform::gfx {

std::string ResultName(Result result)
{
    struct Named {
        Result code;
        const char* name;
    };
    // Static, so the table is built once; every code in it is distinct, so the first match is the
    // only match and the order matters only for search time.
    static const Named kNames[] = {
        {DD_OK, "DD_OK"},
        {DDERR_GENERIC, "DDERR_GENERIC"},
        {DDERR_UNSUPPORTED, "DDERR_UNSUPPORTED"},
        {DDERR_OUTOFMEMORY, "DDERR_OUTOFMEMORY"},
        {DDERR_INVALIDPARAMS, "DDERR_INVALIDPARAMS"},
        {DDERR_INVALIDCAPS, "DDERR_INVALIDCAPS"},
        {DDERR_INVALIDMODE, "DDERR_INVALIDMODE"},
        {DDERR_INVALIDOBJECT, "DDERR_INVALIDOBJECT"},
        {DDERR_INVALIDPIXELFORMAT, "DDERR_INVALIDPIXELFORMAT"},
        {DDERR_INVALIDRECT, "DDERR_INVALIDRECT"},
        {DDERR_NOCOOPERATIVELEVELSET, "DDERR_NOCOOPERATIVELEVELSET"},
        {DDERR_NOEXCLUSIVEMODE, "DDERR_NOEXCLUSIVEMODE"},
        {DDERR_NOTFOUND, "DDERR_NOTFOUND"},
        {DDERR_SURFACEBUSY, "DDERR_SURFACEBUSY"},
        {DDERR_SURFACELOST, "DDERR_SURFACELOST"},
        {DDERR_PRIMARYSURFACEALREADYEXISTS, "DDERR_PRIMARYSURFACEALREADYEXISTS"},
        {DDERR_NOHWND, "DDERR_NOHWND"},
        {DDERR_NOTFLIPPABLE, "DDERR_NOTFLIPPABLE"},
        {DDERR_NOTLOCKED, "DDERR_NOTLOCKED"},
        {DDERR_WRONGMODE, "DDERR_WRONGMODE"},
        {DDERR_UNSUPPORTEDMODE, "DDERR_UNSUPPORTEDMODE"},
        {D3DERR_SCENE_IN_SCENE, "D3DERR_SCENE_IN_SCENE"},
        {D3DERR_SCENE_NOT_IN_SCENE, "D3DERR_SCENE_NOT_IN_SCENE"},
    };
    for (const Named& named : kNames) {
        if (named.code == result) return named.name;
    }
    // 32 bytes hold the 16 characters of "Unknown error 0x", eight digits and the terminator; the
    // cast to unsigned prints a negative code as its raw bits rather than with a minus sign.
    char text[32];
    std::snprintf(text, sizeof text, "Unknown error 0x%08X", static_cast<uint32_t>(result));
    return text;
}

}  // namespace platform::gfx
