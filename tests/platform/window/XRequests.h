#pragma once
// How far a window's X connection has come: apart from the tests, since the X
// headers' macros clash with the test framework's names.
struct SDL_Window;

namespace vorn::test {

// The number the window's X connection gives its next request: a call that
// reaches the server, or only writes to the connection, moves it on. 0 when
// the window is not on X.
unsigned long NextXRequest(SDL_Window* window);
// The socket of the window's X connection; -1 when the window is not on X.
int XConnectionOf(SDL_Window* window);
// Faults inside the X library, as a library that talks to the server does on
// a reply that never came: a connection record no access may touch.
void FaultInTheXLibrary();

}  // namespace vorn::test
