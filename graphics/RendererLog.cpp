/*
 * Turns a graphics result code into a failure flag, logging each failure with the operation's name
 * on the graphics channel.
 */
#include "graphics/RendererLog.h"

#include "core/SubSystemLogClient.h"

namespace vorn::graphics {

bool CheckDXResult(platform::gfx::Result result, const wchar_t* operation, int level)
{
    if (platform::gfx::Succeeded(result)) return false;
    core::GetGraphicsLog().LogFormat(level, L"%s failed, result: %S", operation, platform::gfx::ResultName(result));
    return true;
}

}  // namespace vorn::graphics
