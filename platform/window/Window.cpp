/*
 * Emulates Win32 window classes and top-level windows on top of SDL. A single process-wide
 * registry, guarded by one mutex, maps case-folded class names to a procedure and style, and maps
 * numeric handles to records. Each record holds the SDL window, its styles, a simulated frame, a
 * logical client size for full-screen and the last WM_SIZE that was reported. Public calls find
 * the record under that lock through Visit or VisitOrFail. Calls that reach the display server go
 * through CallServer and fail with ERROR_NOT_SUPPORTED once the display is lost. Every size change
 * passes through ApplySizeChange, which posts WM_SIZE only when something differs.
 */
#include "platform/window/Window.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/Text.h"
#include "platform/window/Input.h"
#include "platform/window/LastError.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/WindowInternal.h"

namespace platform {
namespace {

// Classes are matched by key alone, so names that differ only in case collide in RegisterClass and
// find each other in CreateWindowEx.
struct ClassRecord {
    std::wstring key;  // the name folded to lower case
    WNDPROC proc = nullptr;
    UINT style = 0;
};

// The class fields are copied in at creation, so a window keeps its procedure even if its class
// record changes; UnregisterClass refuses while any window's classKey still names the class.
struct WindowRecord {
    SDL_Window* sdl = nullptr;
    // SDL's own window ID, which WindowOfSdlId scans for to map SDL events back to a handle.
    uint32_t sdlId = 0;
    WNDPROC proc = nullptr;
    UINT classStyle = 0;
    std::wstring classKey;
    // Its WS_VISIBLE bit follows what SetVisible last did: CreateWindowEx strips the bit and sets
    // it again only by showing the window.
    DWORD style = 0;
    DWORD exStyle = 0;
    // Set from the style bits by IsFullScreenStyle; when true, the SDL window covers the desktop
    // and client coordinates are scaled by FittedArea.
    bool fullScreen = false;
    // The client size of a full-screen window (the SDL window covers the desktop).
    int logicalWidth = 0;
    int logicalHeight = 0;
    // The frame the SDL window was last placed with while windowed: the outer
    // rectangle is the SDL window grown by it.
    RECT frame;
    // Changed only by ApplySizeChange, so a minimize that does not go through it is not seen here.
    bool minimized = false;
    bool maximized = false;
    // What the last WM_SIZE told the window procedure.
    WPARAM reportedKind = SIZE_RESTORED;
    int reportedWidth = 0;
    int reportedHeight = 0;
};

// One mutex guards both tables and both counters, and handles are never reused: the first window
// is 0x10000, the next 0x10004, so a destroyed handle stays unknown.
struct Registry {
    std::mutex mutex;
    std::vector<ClassRecord> classes;
    std::map<uintptr_t, WindowRecord> windows;
    uintptr_t nextHandle = 0x10000;
    uint32_t nextAtom = 0xC000;
};

// A function-local static, built on first use with thread-safe initialization, so the registry
// exists before any window call.
Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// When set, SystemParametersInfo(SPI_GETWORKAREA) takes the work area from this hook instead of
// from SDL.
WorkAreaHook g_WorkAreaHook;

// Both are fixed non-null tokens, never dereferenced: GetModuleHandle(nullptr) returns the first,
// and BeginPaint returns the second so callers see success.
const HINSTANCE kProgramInstance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
const HDC kPaintContext = reinterpret_cast<HDC>(static_cast<uintptr_t>(1));

// The name must not be null; every caller checks for that before calling.
std::wstring ClassKey(const wchar_t* name)
{
    std::wstring key(name);
    for (wchar_t& c : key) c = FoldCase(c);
    return key;
}

// Linear search over the registered classes; it must be called with the registry lock held.
std::vector<ClassRecord>::iterator FindClass(Registry& registry, const std::wstring& key)
{
    return std::find_if(registry.classes.begin(), registry.classes.end(),
                        [&](const ClassRecord& c) { return c.key == key; });
}

// A null or stale handle simply gives nullptr and sets no error; FindOrFail below is the variant
// that also sets the error.
WindowRecord* Find(Registry& registry, HWND window)
{
    const auto it = registry.windows.find(reinterpret_cast<uintptr_t>(window));
    return it == registry.windows.end() ? nullptr : &it->second;
}

WindowRecord* FindOrFail(Registry& registry, HWND window)
{
    WindowRecord* record = Find(registry, window);
    if (!record) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return record;
}

// Runs read on the window's record with the registry locked; unknown: the fallback.
template <class Result, class Read>
Result Visit(HWND window, Result fallback, Read read)
{
    // read runs with the mutex held, so it must not call any function here that takes the registry
    // lock again, because std::mutex is not recursive.
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    WindowRecord* record = Find(registry, window);
    return record ? read(*record) : fallback;
}

// The same for the public calls: an unknown window fails with its error, or 0.
template <class Action>
auto VisitOrFail(HWND window, Action action) -> decltype(action(std::declval<WindowRecord&>()))
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    WindowRecord* record = FindOrFail(registry, window);
    // Zero converts to the action's result type, so BOOL and LONG calls give 0 and pointer results
    // give nullptr.
    return record ? action(*record) : 0;
}

// Runs a call that reaches the window system's server (CallServer): false,
// with the error, once the display is lost before it or inside it.
template <class Call>
bool OnServer(Call&& call)
{
    if (CallServer(std::forward<Call>(call))) return true;
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
}

// VisitOrFail for the calls that reach the server. action holds no object
// with a destructor across a call of SDL (see CallServer).
template <class Action>
auto VisitOnServer(HWND window, Action action) -> decltype(action(std::declval<WindowRecord&>()))
{
    using Result = decltype(action(std::declval<WindowRecord&>()));
    // The registry stays locked across the server call. If the display is lost before or during
    // the action, result stays 0 and OnServer has already set ERROR_NOT_SUPPORTED; the record
    // stays registered.
    return VisitOrFail(window, [&](WindowRecord& record) -> Result {
        Result result = 0;
        return OnServer([&] { result = action(record); }) ? result : 0;
    });
}

// Both moves between client and screen coordinates; a full-screen window's are the same.
BOOL MoveByWindowOrigin(HWND window, POINT* point, int sign)
{
    // The SDL position is the client origin, because the frame is only simulated. For a window at
    // (100,50), ClientToScreen turns (10,10) into (110,60) and ScreenToClient turns it back.
    return VisitOrFail(window, [&](WindowRecord& record) -> BOOL {
        // A null point fails with 0 but sets no error code.
        if (!point) return 0;
        if (record.fullScreen) return 1;
        int x = 0;
        int y = 0;
        SDL_GetWindowPosition(record.sdl, &x, &y);
        point->x += sign * x;
        point->y += sign * y;
        return 1;
    });
}

// WS_CAPTION includes WS_BORDER, so WS_POPUP|WS_BORDER counts as framed while a bare WS_POPUP does
// not.
bool HasFrame(DWORD style)
{
    return (style & (WS_CAPTION | WS_THICKFRAME)) != 0;
}

// WS_POPUP|WS_VISIBLE with WS_EX_TOPMOST is full-screen; the same window without WS_EX_TOPMOST
// stays a borderless window.
bool IsFullScreenStyle(DWORD style, DWORD exStyle)
{
    return (style & WS_POPUP) && !HasFrame(style) && (exStyle & WS_EX_TOPMOST);
}

// WS_EX_WINDOWEDGE is forced to follow the style, whatever the caller passed: WS_OVERLAPPEDWINDOW
// gains it through the WS_DLGFRAME half of WS_CAPTION, and a bare WS_POPUP loses it.
DWORD FixExStyle(DWORD style, DWORD exStyle)
{
    return (style & (WS_DLGFRAME | WS_THICKFRAME)) ? exStyle | WS_EX_WINDOWEDGE : exStyle & ~WS_EX_WINDOWEDGE;
}

// How far the outer rectangle reaches beyond the client area on each side.
RECT FrameOf(DWORD style)
{
    // The thickest border wins, and the caption counts only when both of its bits are set.
    // WS_OVERLAPPEDWINDOW includes WS_THICKFRAME, so it gives {8, 8+23=31, 8, 8}.
    LONG border = 0;
    if (style & WS_THICKFRAME) {
        border = 8;
    } else if (style & WS_DLGFRAME) {
        border = 3;
    } else if (style & WS_BORDER) {
        border = 1;
    }
    const LONG caption = (style & WS_CAPTION) == WS_CAPTION ? 23 : 0;
    RECT frame;
    frame.left = border;
    frame.top = border + caption;
    frame.right = border;
    frame.bottom = border;
    return frame;
}

void ClientSize(const WindowRecord& window, int& width, int& height)
{
    // A full-screen window reports its logical size, not the desktop size its SDL window covers.
    if (window.fullScreen) {
        width = window.logicalWidth;
        height = window.logicalHeight;
    } else {
        SDL_GetWindowSize(window.sdl, &width, &height);
    }
}

// Letterboxes the logical client into the SDL window. For a 1920x1080 desktop and an 800x600
// client, scale = min(2.4, 1.8) = 1.8, so the area is 1440x1080 at (240,0).
SDL_Rect FittedArea(const WindowRecord& window)
{
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window.sdl, &width, &height);
    if (!window.fullScreen) return SDL_Rect{0, 0, width, height};
    const double scale = std::min(double(width) / window.logicalWidth, double(height) / window.logicalHeight);
    // The floor of 1 keeps the divisors in WindowToClient nonzero.
    const int fittedWidth = std::max(1, int(std::lround(window.logicalWidth * scale)));
    const int fittedHeight = std::max(1, int(std::lround(window.logicalHeight * scale)));
    return SDL_Rect{(width - fittedWidth) / 2, (height - fittedHeight) / 2, fittedWidth, fittedHeight};
}

