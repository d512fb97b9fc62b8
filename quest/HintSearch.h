#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quest/HintPlay.h"

namespace hobe {

// The hint generator's search: plays a level depth first through an
// IHintPlay, keeps every distinct situation as a node, then marks the moves
// that lie on a shortest way to completion and writes the hints file's bytes.
//
// The graph is kept small: a slot's byte is stored as a code among the
// values that slot has shown, in as few bits as they need (a slot that never
// changes takes none), the packed states in chunks of 32-bit words; a node's
// moves are bit-packed records, contiguous once its exploration is over;
// predecessors are derived only while the distances are computed.
//
// A situation is looked up as the first equal node from node 0, where a byte
// of the stored node with ObjectFlagDoNotNeed matches any value and all
// complete nodes are one. The index keeps one hash table per set of such
// wildcard slots, keyed by the open-scene mask and the codes outside the
// set, each key giving the smallest node; a lookup takes the minimum over
// the sets. The linear lookup scans the nodes instead and gives the same
// graph, for comparison.
class CHintSearch {
public:
    static constexpr uint16_t kNone = 0xFFFF;
    static constexpr unsigned kMaxNodes = 50000;
    static constexpr unsigned kMaxMoves = 0xFFFF;
    static constexpr uint8_t kDoNotNeed = 8;

    enum Outcome { Completable, NotCompletable, TooManyMoves };
    enum MoveKind { KindShortest = 1, KindMinigame = 2 };

    explicit CHintSearch(unsigned maxNodes = kMaxNodes);
    ~CHintSearch();
    CHintSearch(const CHintSearch&) = delete;
    CHintSearch& operator=(const CHintSearch&) = delete;

    void SetLinearLookup(bool linear) { m_Linear = linear; }
    // Lines of the search's log ("-in", "close 2", "click on a with b").
    void SetLog(std::function<void(const std::string&)> log) { m_Log = std::move(log); }
    // The names the log gives the slots.
    void SetSlotNames(std::vector<std::string> names) { m_SlotNames = std::move(names); }
    // Called once per run when the pool is full and a move is dropped.
    void SetPoolFullHandler(std::function<void()> handler) { m_OnPoolFull = std::move(handler); }

    // Builds the graph from the level as it is (node 0), the scene of
    // startBit shown as the main scene, and computes the shortest ways.
    // Starts afresh every time. sceneCount scenes are walked; only the
    // first eight have a bit. The level is left restored to node 0.
    Outcome Run(IHintPlay& play, unsigned slotCount, unsigned sceneCount, uint8_t startBit);

    // What a click reports, and what it reads.
    void SceneOpened(uint8_t bit, bool mainScene);
    bool IsSceneOpened(uint8_t bit) const { return (m_Mask & bit) != 0; }
    void LevelComplete() { m_Complete = true; }
    void Minigame() { m_Minigame = true; }
    void SetTaken(uint16_t slot) { m_Taken = slot; }
    uint16_t GetTaken() const { return m_Taken; }
    uint8_t GetMask() const { return m_Mask; }
    uint8_t GetMainBit() const { return m_MainBit; }

    unsigned GetNodeCount() const { return m_Count; }
    unsigned GetSlotCount() const { return m_Slots; }
    bool PoolFilled() const { return m_PoolFull; }
    // The bytes the graph holds for its moves, for measurements.
    size_t GetMoveBytes() const { return m_MoveChunks.size() * MoveChunkBytes(); }
    // The hints file: counts, then every node with its moves.
    void WriteFile(std::vector<uint8_t>& out) const;

private:
    struct Node {
        uint32_t FirstMove;
        uint16_t MoveCount;
        uint8_t Mask;
        uint8_t Complete;
    };
    struct Move {
        uint16_t Clicked;
        uint16_t Held;
        uint16_t Target;
        uint16_t Taken;
        uint8_t Kind;
    };
    // Where a slot's code lies in a packed state.
    struct Field {
        uint16_t Slot;
        uint16_t Word;
        uint8_t Shift;
        uint8_t Width;
    };
    struct WildSet;
    struct Frame;

