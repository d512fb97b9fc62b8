#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quest/HintPlay.h"

namespace hobe {

// The hint generator's search: plays a level depth first through an
// IHintPlay, keeps every distinct situation as a node (state bytes in one
// flat arena, moves and predecessors in index arrays), then marks the moves
// that lie on a shortest way to completion and writes the hints file's bytes.
//
// A situation is looked up as the first equal node from node 0, where a byte
// of the stored node with ObjectFlagDoNotNeed matches any value and all
// complete nodes are one. The index keeps one hash table per set of such
// wildcard slots, keyed by the open-scene mask and the bytes outside the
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

    struct Move {
        uint32_t Next;
        uint16_t Clicked;
        uint16_t Held;
        uint16_t Target;
        uint16_t Taken;
        uint8_t Kind;
    };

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
    // The bytes held for moves and predecessors, for measurements.
    size_t GetMoveBytes() const { return m_Moves.capacity() * sizeof(Move) + m_Preds.capacity() * sizeof(Pred); }
    // The hints file: counts, then every node with its moves.
    void WriteFile(std::vector<uint8_t>& out) const;

    // For the tests: node n's bytes, mask, completion and moves in order.
    const uint8_t* NodeBytes(unsigned n) const;
    uint8_t NodeMask(unsigned n) const { return m_Nodes[n].Mask; }
    bool NodeComplete(unsigned n) const { return m_Nodes[n].Complete != 0; }
    std::vector<Move> NodeMoves(unsigned n) const;

private:
    struct Node {
        uint32_t FirstMove;
        uint32_t FirstPred;
        uint16_t MoveCount;
        uint8_t Mask;
        uint8_t Complete;
    };
    struct Pred {
        uint32_t Next;
        uint32_t Node;
    };
    struct WildSet;
    struct Frame;

    uint8_t* Bytes(unsigned n);
    void EnsureArena(unsigned n);
    uint32_t Find(unsigned candidate) const;
    uint32_t FindLinear(unsigned candidate) const;
    void Index(unsigned n);
    // Returns the node to explore next, or kNoNode.
    uint32_t MakeMove(uint32_t from, uint16_t clicked, uint16_t held, bool closing);
    void AddMove(uint32_t from, uint32_t to, uint16_t clicked, uint16_t held, uint16_t taken, uint8_t kind);
    void Explore(IHintPlay& play);
    bool ComputeDistances();
    void Log(const std::string& line) const;
    std::string Name(uint16_t slot) const;

    unsigned m_MaxNodes;
    unsigned m_Slots = 0;
    unsigned m_Scenes = 0;
    unsigned m_Count = 0;
    std::vector<Node> m_Nodes;
    std::vector<std::unique_ptr<uint8_t[]>> m_Arena;
    unsigned m_ChunkNodes = 1;
    std::vector<Move> m_Moves;
    std::vector<Pred> m_Preds;
    std::vector<std::unique_ptr<WildSet>> m_Sets;
    uint32_t m_FirstComplete;
    mutable std::vector<uint8_t> m_Scratch;
    std::vector<Frame> m_Stack;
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