// Full-screen gives {0,0,logicalWidth,logicalHeight}. Windowed uses the frame stored at the last
// placement, not the current style: an SDL window at (108,131) of 800x600 with frame {8,31,8,8}
// gives {100,100,916,739}.
RECT OuterRect(const WindowRecord& window)
{
    RECT outer;
    if (window.fullScreen) {
        outer.right = window.logicalWidth;
        outer.bottom = window.logicalHeight;
        return outer;
    }
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowPosition(window.sdl, &x, &y);
    SDL_GetWindowSize(window.sdl, &width, &height);
    outer.left = x - window.frame.left;
    outer.top = y - window.frame.top;
    outer.right = x + width + window.frame.right;
    outer.bottom = y + height + window.frame.bottom;
    return outer;
}

// SDL's show waits until the window system has mapped the window: that wait is bounded.
void ShowSdlWindow(SDL_Window* window)
{
    ExpectMap(window);
    SDL_ShowWindow(window);
    MapExpected();
}

// Must run inside a server call, since both branches reach SDL; WS_VISIBLE is updated only after
// SDL has been told.
void SetVisible(WindowRecord& window, bool visible)
{
    if (visible) {
        ShowSdlWindow(window.sdl);
        window.style |= WS_VISIBLE;
    } else {
        SDL_HideWindow(window.sdl);
        window.style &= ~WS_VISIBLE;
    }
}

