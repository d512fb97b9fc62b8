#include "platform/audio/RecordingAudio.h"

#include "platform/system/Text.h"

namespace platform::audio {

namespace {

// Fills in only the call and the handle; each caller then sets the arguments its call takes.
RecordingAudio::Record Of(RecordingAudio::Call call, Handle handle = 0)
{
    RecordingAudio::Record record;
    record.call = call;
    record.handle = handle;
    return record;
}

}  // namespace

// A handle is its index plus one, and freed streams keep their slots, so a handle is never reused.
// Callers must hold m_Mutex. A successful lookup also resets m_LastError, so LastError reports the
// latest lookup.
RecordingAudio::Stream* RecordingAudio::Find(Handle handle)
{
    if (handle == 0 || handle > m_Streams.size() || m_Streams[handle - 1].freed) {
        m_LastError = ErrorHandle;
        return nullptr;
    }
    m_LastError = ErrorNone;
    return &m_Streams[handle - 1];
}

bool RecordingAudio::Init(int device, uint32_t frequency, uint32_t flags)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Record record = Of(Call::Init);
    record.device = device;
    record.frequency = int(frequency);
    record.flags = flags;
    m_Records.push_back(record);
    return true;
}

bool RecordingAudio::Stop()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Records.push_back(Of(Call::Stop));
    return true;
}

bool RecordingAudio::Free()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Records.push_back(Of(Call::Free));
    return true;
}

Handle RecordingAudio::CreateStream(bool memory, const void* file, uint64_t offset, uint64_t length, uint32_t flags)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Record record = Of(Call::CreateStream);
    record.memory = memory;
    record.offset = offset;
    record.length = length;
    record.flags = flags;
    // From memory only the pointer is kept. A file path is stored as a wide string, converted from
    // UTF-8 unless kWidePathFlag says it is already wide.
    if (memory) record.data = file;
    else if (file)
        record.path = (flags & kWidePathFlag) ? std::wstring(static_cast<const wchar_t*>(file))
                                              : Utf8ToWide(static_cast<const char*>(file));
    // A failed creation returns handle 0 and adds no stream, so the next success still gets the
    // next handle in order.
    if (m_FailCount > 0) {
        --m_FailCount;
        m_LastError = m_FailError;
    } else {
        // The stream starts as a copy of m_Format with its frequency set to its own rate, and of
        // the creation flags it keeps only the loop flag.
        Stream stream = m_Format;
        stream.frequency = stream.rate;
        stream.flags = flags & kLoopFlag;
        m_Streams.push_back(stream);
        record.handle = Handle(m_Streams.size());
        m_LastError = ErrorNone;
    }
    m_Records.push_back(record);
    return record.handle;
}

// The query is logged as well, so tests can check that it was asked.
int RecordingAudio::LastError()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Records.push_back(Of(Call::LastError));
    return m_LastError;
}

bool RecordingAudio::GetInfo(Handle handle, ChannelInfo* info)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The call is logged before the lookup, so calls with bad or freed handles still show up in
    // the records.
    m_Records.push_back(Of(Call::GetInfo, handle));
    Stream* stream = Find(handle);
    if (!stream || !info) return false;
    info->frequency = stream->rate;
    info->channels = stream->channels;
    info->flags = stream->flags;
    return true;
}

uint64_t RecordingAudio::GetLength(Handle handle)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Records.push_back(Of(Call::GetLength, handle));
    Stream* stream = Find(handle);
    // A stream in the default format, 44100 frames of stereo float, reports 44100 * 2 * 4 = 352800
    // bytes.
    return stream ? stream->frames * stream->channels * sizeof(float) : 0;
}

double RecordingAudio::BytesToSeconds(Handle handle, uint64_t bytes)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Record record = Of(Call::BytesToSeconds, handle);
    record.length = bytes;
    m_Records.push_back(record);
    Stream* stream = Find(handle);
    if (!stream) return 0;
    // This is the inverse of GetLength: 352800 bytes of a default stream give 352800 / (44100 * 2
    // * 4) = 1.0 second.
    return double(bytes) / (double(stream->rate) * stream->channels * sizeof(float));
}

