/*
 * Keeps a high-score table, highest score first, read from and written to an XML file in the saves
 * folder, and remembers the one-based position of the last record added. Entries are matched to a
 * game by its game guid: AddRecord raises an entry of that game when the new score is at least as
 * high, and otherwise inserts a new entry above the first lower score and trims or pads the table
 * to kSize. The iterator reaches entries by index, and each access checks that index, throwing a
 * misuse error past the end.
 */
#include "game/RecordTable.h"

#include <algorithm>

#include "core/StringTable.h"
#include "core/SystemServices.h"
#include "core/XmlElement.h"
#include "core/XmlWriter.h"
#include "core/app/Application.h"
#include "game/Profile.h"
#include "game/SaveFileReader.h"
#include "platform/system/Folders.h"
#include "platform/system/Path.h"
#include "script/Misuse.h"

namespace tesk {

using namespace vorn;

namespace {

const wchar_t kFileName[] = L"records.xml";

}  // namespace

RecordInfo& CRecordTable::RecordsIteratorT::Get()
{
    // Checked on every access, because Load or Clear can change the table's size under the
    // iterator.
    if (IsEnd()) quillet::impl::ThrowMisuse("RecordsIteratorT", "Get", "the iterator is past the last record.");
    return m_Table->m_Records[m_Index];
}

const RecordInfo& CRecordTable::RecordsIteratorT::Get() const
{
    if (IsEnd()) quillet::impl::ThrowMisuse("RecordsIteratorT", "Get", "the iterator is past the last record.");
    return m_Table->m_Records[m_Index];
}

void CRecordTable::RecordsIteratorT::Next()
{
    if (IsEnd()) quillet::impl::ThrowMisuse("RecordsIteratorT", "Next", "the iterator is past the last record.");
    ++m_Index;
}

CRecordTable& CRecordTable::Instance()
{
    static CRecordTable instance;
    return instance;
}

CRecordTable::CRecordTable()
{
    core::CApplication* app = core::CApplication::Instance();
    if (!app) return;
    const core::SettingsGroupPtr window = app->GetSettings().GetChild(L"Constants")->GetChildRef(L"records_window");
    if (!window) return;
    const std::wstring name =
        window->IsValue(L"def_player_name") ? window->GetValue(L"def_player_name") : std::wstring();
    // A non-empty def_player_name is a string-table id, formatted into the shown name; otherwise
    // the fallback is used, and without an application or records_window the name stays empty.
    m_DefaultPlayerName = name.empty() ? L"Player" : misc::CStringTable::Instance().FormatByStringsID(name);
}

void CRecordTable::SetSavesFolder(const std::wstring& folder)
{
    m_SavesFolder = folder;
    if (!folder.empty() && !misc::CheckExistPath(folder)) platform::MakeFolders(platform::NativePath(folder), 0700);
}

void CRecordTable::Clear()
{
    // Exactly kSize placeholders with score 0 and no game; the last position is forgotten.
    m_Records.assign(kSize, RecordInfo{m_DefaultPlayerName, 0, std::wstring()});
    m_LastRecordNum = -1;
}

int32_t CRecordTable::AddRecord(const CProfile& profile, int32_t score)
{
    const std::wstring& game = profile.GetGameGUID();
    for (RecordInfo& entry : m_Records) {
        // The first entry of the game whose score is not above the new one is overwritten; a
        // profile with an empty game guid matches any placeholder, since placeholders have an
        // empty game guid too.
        if (entry.game_guid != game || entry.score > score) continue;
        entry.score = score;
        entry.name = profile.GetName();
        const RecordInfo* updated = &entry;
        // The entry keeps its place among equal scores; find where it went.
        std::vector<size_t> order(m_Records.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Stable on indices, so ties keep their order and the updated entry can be found by
        // address. Example: raising the third of 50, 40, 30 to 45 gives the order 0, 2, 1, so the
        // table becomes 50, 45, 40 and the position is 2.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return m_Records[a].score > m_Records[b].score; });
        Records sorted;
        sorted.reserve(m_Records.size());
        int32_t position = -1;
        for (size_t i = 0; i < order.size(); ++i) {
            // The address is compared before the entry is moved; positions count from 1.
            if (&m_Records[order[i]] == updated) position = static_cast<int32_t>(i) + 1;
            sorted.push_back(std::move(m_Records[order[i]]));
        }
        m_Records = std::move(sorted);
        m_LastRecordNum = position;
        return position;
    }
    const auto below =
        std::find_if(m_Records.begin(), m_Records.end(), [&](const RecordInfo& entry) { return entry.score < score; });
    // A score not above any entry makes no record: -1 is returned and m_LastRecordNum stays as it
    // was.
    if (below == m_Records.end()) return -1;
    const auto inserted = m_Records.insert(below, RecordInfo{profile.GetName(), score, game});
    // Example: with 50, 40, 30 a new 35 goes before 30, at position 3.
    m_LastRecordNum = static_cast<int32_t>(inserted - m_Records.begin()) + 1;
    m_Records.resize(kSize);
    return m_LastRecordNum;
}

void CRecordTable::Load()
{
    CSaveFileReader reader(SavesFolderFile(m_SavesFolder, kFileName), L"Records");
    m_Records.clear();
    const core::SettingsGroupPtr root = reader.GetRoot();
    // Read even when the table falls back to placeholders, where Clear then resets it to -1.
    if (root) reader.ReadInt(*root, L"last_record_num", m_LastRecordNum);
    if (!root || root->GetChildren().empty()) {
        Clear();
        return;
    }
    // Entries are taken in file order, neither sorted nor trimmed to kSize; a file whose children
    // are all other elements leaves an empty table.
    for (const core::SettingsGroupPtr& element : root->GetChildren()) {
        if (element->GetId() != L"record") continue;
        RecordInfo entry;
        element->GetString(L"name", entry.name);
        reader.ReadInt(*element, L"score", entry.score);
        element->GetString(L"game_guid", entry.game_guid);
        m_Records.push_back(std::move(entry));
    }
}

void CRecordTable::Save() const
{
    misc::CXmlWriter writer;
    {
        misc::CXmlElement root(writer, "Records");
        root.Attr("last_record_num", static_cast<int>(m_LastRecordNum));
        for (const RecordInfo& entry : m_Records) {
            misc::CXmlElement element(root, "record");
            element.AttrText("name", entry.name);
            element.Attr("score", static_cast<int>(entry.score));
            element.AttrText("game_guid", entry.game_guid);
        }
    }
    SaveWholeFile(SavesFolderFile(m_SavesFolder, kFileName), writer);
}

}  // namespace tesk