// SetWindowPos's work on the server (see CallServer).
void PlaceWindow(WindowRecord& record, int x, int y, int width, int height, UINT flags)
{
    const bool resize = !(flags & SWP_NOSIZE);
    // Full-screen windows take only the new logical size; the position is ignored and the
    // desktop-sized SDL window is not touched.
    if (record.fullScreen) {
        if (resize) {
            record.logicalWidth = std::max(1, width);
            record.logicalHeight = std::max(1, height);
        }
    } else {
        int currentX = 0;
        int currentY = 0;
        SDL_GetWindowPosition(record.sdl, &currentX, &currentY);
        // The old outer origin is taken from the old frame. Under SWP_NOMOVE, a style change that
        // alters the frame therefore keeps the outer top-left fixed and shifts the SDL window
        // instead.
        POINT outer;
        outer.x = currentX - record.frame.left;
        outer.y = currentY - record.frame.top;
        if (!(flags & SWP_NOMOVE)) {
            outer.x = x;
            outer.y = y;
        }
        const RECT frame = FrameOf(record.style);
        if (resize) {
            SDL_SetWindowSize(record.sdl, std::max(1, width - frame.left - frame.right),
                              std::max(1, height - frame.top - frame.bottom));
        }
        // Moves only on a real difference, so a pure resize sends no move request.
        if (outer.x + frame.left != currentX || outer.y + frame.top != currentY) {
            SDL_SetWindowPosition(record.sdl, outer.x + frame.left, outer.y + frame.top);
        }
        // Stored only after placement, so OuterRect and the next SWP_NOMOVE both use the frame the
        // window now has.
        record.frame = frame;
    }
    // Visibility is changed after size and position; if both flags are given, hiding runs last and
    // wins.
    if (flags & SWP_SHOWWINDOW) SetVisible(record, true);
    if (flags & SWP_HIDEWINDOW) SetVisible(record, false);
}

