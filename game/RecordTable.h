#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tesk {

class CProfile;

// One entry of the records table.
struct RecordInfo {
    std::wstring name;
    int32_t score = 0;
    std::wstring game_guid;
};

// The records table, highest score first, kept in "records.xml" in the saves
// folder: normally ten entries, one per game while its score rises.
class CRecordTable {
public:
    static constexpr size_t kSize = 10;
    using Records = std::vector<RecordInfo>;

    // A walk over the entries by position: it never holds on to an entry, so
    // clearing, adding or loading the table under it cannot make it read
    // freed memory; a position past the end is reported.
    class RecordsIteratorT {
    public:
        explicit RecordsIteratorT(CRecordTable& table) : m_Table(&table) {}
        RecordInfo& Get();
        const RecordInfo& Get() const;
        void Next();
        bool IsEnd() const { return m_Index >= m_Table->m_Records.size(); }
        CRecordTable& GetTable() const { return *m_Table; }

    private:
        CRecordTable* m_Table;
        size_t m_Index = 0;
    };

    static CRecordTable& Instance();
    // A table of its own; the game uses Instance(). The placeholders' name
    // comes from the application's constants.
    CRecordTable();

    void SetSavesFolder(const std::wstring& folder);
    void Load();
    void Save() const;
    void Clear();
    int32_t AddRecord(const CProfile& profile, int32_t score);
    int32_t GetLastRecordPos() const { return m_LastRecordNum; }
    RecordsIteratorT GetRecords() { return RecordsIteratorT(*this); }

    const Records& GetRecordList() const { return m_Records; }
    const std::wstring& GetDefaultPlayerName() const { return m_DefaultPlayerName; }

private:
    int32_t m_LastRecordNum = -1;
    Records m_Records;
    std::wstring m_SavesFolder;
    std::wstring m_DefaultPlayerName;
};

}  // namespace tesk
