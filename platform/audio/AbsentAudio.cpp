/*
 * Every call of the silent library fails at once, whatever its arguments: booleans are false, and
 * handles, lengths, seconds and states are 0.
 */
#include "platform/audio/AbsentAudio.h"

namespace platform::audio {

bool AbsentAudio::Init(int, uint32_t, uint32_t)
{
    return false;
}
bool AbsentAudio::Stop()
{
    return false;
}
bool AbsentAudio::Free()
{
    return false;
}
Handle AbsentAudio::CreateStream(bool, const void*, uint64_t, uint64_t, uint32_t)
{
    return 0;
}
int AbsentAudio::LastError()
{
    // Reports ErrorNone even after the failures above, because no call records a code.
    return 0;
}
bool AbsentAudio::GetInfo(Handle, ChannelInfo*)
{
    return false;
}
uint64_t AbsentAudio::GetLength(Handle)
{
    return 0;
}
double AbsentAudio::BytesToSeconds(Handle, uint64_t)
{
    return 0;
}
bool AbsentAudio::GetAttributes(Handle, uint32_t*, int*, int*)
{
    return false;
}
bool AbsentAudio::SetAttributes(Handle, int, int, int)
{
    return false;
}
bool AbsentAudio::SetFlags(Handle, uint32_t)
{
    return false;
}
bool AbsentAudio::Play(Handle, bool)
{
    return false;
}
bool AbsentAudio::Pause(Handle)
{
    return false;
}
bool AbsentAudio::StopChannel(Handle)
{
    return false;
}
uint32_t AbsentAudio::IsActive(Handle)
{
    // 0 is kStopped, so every handle reads as a stopped channel.
    return 0;
}
bool AbsentAudio::FreeStream(Handle)
{
    return false;
}

}  // namespace platform::audio