// Entering full-screen keeps the current client size as the logical size. Leaving resizes the SDL
// window to the logical size, so a size set while full-screen carries over to the window.
void ApplyFullScreen(WindowRecord& window, bool fullScreen)
{
    if (fullScreen == window.fullScreen) return;
    if (fullScreen) {
        // The client size stays what it was until SetWindowPos gives the mode's size.
        SDL_GetWindowSize(window.sdl, &window.logicalWidth, &window.logicalHeight);
        window.fullScreen = true;
        SetSdlFullScreen(window.sdl, true);
    } else {
        window.fullScreen = false;
        SetSdlFullScreen(window.sdl, false);
        SDL_SetWindowSize(window.sdl, window.logicalWidth, window.logicalHeight);
    }
}

}  // namespace

// Only the program itself (a null name) is known; any named module gives nullptr.
HINSTANCE GetModuleHandle(const wchar_t* moduleName)
{
    return moduleName ? nullptr : kProgramInstance;
}

// A null class, an empty or missing name, or no procedure is rejected before the lock is taken.
ATOM RegisterClass(const WNDCLASS* windowClass)
{
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpszClassName[0] || !windowClass->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const std::wstring key = ClassKey(windowClass->lpszClassName);
    if (FindClass(registry, key) != registry.classes.end()) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // Class atoms come from 0xC000..0xFFFF, as on Windows.
    if (registry.nextAtom > 0xFFFF) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    // nextAtom never steps back, even after UnregisterClass, so at most 0x4000 registrations
    // succeed over the life of the process.
    registry.classes.push_back(ClassRecord{key, windowClass->lpfnWndProc, windowClass->style});
    return static_cast<ATOM>(registry.nextAtom++);
}

// The instance argument is ignored: classes are keyed by name alone.
BOOL UnregisterClass(const wchar_t* className, HINSTANCE)
{
    if (!className) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto found = FindClass(registry, ClassKey(className));
    if (found == registry.classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return 0;
    }
    for (const auto& entry : registry.windows) {
        if (entry.second.classKey == found->key) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return 0;
        }
    }
    registry.classes.erase(found);
    return 1;
}

