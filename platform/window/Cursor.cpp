/*
 * Emulates the Win32 cursor calls over SDL. Handles are indices into g_Cursors plus one. SetCursor
 * and ShowCursor change g_Current and g_ShowCount, and Apply passes the result to SDL through
 * CallServer. SDL cursors are made on first use. g_AppliedShape and g_AppliedVisible record what
 * SDL was last told, so repeated calls send nothing. FreeSystemCursors resets both so the next
 * Apply sends again.
 */
#include "platform/window/Cursor.h"

#include "platform/window/LastError.h"
#include "platform/window/WindowInternal.h"

namespace platform {
namespace {

struct SystemCursor {
    unsigned id;
    SDL_SystemCursor shape;
    SDL_Cursor* sdl;  // made on first use; a driver without system cursors leaves SDL's own
};

SystemCursor g_Cursors[] = {
    {IDC_ARROW, SDL_SYSTEM_CURSOR_ARROW, nullptr},
    {IDC_HAND, SDL_SYSTEM_CURSOR_HAND, nullptr},
    {IDC_IBEAM, SDL_SYSTEM_CURSOR_IBEAM, nullptr},
    {IDC_WAIT, SDL_SYSTEM_CURSOR_WAIT, nullptr},
};
constexpr uintptr_t kCursorCount = sizeof g_Cursors / sizeof g_Cursors[0];

HCURSOR HandleOf(uintptr_t index)
{
    // Adding one keeps index 0 from turning into the null handle, which means hidden: the arrow is
    // handle 1.
    return reinterpret_cast<HCURSOR>(index + 1);
}

SystemCursor* CursorOf(HCURSOR cursor)
{
    // A null handle wraps to the largest value and fails the bound check, as any foreign handle
    // does.
    const uintptr_t index = reinterpret_cast<uintptr_t>(cursor) - 1;
    return index < kCursorCount ? &g_Cursors[index] : nullptr;
}

// The arrow until told otherwise, as a window without a class cursor shows it.
HCURSOR g_Current = HandleOf(0);
int g_ShowCount = 0;
SDL_Cursor* g_AppliedShape = nullptr;
// -1 matches neither SDL_ENABLE nor SDL_DISABLE, so the first Apply always sets visibility.
int g_AppliedVisible = -1;

void Apply()
{
    if (!EnsureVideo()) return;
    SystemCursor* const cursor = CursorOf(g_Current);
    // The cursor shows only with a shape and a counter of 0 or more: from 0, two ShowCursor(FALSE)
    // calls need two ShowCursor(TRUE) calls to show it again.
    const int visible = cursor && g_ShowCount >= 0 ? SDL_ENABLE : SDL_DISABLE;
    CallServer([&] {
        if (cursor) {
            if (!cursor->sdl) cursor->sdl = SDL_CreateSystemCursor(cursor->shape);
            if (cursor->sdl && cursor->sdl != g_AppliedShape) {
                SDL_SetCursor(cursor->sdl);
                g_AppliedShape = cursor->sdl;
            }
        }
        if (visible != g_AppliedVisible) {
            SDL_ShowCursor(visible);
            g_AppliedVisible = visible;
        }
    });
}

}  // namespace

HCURSOR LoadCursor(HINSTANCE, unsigned cursorId)
{
    for (uintptr_t i = 0; i < kCursorCount; ++i) {
        if (g_Cursors[i].id == cursorId) return HandleOf(i);
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    if (cursor && !CursorOf(cursor)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const HCURSOR previous = g_Current;
    g_Current = cursor;
    Apply();
    return previous;
}

int ShowCursor(BOOL show)
{
    g_ShowCount += show ? 1 : -1;
    Apply();
    return g_ShowCount;
}

void FreeSystemCursors()
{
    // Those of a lost display are left to the end of the process.
    for (SystemCursor& cursor : g_Cursors) {
        SDL_Cursor* const sdl = cursor.sdl;
        if (sdl) CallServer([sdl] { SDL_FreeCursor(sdl); });
        cursor.sdl = nullptr;
    }
    g_AppliedShape = nullptr;
    g_AppliedVisible = -1;
}

}  // namespace platform
