#pragma once

namespace vorn::test {

// A script defining two ways of making a finalizer fail where the state
// next takes a collection step. Each leaves a proxy nothing holds, whose
// finalizer adds one to the global "finalized" and raises an error with the
// text given, and makes the next step a whole cycle, which runs it.
// - ArmFailingFinalizer(text): the step comes when it is asked for, by
//   collectgarbage("restart") or lua_gc(L, LUA_GCRESTART, 0): at the next
//   allocation check, wherever that is (one at the end of every lua_pcall).
// - ArmFailingFinalizerWithin(text, bytes): the step comes at the first
//   allocation check once the state has allocated about the bytes given more
//   (less than a kilobyte), as native code pushing values does.
// A function Finalizing, when a script defines one, is called by the
// finalizer first (level 2 of its stack is then the finalizer).
inline const char* const kArmFailingFinalizer = R"(
finalized = 0
function ArmFailingFinalizer(text)
  collectgarbage('collect')
  local proxy = newproxy(true)
  getmetatable(proxy).__gc = function()
    finalized = finalized + 1
    if Finalizing then Finalizing() end
    collectgarbage('setstepmul', 200)
    error(text, 0)
  end
  proxy = nil
  collectgarbage('setstepmul', 100000000)
end
function ArmFailingFinalizerWithin(text, bytes)
  ArmFailingFinalizer(text)
  -- A step of almost no work starts the cycle; the next comes a kilobyte on.
  collectgarbage('setstepmul', 1)
  collectgarbage('step', 0)
  local threshold = collectgarbage('count') * 1024 + 1024
  collectgarbage('setstepmul', 100000000)
  local before = collectgarbage('count') * 1024
  local filler = {}
  local size = collectgarbage('count') * 1024 - before
  while collectgarbage('count') * 1024 + size + bytes < threshold do filler = {} end
end
)";

}  // namespace vorn::test
