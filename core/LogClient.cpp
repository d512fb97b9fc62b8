/*
 * Connects the process to the local log service and hands it messages. Connect builds everything
 * in order: fresh guid-based names, the shared block, the two events, a registration datagram
 * naming them on the service's socket, then a hello through the block; any failure undoes it all
 * and leaves logging off. Every later message goes through Send, which waits for the write event,
 * fills the block under m_Mutex and sets the read event. The Build functions make the
 * little-endian wire forms, and UnlinkNames removes the objects' names once per set of names.
 */
#include "core/LogClient.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/InputLimits.h"
#include "core/StringConversion.h"
#include "platform/system/DatagramSocket.h"
#include "platform/system/Folders.h"
#include "platform/system/IniFile.h"
#include "platform/system/NamedObjects.h"
#include "platform/system/Path.h"
#include "platform/system/ShutdownBound.h"
#include "platform/system/Text.h"

namespace vorn::core {

const char* const CLogClient::kMailslotName = "vorn_logging_service_mailslot";

namespace {

constexpr size_t kMaxComputerName = 1024;
const char* const kObjectSuffixes[] = {"_file", "_readevent", "_writeevent"};
// Caps both the values read from the ini file and the project name units put into the hello.
constexpr size_t kIniBuffer = 255;

// A name CreateNames gives: a guid in its text form and one of the suffixes.
bool IsObjectNameOfAClient(const std::string& name)
{
    // A text guid is 36 characters, with dashes at 8, 13, 18 and 23 and hex digits elsewhere; a
    // name of 36 characters or fewer cannot also carry a suffix.
    constexpr size_t kGuidLength = 36;
    if (name.size() <= kGuidLength) return false;
    for (size_t i = 0; i < kGuidLength; ++i) {
        const char c = name[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    for (const char* suffix : kObjectSuffixes)
        if (name.compare(kGuidLength, std::string::npos, suffix) == 0) return true;
    return false;
}

void PutU16(std::string& out, uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string& out, uint32_t v)
{
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

// Overwrites four bytes already in place, so a length word can be filled in once the record is
// complete.
void PutU32At(std::string& out, size_t offset, uint32_t v)
{
    for (int k = 0; k < 4; ++k) out[offset + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

// The UTF-16LE bytes of text cut to at most maxUnits units, never inside a
// surrogate pair.
std::string Utf16Prefix(const std::wstring& text, size_t maxUnits)
{
    std::u16string units = platform::WideToUtf16(text);
    if (units.size() > maxUnits) {
        size_t cut = maxUnits;
        // A cut just after a high surrogate would split a pair, so that unit goes as well: with
        // maxUnits 3 and units a, b, 0xD83D, 0xDE00, cut falls from 3 to 2.
        if (cut > 0 && units[cut - 1] >= 0xD800 && units[cut - 1] <= 0xDBFF) --cut;
        units.resize(cut);
    }
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t u : units) PutU16(bytes, u);
    return bytes;
}

}  // namespace

CLogClient& CLogClient::Instance()
{
    // Never deleted: anything may log while other statics are destroyed. Only
    // its named objects are removed at exit.
    static CLogClient* client = [] {
        auto* c = new CLogClient(L"untitled_project", true);
        std::atexit([] {
            // Leaves the object usable; only the names go.
            Instance().UnlinkNames();
        });
        return c;
    }();
    return *client;
}

CLogClient::CLogClient(const std::wstring& projectName, bool connect) : m_ProjectName(projectName)
{
    // localhost is always the first recipient; any recipients from the ini file are added after
    // it.
    m_Recipients.push_back("localhost");
    m_ComputerName = platform::Utf8ToWide(platform::ComputerName()).substr(0, kMaxComputerName);
    ReadIni();
    if (connect) Connect();
}

CLogClient::~CLogClient()
{
    UnlinkNames();
}

void CLogClient::ReadIni()
{
    platform::IniFile ini;
    const std::string path = platform::JoinPath(platform::CurrentFolder(), "log.ini");
    std::vector<char> bytes;
    uint64_t size = 0;
    const platform::ReadStatus status = platform::ReadWholeFileStatus(path, bytes, kMaxIniFileBytes, size);
    // There is no log yet to say it in.
    if (status == platform::ReadStatus::TooLarge)
        std::fprintf(stderr, "%s\n", platform::WideToUtf8(RefusedFileText(path, size, kMaxIniFileBytes)).c_str());
    // A missing, unreadable or refused file is parsed as empty, so every setting keeps its
    // default.
    if (status != platform::ReadStatus::Read) bytes.clear();
    ini.Parse(std::string(bytes.begin(), bytes.end()));
    const std::string project = ini.GetString("general", "project", "", kIniBuffer);
    if (!project.empty()) {
        m_ProjectName = misc::ToWide(project, misc::kSystemCodePage);
        m_ProjectFromIni = true;
    }
    // Entries are split at each comma: "a,,b" gives a, an empty entry and b; BuildRegistration
    // skips the empty ones.
    const std::string recipients = ini.GetString("general", "recepient", "", kIniBuffer);
    if (recipients.empty()) return;
    size_t start = 0;
    for (;;) {
        const size_t comma = recipients.find(',', start);
        m_Recipients.push_back(
            recipients.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

bool CLogClient::Connect()
{
    if (m_Enabled) return true;
    // What clients killed before they removed their names left behind.
    platform::RemoveStaleObjects(&IsObjectNameOfAClient);
    // Short-circuits at the first failing step. Register sets m_Enabled before SendHello, and it
    // must, because Send refuses everything while m_Enabled is false.
    if (CreateNames() && MapSharedMemory() && CreateEvents() && Register() && SendHello()) return true;
    m_Enabled = false;
    UnlinkNames();
    m_Shared.Close();
    m_ReadEvent.Close();
    m_WriteEvent.Close();
    return false;
}

bool CLogClient::CreateNames()
{
    std::string uuid;
    if (!platform::CreateGuidText(uuid)) {
        std::printf("fuck\n");
        return false;
    }
    m_SharedMemoryName = uuid + kObjectSuffixes[0];
    m_ReadEventName = uuid + kObjectSuffixes[1];
    m_WriteEventName = uuid + kObjectSuffixes[2];
    // A new set of names can be unlinked again, and the service must be greeted again under them.
    m_NamesUnlinked = false;
    m_HelloSent = false;
    return true;
}

bool CLogClient::MapSharedMemory()
{
    return m_Shared.Create(m_SharedMemoryName, kSharedSize);
}

bool CLogClient::CreateEvents()
{
    if (!m_WriteEvent.Create(m_WriteEventName, true) || !m_ReadEvent.Create(m_ReadEventName, false)) {
        std::printf("failed on CreateEvent()\n");
        return false;
    }
    return true;
}

std::string CLogClient::BuildRegistration(uint32_t processId, const std::string& sharedMemory,
                                          const std::string& readEvent, const std::string& writeEvent,
                                          const std::vector<std::string>& recipients)
{
    // Layout: the process id as four little-endian bytes, the three object names each ending in a
    // NUL, the recipients each ending in a NUL, and one more NUL that closes the list.
    std::string datagram;
    PutU32(datagram, processId);
    for (const std::string* name : {&sharedMemory, &readEvent, &writeEvent})
        datagram.append(name->c_str(), name->size() + 1);
    for (const std::string& r : recipients) {
        // Recipients that would not fit the datagram are left out.
        if (datagram.size() + r.size() + 2 > kMaxRegistration) break;
        if (r.empty()) continue;
        datagram.append(r.c_str(), r.size() + 1);
    }
    datagram.push_back('\0');
    return datagram;
}

bool CLogClient::Register()
{
    const std::string folder = platform::RuntimeFolder();
    // With no runtime folder there is no socket path to send to, so connecting fails.
    if (folder.empty()) return false;
    const std::string datagram =
        BuildRegistration(platform::ProcessId(), m_SharedMemoryName, m_ReadEventName, m_WriteEventName, m_Recipients);
    // A socket nobody listens on (a service that was killed leaves its file
    // behind) is no service either: logging stays off without a word.
    if (!platform::SendDatagram(platform::JoinPath(folder, kMailslotName), datagram.data(), datagram.size()))
        return false;
    m_Enabled = true;
    return true;
}

std::string CLogClient::BuildHello(const std::wstring& computerName, const std::wstring& projectName)
{
    // UTF-16LE: the tag, computer name and project name, each followed by a zero unit, then one
    // more zero unit that ends the message.
    std::string payload;
    platform::AppendUtf16Le(payload, L"vornlog1");
    PutU16(payload, 0);
    payload += Utf16Prefix(computerName, kMaxComputerName);
    PutU16(payload, 0);
    payload += Utf16Prefix(projectName, kIniBuffer);
    PutU16(payload, 0);
    PutU16(payload, 0);
    return payload;
}

void CLogClient::SetProjectName(const std::wstring& name)
{
    // A project named in log.ini always wins. The service is greeted again only once a first hello
    // has gone through.
    if (m_ProjectFromIni || name.empty() || name == m_ProjectName) return;
    m_ProjectName = name;
    if (m_HelloSent) SendHello();
}

bool CLogClient::SendHello()
{
    const std::string hello = BuildHello(m_ComputerName, m_ProjectName);
    const bool sent = Send(hello.data(), hello.size());
    // A failed hello clears the flag, so SetProjectName does not try to greet again and Send keeps
    // the names linked.
    m_HelloSent = sent;
    return sent;
}

std::string CLogClient::BuildRecord(const platform::SystemTime& time, const std::wstring& channel, int level,
                                    const std::wstring& text)
{
    // 4 for the length word, 16 for the eight time fields, 2 and 2 for the channel and text
    // terminators, 4 for the level.
    constexpr size_t kFixed = 28;  // length, time, two terminators, level
    const std::string channelBytes = Utf16Prefix(channel, (kMaxPayload - kFixed) / 2);
    // The text gets whatever room the channel leaves: with an empty channel and 40000 units of
    // text, the text is cut to (65532 − 28) / 2 = 32752 units, and the record comes to exactly
    // 65532 bytes, kMaxPayload.
    const std::string textBytes = Utf16Prefix(text, (kMaxPayload - kFixed - channelBytes.size()) / 2);
    std::string record;
    record.reserve(kFixed + channelBytes.size() + textBytes.size());
    PutU32(record, 0);
    for (uint16_t v :
         {time.year, time.month, time.dayOfWeek, time.day, time.hour, time.minute, time.second, time.milliseconds})
        PutU16(record, v);
    record += channelBytes;
    PutU16(record, 0);
    PutU32(record, static_cast<uint32_t>(level));
    record += textBytes;
    PutU16(record, 0);
    // The length word is written last, because only now is the full size known.
    PutU32At(record, 0, static_cast<uint32_t>(record.size()));
    return record;
}

bool CLogClient::Log(const std::wstring& channel, int level, const std::wstring& text)
{
    // The observer is copied under the lock and called outside it, so it can call SetObserver
    // without deadlock and stays alive while it runs even if it is replaced meanwhile. It sees
    // every record, even while logging is off.
    std::shared_ptr<Observer> observer;
    {
        std::lock_guard<std::mutex> lock(m_ObserverMutex);
        observer = m_Observer;
    }
    if (observer) (*observer)(channel, level, text);
    if (!m_Enabled) return false;
    const std::string record = BuildRecord(platform::LocalTime(), channel, level, text);
    return Send(record.data(), record.size());
}

bool CLogClient::Send(const void* bytes, size_t length)
{
    if (!m_Enabled) return false;
    platform::ShutdownWait wait("the log service");
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Checked again under the lock, because another sender may have turned logging off while this
    // one waited for it.
    if (!m_Enabled) return false;
    // A service that does not free the block within the time-out is taken to have stopped reading,
    // and logging stays off from then on.
    if (!m_WriteEvent.Wait(m_SendTimeoutMs)) {
        m_Enabled = false;
        UnlinkNames();
        return false;
    }
    // The service set the write event after the hello, so it has opened every
    // object by name: the names are no longer needed.
    if (m_HelloSent) UnlinkNames();
    const size_t copied = std::min(length, kMaxPayload);
    unsigned char* block = m_Shared.Data();
    // The block starts with the little-endian length word; the payload bytes follow it.
    for (int k = 0; k < 4; ++k) block[k] = static_cast<unsigned char>((length >> (8 * k)) & 0xFF);
    std::memcpy(block + 4, bytes, copied);
    // Tells the service that a message is waiting in the block.
    m_ReadEvent.Set();
    return true;
}

void CLogClient::SetObserver(Observer observer)
{
    std::lock_guard<std::mutex> lock(m_ObserverMutex);
    // An empty function removes the observer.
    m_Observer = observer ? std::make_shared<Observer>(std::move(observer)) : nullptr;
}

void CLogClient::UnlinkNames()
{
    // An empty name means no names were ever made; the exchange makes sure each set of names is
    // unlinked only once, whether the call comes from Send, a failed Connect, the destructor or
    // the exit handler.
    if (m_SharedMemoryName.empty() || m_NamesUnlinked.exchange(true)) return;
    platform::UnlinkObject(m_SharedMemoryName);
    platform::UnlinkObject(m_ReadEventName);
    platform::UnlinkObject(m_WriteEventName);
}

}  // namespace vorn::core