bool RecordingAudio::GetAttributes(Handle handle, uint32_t* frequency, int* volume, int* pan)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Records.push_back(Of(Call::GetAttributes, handle));
    Stream* stream = Find(handle);
    if (!stream) return false;
    if (frequency) *frequency = stream->frequency;
    if (volume) *volume = stream->volume;
    if (pan) *pan = stream->pan;
    return true;
}

bool RecordingAudio::SetAttributes(Handle handle, int frequency, int volume, int pan)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Record record = Of(Call::SetAttributes, handle);
    record.frequency = frequency;
    record.volume = volume;
    record.pan = pan;
    m_Records.push_back(record);
    Stream* stream = Find(handle);
    if (!stream) return false;
    // A negative frequency keeps the current one and 0 restores the stream's rate. For example,
    // 22050 is stored as is.
    if (frequency >= 0) stream->frequency = frequency == 0 ? stream->rate : uint32_t(frequency);
    if (volume != kKeepVolume) stream->volume = volume;
    if (pan != kKeepPan) stream->pan = pan;
    return true;
}

bool RecordingAudio::SetFlags(Handle handle, uint32_t flags)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Record record = Of(Call::SetFlags, handle);
    record.flags = flags;
    m_Records.push_back(record);
    Stream* stream = Find(handle);
    if (!stream) return false;
    stream->flags = flags;
    return true;
}

bool RecordingAudio::Play(Handle handle, bool restart)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Record record = Of(Call::Play, handle);
    record.restart = restart;
    m_Records.push_back(record);
    Stream* stream = Find(handle);
    if (!stream) return false;
    // restart is only logged: from any state the stream becomes playing.
    stream->state = kPlaying;
    return true;
}

bool RecordingAudio::Pause(Handle handle)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Records.push_back(Of(Call::Pause, handle));
    Stream* stream = Find(handle);
    if (!stream) return false;
    // Pausing a stopped stream leaves it stopped but still returns true.
    if (stream->state == kPlaying) stream->state = kPaused;
    return true;
}

bool RecordingAudio::StopChannel(Handle handle)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Records.push_back(Of(Call::StopChannel, handle));
    Stream* stream = Find(handle);
    if (!stream) return false;
    stream->state = kStopped;
    return true;
}

uint32_t RecordingAudio::IsActive(Handle handle)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Records.push_back(Of(Call::IsActive, handle));
    Stream* stream = Find(handle);
    // An unknown or freed handle reports kStopped.
    return stream ? stream->state : kStopped;
}

bool RecordingAudio::FreeStream(Handle handle)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Records.push_back(Of(Call::FreeStream, handle));
    Stream* stream = Find(handle);
    if (!stream) return false;
    // The slot stays in m_Streams, so every later call with this handle fails with ErrorHandle.
    stream->freed = true;
    return true;
}

void RecordingAudio::SetStreamFormat(uint32_t rate, uint32_t channels, uint64_t frames)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Format.rate = rate;
    m_Format.channels = channels;
    m_Format.frames = frames;
}

// This is not logged, so the test's own action never appears in Records.
void RecordingAudio::EndChannel(Handle handle)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (Stream* stream = Find(handle)) stream->state = kStopped;
}

// Each failing CreateStream uses up one of count and sets LastError to error.
void RecordingAudio::FailStreams(int error, int count)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_FailError = error;
    m_FailCount = count;
}

std::vector<RecordingAudio::Record> RecordingAudio::Records() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Returns a copy, so a test can inspect it while other threads keep calling.
    return m_Records;
}

std::vector<RecordingAudio::Record> RecordingAudio::RecordsOf(Call call) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<Record> out;
    for (const Record& record : m_Records)
        if (record.call == call) out.push_back(record);
    return out;
}

void RecordingAudio::ClearRecords()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Records.clear();
}

}  // namespace platform::audio
