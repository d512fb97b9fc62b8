/*
 * Keeps one error code per thread, so no thread ever sees another thread's code.
 */
#include "platform/window/LastError.h"

namespace platform {
namespace {

thread_local DWORD t_LastError = ERROR_SUCCESS;

}  // namespace

DWORD GetLastError()
{
    return t_LastError;
}

void SetLastError(DWORD error)
{
    t_LastError = error;
}

}  // namespace platform
