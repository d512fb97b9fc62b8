#pragma once
// The Lua 5.1 API as the C++ build of Lua declares it: a Lua error is thrown
// as a C++ exception, so it unwinds native frames between it and its pcall.
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