// Only top-level windows exist here: a parent or a menu is rejected. The class is checked before
// video starts, so an unknown class never starts SDL.
HWND CreateWindowEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE, void*)
{
    if (parent || menu || !className) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto found = FindClass(registry, ClassKey(className));
    if (found == registry.classes.end()) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (!EnsureVideo()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    WindowRecord window;
    window.proc = found->proc;
    window.classStyle = found->style;
    window.classKey = found->key;
    // The window is created hidden and shown only once it is in the registry; SetVisible sets the
    // bit back.
    window.style = style & ~WS_VISIBLE;
    window.exStyle = FixExStyle(style, exStyle);
    window.fullScreen = IsFullScreenStyle(style, window.exStyle);
    window.frame = FrameOf(style);
    // The requested size is outer, and the client is what remains inside the frame, at least 1.
    // With WS_OVERLAPPEDWINDOW, 816x639 gives 800x600 and 10x10 gives 1x1.
    const int clientWidth = std::max(1, width - window.frame.left - window.frame.right);
    const int clientHeight = std::max(1, height - window.frame.top - window.frame.bottom);
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (!HasFrame(style)) flags |= SDL_WINDOW_BORDERLESS;
    if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    if (window.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const std::string title = WideToUtf8(windowName ? windowName : L"");
    if (!OnServer([&] {
            window.sdl = SDL_CreateWindow(title.c_str(), x + window.frame.left, y + window.frame.top, clientWidth,
                                          clientHeight, flags);
        }) ||
        !window.sdl) {
        // Records why the window system failed, for WindowSystemFailure, before the error code is
        // set.
        NoteWindowSystemFailure();
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    WatchDisplayLoss(window.sdl);
    window.sdlId = SDL_GetWindowID(window.sdl);
    window.logicalWidth = clientWidth;
    window.logicalHeight = clientHeight;
    window.reportedWidth = clientWidth;
    window.reportedHeight = clientHeight;
    // Handles step by 4, so each one is a distinct, never-repeating number.
    const uintptr_t handle = registry.nextHandle;
    registry.nextHandle += 4;
    // std::map nodes do not move, so stored stays valid while SetVisible runs below.
    WindowRecord& stored = registry.windows.emplace(handle, window).first->second;
    if ((style & WS_VISIBLE) && !OnServer([&] { SetVisible(stored, true); })) {
        // Lost while it was shown: the SDL window is left to the end of the process.
        registry.windows.erase(handle);
        return nullptr;
    }
    return reinterpret_cast<HWND>(handle);
}

// The record is erased whether or not the server call completed; SDL_DestroyWindow runs only when
// CallServer lets it.
BOOL DestroyWindow(HWND window)
{
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        WindowRecord* record = FindOrFail(registry, window);
        if (!record) return 0;
        // On a lost connection SDL would wait for ever for the server to unmap
        // the window: it is left to the end of the process.
        SDL_Window* const sdl = record->sdl;
        CallServer([sdl] { SDL_DestroyWindow(sdl); });
        registry.windows.erase(reinterpret_cast<uintptr_t>(window));
    }
    // Called after the lock is released, once the handle is no longer known to the registry.
    PurgeMessages(window);
    return 1;
}

BOOL IsWindow(HWND window)
{
    return Visit(window, BOOL(0), [](const WindowRecord&) { return BOOL(1); });
}

// Only GWL_STYLE and GWL_EXSTYLE are supported; the raw bits are returned as signed, so a WS_POPUP
// style reads as negative.
LONG GetWindowLong(HWND window, int index)
{
    return VisitOrFail(window, [&](WindowRecord& record) -> LONG {
        if (index == GWL_STYLE) return static_cast<LONG>(record.style);
        if (index == GWL_EXSTYLE) return static_cast<LONG>(record.exStyle);
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    });
}

// Returns the previous value, so 0 means either failure or a previous value of zero. The stored
// frame is not touched here; it changes at the next SetWindowPos.
LONG SetWindowLong(HWND window, int index, LONG value)
{
    return VisitOnServer(window, [&](WindowRecord& record) -> LONG {
        const DWORD bits = static_cast<DWORD>(value);
        DWORD previous = 0;
        if (index == GWL_STYLE) {
            previous = record.style;
            record.style = bits;
            record.exStyle = FixExStyle(bits, record.exStyle);
            // Border and resizability follow the new style at once, and visibility changes only
            // when WS_VISIBLE actually flips.
            SDL_SetWindowBordered(record.sdl, HasFrame(bits) ? SDL_TRUE : SDL_FALSE);
            SDL_SetWindowResizable(record.sdl, (bits & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
            if ((previous ^ bits) & WS_VISIBLE) SetVisible(record, (bits & WS_VISIBLE) != 0);
        } else if (index == GWL_EXSTYLE) {
            previous = record.exStyle;
            // The ex style is still passed through FixExStyle, so WS_EX_WINDOWEDGE keeps following
            // the current style.
            record.exStyle = FixExStyle(record.style, bits);
        } else {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        // Either index can switch full-screen on or off. For example, setting WS_POPUP on a window
        // that already has WS_EX_TOPMOST enters full-screen here.
        ApplyFullScreen(record, IsFullScreenStyle(record.style, record.exStyle));
        return static_cast<LONG>(previous);
    });
}

// The insert-after handle and z-order flags are ignored. WM_SIZE is produced only after the lock
// is released, because ApplySizeChange takes the lock itself.
BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags)
{
    const bool resize = !(flags & SWP_NOSIZE);
    int clientWidth = 0;
    int clientHeight = 0;
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        WindowRecord* record = FindOrFail(registry, window);
        if (!record || !OnServer([&] { PlaceWindow(*record, x, y, width, height, flags); })) return 0;
        ClientSize(*record, clientWidth, clientHeight);
    }
    // For a full-screen window ApplySizeChange reads the logical size again; otherwise it trusts
    // these client sizes.
    if (resize) ApplySizeChange(window, SizeChange::Resized, clientWidth, clientHeight);
    return 1;
}

BOOL SetWindowText(HWND window, const wchar_t* text)
{
    const std::string title = WideToUtf8(text ? text : L"");
    return VisitOnServer(window, [&](WindowRecord& record) {
        SDL_SetWindowTitle(record.sdl, title.c_str());
        return BOOL(1);
    });
}

// Returns whether the window was visible before the call, not whether the command worked. Commands
// outside the switch, SW_SHOWMAXIMIZED among them, fail with ERROR_INVALID_PARAMETER.
BOOL ShowWindow(HWND window, int command)
{
    bool wasVisible = false;
    SizeChange change = SizeChange::Restored;
    bool sizeChanges = false;
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        WindowRecord* record = FindOrFail(registry, window);
        if (!record) return 0;
        wasVisible = (record->style & WS_VISIBLE) != 0;
        switch (command) {
            case SW_HIDE:
            case SW_SHOW: break;
            case SW_SHOWNORMAL:
            case SW_RESTORE: sizeChanges = true; break;
            case SW_MINIMIZE:
            case SW_SHOWMINIMIZED:
                change = SizeChange::Minimized;
                sizeChanges = true;
                break;
            default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
        }
        // Minimizing does not touch WS_VISIBLE. A restore is bracketed by ExpectMap and
        // MapExpected like a show, because it can map the window again.
        const bool shown = OnServer([&] {
            if (command == SW_HIDE) {
                SetVisible(*record, false);
            } else if (change == SizeChange::Minimized) {
                SDL_MinimizeWindow(record->sdl);
            } else {
                SetVisible(*record, true);
                if (sizeChanges) {
                    ExpectMap(record->sdl);
                    SDL_RestoreWindow(record->sdl);
                    MapExpected();
                }
            }
        });
        if (!shown) return 0;
    }
    // Runs outside the lock; a minimize reports SIZE_MINIMIZED with a 0x0 size.
    if (sizeChanges) ApplySizeChange(window, change);
    return wasVisible ? 1 : 0;
}

// An unknown handle gives 0 and sets no error.
BOOL IsIconic(HWND window)
{
    return Visit(window, BOOL(0), [](const WindowRecord& record) { return BOOL(record.minimized); });
}

// There are no minimized or maximized positions, so both are reported as (-1,-1); the normal
// position is the current outer rectangle even while the window is minimized or maximized.
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement)
{
    return VisitOrFail(window, [&](WindowRecord& record) -> BOOL {
        if (!placement) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        placement->flags = 0;
        placement->showCmd = record.minimized ? SW_SHOWMINIMIZED : record.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        placement->ptMinPosition = POINT{-1, -1};
        placement->ptMaxPosition = POINT{-1, -1};
        placement->rcNormalPosition = OuterRect(record);
        return 1;
    });
}

BOOL SetForegroundWindow(HWND window)
{
    return VisitOnServer(window, [](WindowRecord& record) {
        SDL_RaiseWindow(record.sdl);
        return BOOL(1);
    });
}

// For a full-screen window this is the logical size, so painting code sees the mode it asked for.
BOOL GetClientRect(HWND window, RECT* rect)
{
    return VisitOrFail(window, [&](WindowRecord& record) -> BOOL {
        if (!rect) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        int width = 0;
        int height = 0;
        ClientSize(record, width, height);
        *rect = RECT{0, 0, width, height};
        return 1;
    });
}

BOOL ClientToScreen(HWND window, POINT* point)
{
    return MoveByWindowOrigin(window, point, 1);
}

BOOL ScreenToClient(HWND window, POINT* point)
{
    return MoveByWindowOrigin(window, point, -1);
}

// The inverse of CreateWindowEx's subtraction. {0,0,800,600} with WS_OVERLAPPEDWINDOW becomes
// {-8,-31,808,608}, which is 816x639, and that gives back an 800x600 client.
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL hasMenu)
{
    if (!rect || hasMenu) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const RECT frame = FrameOf(style);
    rect->left -= frame.left;
    rect->top -= frame.top;
    rect->right += frame.right;
    rect->bottom += frame.bottom;
    return 1;
}

