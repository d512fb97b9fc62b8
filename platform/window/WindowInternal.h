#pragma once
// The SDL side of the window layer, private to platform/window: the message
// pump, the input and cursor functions. Other services see only NativeWindow.h.
#ifndef VORN_PLATFORM_WINDOW_INTERNALS
#error "platform/window/WindowInternal.h is private to the window layer; include platform/window/NativeWindow.h"
#endif
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/NativeWindow.h"
#include "platform/window/WinTypes.h"

namespace platform {

void ShutdownVideo();
// Keeps SDL's reason for a failure to start the video or make a window.
void NoteWindowSystemFailure();
// The watch of the display (DisplayLoss.h): started before SDL's video starts,
// SDL's handler for the server's errors taken over once it has, ended with the
// video.
void StartDisplayWatch();
void TakeOverErrorHandler();
void EndDisplayWatch();
// The connection of an SDL window, whose hang-up ServerReachable looks for.
void WatchDisplayLoss(SDL_Window* window);
// True once after that connection was lost: the pump then posts WM_ENDSESSION.
bool TakeDisplayLoss();
// A connection of the window layer's own (an X Display) that goes away with
// the server ends no process either: its later calls do nothing. nullptr
// forgets the slot's.
constexpr int kPointerConnection = 0;
constexpr int kMapWatchConnection = 1;
void KeepOwnConnectionLossQuiet(void* connection, int slot);
// Tells a line through the display's error report (DisplayLoss.h).
void ReportDisplayEvent(const std::string& line);
// Around an SDL call that waits for the window system to map the window (a
// show, a restore), inside its guarded call: the wait is asked again and
// given up within its bound (MapWatch.cpp).
void ExpectMap(SDL_Window* window);
void MapExpected();
void EndMapWatch();
// Ends a wait for a window that was never mapped as the loss of the
// connection (a socket) it waits on.
void GiveUpUnmappedWindow(int connection);
// Tells a line of the map watch, unless the display is lost: no such line
// comes after the loss's.
void ReportMapWatchLine(const std::string& line);
// The display the video's start named (DISPLAY); empty when none was.
std::string NamedDisplay();
// Gives the display up as one that does not answer (DisplayLoss.h) and shuts
// down every connection of the process to its server, from any thread, so
// that a call waiting in one fails as a lost connection does: the video's
// start without an answer within kFirstAnswerMs; a call of the main thread
// that has waited at least stuckMs, while a close request goes unanswered
// (false when the main thread waits in no such call); the map watch's own
// connection that keeps its thread at the video's end.
void GiveUpUnansweredStart();
bool GiveUpStuckServerCall(unsigned stuckMs);
void GiveUpOwnConnections();
// The SDL clipboard serves the clipboard functions while a real window system runs.
void UseSdlClipboard(bool use);
void FreeSystemCursors();

// Where the client area appears inside the SDL window, in window pixels. A
// windowed window shows it 1:1 over the whole window. A full-screen window
// covers the desktop while its client area keeps the size it was given (the
// display mode the engine asked for); that area is fitted into the desktop
// with its aspect kept, centred between black bars.
SDL_Rect ClientAreaInWindow(HWND window);
HWND WindowOfSdlId(uint32_t sdlWindowId);
std::vector<HWND> TopLevelWindows();
// The first shown full-screen window, or nullptr: while there is one, screen
// coordinates are its client coordinates.
HWND FullScreenWindow();
WNDPROC WindowProcOf(HWND window);
UINT ClassStyleOf(HWND window);
// SDL window pixels to client coordinates (a full-screen window maps its desktop
// pixels back into its client area; points in the bars fall outside it).
POINT WindowToClient(HWND window, int x, int y);
POINT ClientToWindow(HWND window, POINT client);
// Where the X server has the pointer on the desktop now; false when SDL
// does not run on X or the server cannot be reached.
bool QueryServerPointer(POINT& desktop);
// Ends the connection QueryServerPointer opened, as the video ends.
void CloseServerPointer();

enum class SizeChange { Minimized, Maximized, Restored, Resized };
// Records a change of a window's size or show state and posts WM_SIZE when what
// the window procedure was last told no longer holds. width and height are the
// new client size of a windowed window for Resized.
void ApplySizeChange(HWND window, SizeChange change, int width = 0, int height = 0);

// The keyboard and mouse state that travels with input messages: GetKeyState
// answers with the state of the last input message removed from the queue.
struct InputState {
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool leftButton = false;
    bool rightButton = false;
    bool middleButton = false;
};

void PostInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const InputState& state);
// WM_PAINT, at most one waiting per window.
void PostPaintMessage(HWND window);
// Drops every queued message of a window (it is being destroyed).
void PurgeMessages(HWND window);
// The cursor position, in screen coordinates, that queued messages carry.
void SetMessagePoint(POINT screen);
InputState RetrievedInputState();

void TranslateSdlEvent(const SDL_Event& event);
void ResetTranslation();

}  // namespace platform
