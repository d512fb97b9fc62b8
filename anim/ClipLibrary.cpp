/*
 * Reads every clip file in the clips folder whose root is "Clip" into one settings tree under
 * "Clips", nested the way "clips/groups.xml" arranges them, with the clips that no group names
 * appended after. Each element is mapped to the file it came from, and the files are watched.
 * Reload rereads the tree and loads every registered clip again by the id it recorded, in
 * registration order. The registry ties each live clip to its id and to a serial that is never
 * reused, which lets callers tell a destroyed clip from a new one at the same address.
 */
#include "anim/ClipLibrary.h"

#include <algorithm>
#include <utility>

#include "anim/Clip.h"
#include "core/StringConversion.h"
#include "core/SubSystemLogClient.h"
#include "platform/system/Path.h"
#include "platform/system/Text.h"

namespace vorn::misc::anim {

namespace {

const wchar_t kClipsFolder[] = L"clips/";
const wchar_t kGroupsFile[] = L"clips/groups.xml";
constexpr unsigned kWatchIntervalMs = 1000;

// Plain data, so clips destroyed after the library at exit can still ask.
bool g_LibraryGone = false;

// A clip file's root element and the file's name.
struct ReadClip {
    core::SettingsGroupPtr root;
    std::wstring file;
};
using ClipsByKey = std::map<std::wstring, ReadClip>;

void LogSkipped(const std::wstring& file, const wchar_t* reason)
{
    core::GetMiscLog().LogFormat(core::CLogClient::Warning, L"Clip library: skipped file \"%s\": %s", file, reason);
}

// Copies the "group" and "Clip" children of element into target; anything
// else is dropped with everything inside it.
void WalkGroups(const core::CSettingsGroup& element, core::CSettingsGroup& target, const ClipsByKey& clips,
                CClipLibrary::FilesByClip& files)
{
    // Each "group" becomes a new element with the same attributes, filled by recursion. Each
    // "Clip" whose guid names a clip file becomes a copy of that file's root, and one with an
    // unknown guid is skipped without a word.
    for (const core::SettingsGroupPtr& child : element.GetChildren()) {
        if (child->GetId() == L"group") {
            auto group = std::make_shared<core::CSettingsGroup>(L"group");
            for (unsigned i = 0; i < child->EnumAttributes(); ++i) {
                const std::wstring& name = child->GetAttribute(i);
                group->AddAttribute(name, child->GetValue(name));
            }
            target.AddChild(group, std::wstring());
            WalkGroups(*child, *group, clips, files);
        } else if (child->GetId() == L"Clip") {
            const auto found = clips.find(child->GetValue(L"guid"));
            if (found == clips.end()) continue;
            // The clip file's root replaces the element's own attributes.
            auto clip = std::make_shared<core::CSettingsGroup>(L"Clip");
            found->second.root->CopyTo(*clip);
            target.AddChild(clip, std::wstring());
            // Keyed by address with a weak pointer beside it, so GetClipFile can tell this element
            // from a later one at the same address. A file listed twice gets two entries.
            files[clip.get()] = {clip, found->second.file};
        }
    }
}

}  // namespace

CClipLibrary& CClipLibrary::Instance()
{
    static CClipLibrary library;
    return library;
}

bool CClipLibrary::IsAlive()
{
    return !g_LibraryGone;
}

CClipLibrary::CClipLibrary() : m_Watcher(true, kWatchIntervalMs) {}

CClipLibrary::~CClipLibrary()
{
    // Set here and never cleared, so IsAlive stays false for the rest of the exit.
    g_LibraryGone = true;
}

core::SettingsGroupPtr CClipLibrary::FindClip(const std::string& id)
{
    // Lookups load the library lazily. An empty id returns the empty group without a log line.
    if (!m_Loaded) Load();
    const std::wstring wide = ToWide(id, kSystemCodePage);
    core::SettingsGroupPtr clip = m_Root.GetChildByAttributeRef(L"Clip", L"id", wide, true);
    if (clip) return clip;
    if (!id.empty())
        core::GetMiscLog().LogFormat(core::CLogClient::Warning, L"Clip library: no clip has the id \"%s\"", wide);
    return core::CSettingsGroup::Empty();
}

void CClipLibrary::Load()
{
    m_Loaded = true;
    // The old "Clips" group and the file map go together, since the map's keys are addresses of
    // that group's elements.
    if (const core::SettingsGroupPtr old = m_Root.GetChildRef(L"Clips")) m_Root.RemoveChild(*old);
    m_Files.clear();
    auto clips = std::make_shared<core::CSettingsGroup>(L"Clips");

    // The listing matches ".xml" in any case, as the file systems clips were made on do.
    ClipsByKey byKey;
    const std::wstring pattern = std::wstring(kClipsFolder) + L"*.xml";
    for (const platform::DirectoryEntry& entry : platform::ListFolder(platform::WideToUtf8(pattern))) {
        const std::wstring name = platform::Utf8ToWide(entry.name);
        const std::wstring file = kClipsFolder + name;
        // The groups file is read below; it is no clip, and that needs no word.
        const bool groupsFile = platform::WildcardMatch(L"groups.xml", name);
        core::CSettings tree;
        // Folders and files that do not parse are skipped.
        if (entry.isDirectory || !tree.LoadXml(file)) {
            if (groupsFile) continue;
            LogSkipped(file, L"it cannot be read or is empty");
            continue;
        }
        const core::SettingsGroupPtr root = tree.GetFirstChildRef();
        if (!root || root->GetId() != L"Clip") {
            if (groupsFile) continue;
            LogSkipped(file, L"its root element is not \"Clip\"");
            continue;
        }
        auto clip = std::make_shared<core::CSettingsGroup>();
        root->CopyTo(*clip);
        // The key is the file name without its last four characters, the ".xml": "lantern.xml"
        // gives "lantern", which is the guid groups.xml refers to.
        byKey[name.substr(0, name.size() - 4)] = {clip, file};
        // Only files taken as clips are watched here.
        m_Watcher.WatchFile(file, false);
    }

    core::CSettings groups;
    if (groups.LoadXml(kGroupsFile)) {
        // Without a readable groups file, every clip lands flat under "Clips" in the loop below.
        if (const core::SettingsGroupPtr root = groups.GetFirstChildRef()) WalkGroups(*root, *clips, byKey, m_Files);
    }
    // Clips that no "Clip" guid anywhere in the groups file names follow the grouped ones, in key
    // order as std::map keeps it.
    for (const auto& [key, clip] : byKey) {
        if (groups.GetChildByAttributeRef(L"Clip", L"guid", key, true)) continue;
        auto copy = std::make_shared<core::CSettingsGroup>(L"Clip");
        clip.root->CopyTo(*copy);
        clips->AddChild(copy, std::wstring());
        m_Files[copy.get()] = {copy, clip.file};
    }
    // Watched whether or not it could be read.
    m_Watcher.WatchFile(kGroupsFile, false);
    m_Root.AddChild(clips, std::wstring());
}

void CClipLibrary::Reload()
{
    // The changes are reset before reading, so IsFilesChanged reports false until a watched file
    // changes again.
    m_Watcher.ResetChanges();
    Load();
    // Reloading a clip destroys the nested clips of its objects and makes new
    // ones: walk a snapshot, oldest first, and skip the clips that went away.
    std::vector<std::pair<uint64_t, CClip*>> snapshot;
    snapshot.reserve(m_Registry.size());
    for (const auto& [clip, entry] : m_Registry) snapshot.emplace_back(entry.serial, clip);
    // Sorted by serial, which puts the clips in the order they were registered.
    std::sort(snapshot.begin(), snapshot.end());
    for (const auto& [serial, clip] : snapshot) {
        const auto live = m_Registry.find(clip);
        // Skipped when the clip is gone, or when its address now belongs to a newer clip with
        // another serial. Clips made during this loop are not in the snapshot; their own load
        // already used the new tree.
        if (live == m_Registry.end() || live->second.serial != serial) continue;
        const std::string id = ToNarrow(live->second.id, kSystemCodePage);
        // Passing reset as false keeps each clip's placement and its muted state.
        clip->Load(*FindClip(id), false);
    }
}

core::CSettings& CClipLibrary::GetClipsInfo()
{
    if (!m_Loaded) Load();
    return m_Root;
}

void CClipLibrary::Unload()
{
    m_Watcher.ClearWatches(true);
    if (const core::SettingsGroupPtr old = m_Root.GetChildRef(L"Clips")) m_Root.RemoveChild(*old);
    m_Files.clear();
    m_Loaded = false;
}

std::wstring CClipLibrary::GetClipFile(const core::CSettingsGroup& clip) const
{
    const auto found = m_Files.find(&clip);
    // An element that went away may have left its address to a new one.
    return found != m_Files.end() && found->second.element.lock().get() == &clip ? found->second.file
                                                                                 : std::wstring();
}

bool CClipLibrary::IsFilesChanged()
{
    return m_Watcher.IsFilesChanged();
}

void CClipLibrary::AddClip(CClip& clip, const std::wstring& id)
{
    // Adding the same clip a second time keeps its first id and serial.
    if (m_Registry.count(&clip)) return;
    // Serials start at 1, so 0 can stand for unregistered.
    m_Registry[&clip] = Entry{id, m_NextSerial++};
}

void CClipLibrary::RemoveClip(const CClip& clip)
{
    const auto found = m_Registry.find(&clip);
    if (found != m_Registry.end()) m_Registry.erase(found);
}

void CClipLibrary::SetClipId(const CClip& clip, const std::wstring& id)
{
    const auto found = m_Registry.find(&clip);
    // Unregistered clips are ignored.
    if (found != m_Registry.end()) found->second.id = id;
}

std::wstring CClipLibrary::GetClipId(const CClip& clip) const
{
    const auto found = m_Registry.find(&clip);
    return found != m_Registry.end() ? found->second.id : std::wstring();
}

uint64_t CClipLibrary::GetClipSerial(const CClip& clip) const
{
    const auto found = m_Registry.find(&clip);
    return found != m_Registry.end() ? found->second.serial : 0;
}

}  // namespace vorn::misc::anim