// Only SPI_GETWORKAREA is supported. A hook, when set, decides alone; otherwise the usable bounds
// of display 0 become a RECT with exclusive right and bottom.
BOOL SystemParametersInfo(UINT action, UINT, void* data, UINT)
{
    if (action != SPI_GETWORKAREA || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (g_WorkAreaHook) {
        if (g_WorkAreaHook(*static_cast<RECT*>(data))) return 1;
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    SDL_Rect bounds;
    int status = -1;
    if (!EnsureVideo() || !CallServer([&] { status = SDL_GetDisplayUsableBounds(0, &bounds); }) || status != 0) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    *static_cast<RECT*>(data) = RECT{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
    return 1;
}

void SetWorkAreaHook(WorkAreaHook hook)
{
    g_WorkAreaHook = std::move(hook);
}

// The paint rectangle is always the whole client area and nothing is erased; a failed
// GetClientRect leaves its error set.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    if (!paint || !GetClientRect(window, &paint->rcPaint)) return nullptr;
    paint->hdc = kPaintContext;
    paint->fErase = 0;
    return kPaintContext;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    return paint && IsWindow(window);
}

// Windows are destroyed first, while video is still running, and video shuts down last. The handle
// list is a copy, so erasing records does not disturb the loop.
void ShutdownWindowSystem()
{
    for (HWND window : TopLevelWindows()) DestroyWindow(window);
    ReleaseCapture();
    FreeSystemCursors();
    ShutdownVideo();
}

bool SetSdlFullScreen(SDL_Window* window, bool fullScreen)
{
    // SDL then puts the pointer back on the window pixel where it last saw
    // it, in the window's new place: under a window manager, which moves the
    // window, the pointer would jump. It goes back where it rests.
    bool set = false;
    // True only when the call reached the server and SDL returned 0.
    return CallServer([&] {
        POINT before{};
        const bool known = QueryPointer(before);
        set = SDL_SetWindowFullscreen(window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
        POINT after{};
        // The pointer is warped back only when both queries succeeded and the pointer actually
        // moved.
        if (known && QueryPointer(after) && (after.x != before.x || after.y != before.y))
            SDL_WarpMouseGlobal(before.x, before.y);
    }) && set;
}

SDL_Window* SdlWindowOf(HWND window)
{
    return Visit(window, static_cast<SDL_Window*>(nullptr), [](const WindowRecord& record) { return record.sdl; });
}

// In SDL window pixels; an unknown handle gives an empty rectangle.
SDL_Rect ClientAreaInWindow(HWND window)
{
    return Visit(window, SDL_Rect{0, 0, 0, 0}, FittedArea);
}

// A linear scan over all windows; nullptr when no window has that ID.
HWND WindowOfSdlId(uint32_t sdlWindowId)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (const auto& entry : registry.windows) {
        if (entry.second.sdlId == sdlWindowId) return reinterpret_cast<HWND>(entry.first);
    }
    return nullptr;
}

// A copy taken under the lock, so callers may destroy windows while they walk it.
std::vector<HWND> TopLevelWindows()
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    std::vector<HWND> windows;
    for (const auto& entry : registry.windows) windows.push_back(reinterpret_cast<HWND>(entry.first));
    return windows;
}

// The map is ordered by handle, so the oldest visible full-screen window is the one found.
HWND FullScreenWindow()
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (const auto& entry : registry.windows) {
        if (entry.second.fullScreen && (entry.second.style & WS_VISIBLE)) return reinterpret_cast<HWND>(entry.first);
    }
    return nullptr;
}

