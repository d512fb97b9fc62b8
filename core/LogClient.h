#pragma once
// The process's client of the local log service. It announces itself with one
// datagram on the service's socket, then hands over one message at a time
// through a 64 KB shared block guarded by two events (write: the block is
// free; read: a message waits). Without a service nothing is logged and
// nothing fails; a service that stops reading turns logging off for good.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system/NamedEvent.h"
#include "platform/system/SharedMemory.h"
#include "platform/system/SystemInfo.h"

namespace vorn::core {

class CLogClient {
public:
    enum Level { Trace = 0, Info = 10, Warning = 20, Error = 30, Critical = 40, Fatal = 50 };

    static constexpr size_t kSharedSize = 65536;
    static constexpr size_t kMaxPayload = kSharedSize - 4;
    static constexpr size_t kMaxRegistration = 4096;
    static constexpr uint32_t kSendTimeoutMs = 5000;
    static const char* const kMailslotName;  // "vorn_logging_service_mailslot"

    // The process-wide client: project "untitled_project" until the
    // application names it, connected at once. Safe to create from any thread.
    static CLogClient& Instance();

    CLogClient(const std::wstring& projectName, bool connect);
    ~CLogClient();
    CLogClient(const CLogClient&) = delete;
    CLogClient& operator=(const CLogClient&) = delete;

    // The most characters of a record's text (a record holds fewer UTF-16
    // units still): a longer text is cut to it before anything else is done.
    static constexpr size_t kMaxTextLength = kMaxPayload / 2;

    bool Connect();
    // Hands the text, cut to kMaxTextLength, to the observer and the service.
    bool Log(const std::wstring& channel, int level, const std::wstring& text);
    bool Send(const void* bytes, size_t length);
    bool IsEnabled() const { return m_Enabled.load(); }

    bool CreateNames();
    bool MapSharedMemory();
    bool CreateEvents();
    bool Register();
    bool SendHello();
    void ReadIni();
    // Names the project for the records from now on (the application does,
    // with its product, once it knows it): a connected client greets the
    // service again under the new name. A "project" of "log.ini" stays.
    // Main thread, at start-up.
    void SetProjectName(const std::wstring& name);

    const std::vector<std::string>& GetRecipients() const { return m_Recipients; }
    const std::wstring& GetProjectName() const { return m_ProjectName; }
    const std::wstring& GetComputerName() const { return m_ComputerName; }
    const std::string& GetSharedMemoryName() const { return m_SharedMemoryName; }
    const std::string& GetReadEventName() const { return m_ReadEventName; }
    const std::string& GetWriteEventName() const { return m_WriteEventName; }

    // Wire forms, exposed for the service program and tests.
    static std::string BuildRegistration(uint32_t processId, const std::string& sharedMemory,
                                         const std::string& readEvent, const std::string& writeEvent,
                                         const std::vector<std::string>& recipients);
    static std::string BuildHello(const std::wstring& computerName, const std::wstring& projectName);
    // A record longer than a message can carry is cut at a character boundary,
    // so its length word always equals the bytes sent.
    static std::string BuildRecord(const platform::SystemTime& time, const std::wstring& channel, int level,
                                   const std::wstring& text);

    // Tests shorten the wait for a service that stopped reading.
    void SetSendTimeoutMs(uint32_t ms) { m_SendTimeoutMs = ms; }

    // Sees every record logged through this client, sent or not (tests, tools).
    using Observer = std::function<void(const std::wstring& channel, int level, const std::wstring& text)>;
    void SetObserver(Observer observer);

private:
    void UnlinkNames();

    std::vector<std::string> m_Recipients;
    std::wstring m_ProjectName;
    bool m_ProjectFromIni = false;
    std::wstring m_ComputerName;
    std::string m_SharedMemoryName;
    std::string m_ReadEventName;
    std::string m_WriteEventName;
    std::atomic<bool> m_Enabled{false};
    std::atomic<bool> m_NamesUnlinked{false};
    platform::SharedMemory m_Shared;
    platform::NamedEvent m_ReadEvent;
    platform::NamedEvent m_WriteEvent;
    std::mutex m_Mutex;  // the whole hand-over of one message
    uint32_t m_SendTimeoutMs = kSendTimeoutMs;
    std::atomic<bool> m_HelloSent{false};
    std::mutex m_ObserverMutex;
    std::shared_ptr<Observer> m_Observer;
};

}  // namespace vorn::core