    Node& NodeAt(unsigned n) { return m_NodeChunks[n / kChunkNodes][n % kChunkNodes]; }
    const Node& NodeAt(unsigned n) const { return m_NodeChunks[n / kChunkNodes][n % kChunkNodes]; }
    const uint32_t* State(unsigned n) const;
    uint32_t* State(unsigned n);
    void Unpack(const uint32_t* state, uint8_t* bytes) const;
    void Encode(const uint8_t* bytes);
    void Pack(uint32_t* state) const;
    void Relayout();
    void FindMayMatchAny();
    void SetMask(WildSet& set) const;
    void Store(unsigned n, uint8_t mask, bool complete);
    uint32_t Find(uint8_t mask, bool complete) const;
    uint32_t FindLinear(uint8_t mask, bool complete) const;
    uint64_t KeyHash(const uint32_t* state, const WildSet& set, uint8_t mask) const;
    void Place(WildSet& set, std::vector<uint16_t>& table, uint32_t n) const;
    void Index(unsigned n, const uint8_t* bytes);
    void AddMove(uint32_t from, uint32_t to, uint16_t clicked, uint16_t held, uint16_t taken, uint8_t kind);
    void AppendRecord(const Move& m);
    void CommitMoves(uint32_t node, size_t from);
    Move ReadMove(uint32_t m) const;
    void MarkShortest(uint32_t m);
    size_t MoveChunkBytes() const;
    bool ComputeDistances();
    void Log(const std::string& line) const;
    std::string Name(uint16_t slot) const;

    static constexpr unsigned kChunkNodes = 4096;
    static constexpr unsigned kChunkMoves = 8192;

    unsigned m_MaxNodes;
    unsigned m_Slots = 0;
    unsigned m_Scenes = 0;
    unsigned m_Count = 0;
    std::vector<std::unique_ptr<Node[]>> m_NodeChunks;
    // Per slot the code of each byte value and the value of each code.
    std::vector<uint8_t> m_Encode, m_Decode;
    std::vector<uint16_t> m_Values;  // per slot, the values it has shown
    // Per slot whether it has shown a DoNotNeed value; per word those slots' bits.
    std::vector<uint8_t> m_SlotMayMatchAny;
    std::vector<uint32_t> m_MayMatchAny;
    std::vector<Field> m_Fields;         // the slots of more than one value, in slot order
    std::vector<uint32_t> m_FieldWords;  // per word, its first field; then the field count
    unsigned m_Words = 0;
    std::vector<std::unique_ptr<uint32_t[]>> m_StateChunks;
    // Move records: target, clicked, held, taken (slot + 1, 0 for none), kind.
    std::vector<std::unique_ptr<uint8_t[]>> m_MoveChunks;
    uint32_t m_MoveTotal = 0;
    unsigned m_TargetBits = 0;
    unsigned m_SlotBits = 0;
    unsigned m_RecordBytes = 0;
    std::vector<std::unique_ptr<WildSet>> m_Sets;
    uint32_t m_FirstComplete;
    // The search's scratch, freed when it ends.
    std::vector<Move> m_Pending;
    std::vector<uint8_t> m_FrameBytes;
    std::vector<Frame> m_Stack;
    std::vector<uint8_t> m_Bytes;
    std::vector<uint8_t> m_Codes;
    std::vector<uint8_t> m_Encoded;  // the bytes m_Codes are the codes of
    std::vector<uint32_t> m_Packed;
    std::vector<uint16_t> m_Wild;
    bool m_Linear = false;
    bool m_PoolFull = false;
    bool m_Overflow = false;
    uint8_t m_Mask = 0;
    uint8_t m_MainBit = 0;
    bool m_Complete = false;
    bool m_Minigame = false;
    uint16_t m_Taken = kNone;
    std::function<void(const std::string&)> m_Log;
    std::vector<std::string> m_SlotNames;
    std::function<void()> m_OnPoolFull;
};

}  // namespace hobe