WNDPROC WindowProcOf(HWND window)
{
    return Visit(window, WNDPROC(nullptr), [](const WindowRecord& record) { return record.proc; });
}

UINT ClassStyleOf(HWND window)
{
    return Visit(window, UINT(0), [](const WindowRecord& record) { return record.classStyle; });
}

// Using the 1440x1080 area at (240,0) with an 800x600 client, window x=960 maps to
// floor(720*800/1440) = 400. Points in the black bars land outside 0..logical size.
POINT WindowToClient(HWND window, int x, int y)
{
    return Visit(window, POINT{x, y}, [&](const WindowRecord& record) {
        if (!record.fullScreen) return POINT{x, y};
        const SDL_Rect area = FittedArea(record);
        return POINT{LONG(std::floor((x - area.x) * double(record.logicalWidth) / area.w)),
                     LONG(std::floor((y - area.y) * double(record.logicalHeight) / area.h))};
    });
}

// With the same area, client x=1 maps to 240+ceil(1.8) = 242, and 242 maps back to
// floor(2*800/1440) = 1.
POINT ClientToWindow(HWND window, POINT client)
{
    return Visit(window, client, [&](const WindowRecord& record) {
        if (!record.fullScreen) return client;
        const SDL_Rect area = FittedArea(record);
        // Rounding up lands inside the pixel that maps back to the same client point.
        return POINT{LONG(area.x + std::ceil(client.x * double(area.w) / record.logicalWidth)),
                     LONG(area.y + std::ceil(client.y * double(area.h) / record.logicalHeight))};
    });
}

// Minimized, Maximized and Restored update the flags; Resized leaves them alone. While minimized,
// the size is reported as 0x0.
void ApplySizeChange(HWND window, SizeChange change, int width, int height)
{
    WPARAM kind = SIZE_RESTORED;
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        WindowRecord* record = Find(registry, window);
        if (!record) return;
        switch (change) {
            case SizeChange::Minimized: record->minimized = true; break;
            case SizeChange::Maximized:
                record->minimized = false;
                record->maximized = true;
                break;
            case SizeChange::Restored:
                record->minimized = false;
                record->maximized = false;
                break;
            case SizeChange::Resized: break;
        }
        if (record->minimized) {
            kind = SIZE_MINIMIZED;
            width = 0;
            height = 0;
        } else {
            kind = record->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
            // A windowed Resized trusts the caller's size; every other case, and any full-screen
            // window, reads the size from the record.
            if (change != SizeChange::Resized || record->fullScreen) ClientSize(*record, width, height);
        }
        // A restore to the same 800x600 that was last reported posts nothing, so window procedures
        // never see duplicate WM_SIZE messages.
        if (kind == record->reportedKind && width == record->reportedWidth && height == record->reportedHeight) return;
        record->reportedKind = kind;
        record->reportedWidth = width;
        record->reportedHeight = height;
    }
    // Posted outside the lock. MAKELPARAM keeps 16 bits of each dimension.
    PostMessage(window, WM_SIZE, kind, MAKELPARAM(width, height));
}

}  // namespace platform
