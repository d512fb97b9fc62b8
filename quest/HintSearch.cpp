#include "quest/HintSearch.h"

#include <algorithm>
#include <cstring>

namespace hobe {

namespace {

constexpr uint32_t kNoNode = 0xFFFFFFFF;
constexpr uint32_t kNoLink = 0xFFFFFFFF;
constexpr size_t kChunkBytes = 65536;

uint64_t Hash(const uint8_t* bytes, size_t size, uint8_t mask)
{
    uint64_t h = 0x9E3779B97F4A7C15ull ^ (mask * 0xFF51AFD7ED558CCDull);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    uint64_t tail = 0;
    for (size_t shift = 0; i < size; ++i, shift += 8) tail |= uint64_t(bytes[i]) << shift;
    h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 32);
}

// Whether the stored bytes equal the key outside the wildcard slots (sorted).
bool EqualOutside(const uint8_t* stored, const uint8_t* key, size_t size, const std::vector<uint16_t>& wild)
{
    size_t from = 0;
    for (uint16_t slot : wild) {
        if (std::memcmp(stored + from, key + from, slot - from) != 0) return false;
        from = size_t(slot) + 1;
    }
    return std::memcmp(stored + from, key + from, size - from) == 0;
}

}  // namespace

struct CHintSearch::WildSet {
    std::vector<uint16_t> Slots;
    std::vector<uint32_t> Table;
    size_t Size = 0;
};

struct CHintSearch::Frame {
    enum Step : uint8_t { Begin, SceneStart, AfterClose, TurnStart, NextClick, AfterClick };
    uint32_t Node = 0;
    Step At = Begin;
    uint8_t ClosedBit = 0;
    uint8_t TurnMainBit = 0;
    unsigned Scene = 0;
    std::vector<uint16_t> Targets;
    size_t Target = 0;
    unsigned Attempts = 0;
    unsigned Attempt = 0;
};

CHintSearch::CHintSearch(unsigned maxNodes) : m_MaxNodes(std::min(maxNodes, kMaxNodes)) {}

CHintSearch::~CHintSearch() = default;

void CHintSearch::SceneOpened(uint8_t bit, bool mainScene)
{
    if (mainScene) {
        m_Mask = 0;
        m_MainBit = bit;
    }
    m_Mask |= bit;
}

const uint8_t* CHintSearch::NodeBytes(unsigned n) const
{
    return m_Arena[n / m_ChunkNodes].get() + size_t(n % m_ChunkNodes) * m_Slots;
}

uint8_t* CHintSearch::Bytes(unsigned n)
{
    return m_Arena[n / m_ChunkNodes].get() + size_t(n % m_ChunkNodes) * m_Slots;
}

void CHintSearch::EnsureArena(unsigned n)
{
    while (m_Arena.size() <= n / m_ChunkNodes)
        m_Arena.emplace_back(new uint8_t[size_t(m_ChunkNodes) * std::max(m_Slots, 1u)]);
    if (m_Nodes.size() <= n) {
        if (m_Nodes.capacity() <= n) m_Nodes.reserve(std::max<size_t>(1024, m_Nodes.capacity() * 3 / 2));
        m_Nodes.resize(n + 1);
    }
}

std::vector<CHintSearch::Move> CHintSearch::NodeMoves(unsigned n) const
{
    std::vector<Move> moves;
    for (uint32_t m = m_Nodes[n].FirstMove; m != kNoLink; m = m_Moves[m].Next) moves.push_back(m_Moves[m]);
    return moves;
}

uint32_t CHintSearch::FindLinear(unsigned candidate) const
{
    const Node& c = m_Nodes[candidate];
    const uint8_t* bytes = NodeBytes(candidate);
    for (unsigned n = 0; n < m_Count; ++n) {
        const Node& node = m_Nodes[n];
        if (node.Complete || c.Complete) {
            if (node.Complete && c.Complete) return n;
            continue;
        }
        if (node.Mask != c.Mask) continue;
        const uint8_t* stored = NodeBytes(n);
        unsigned i = 0;
        while (i < m_Slots && (stored[i] == bytes[i] || (stored[i] & kDoNotNeed))) ++i;
        if (i == m_Slots) return n;
    }
    return kNoNode;
}

uint32_t CHintSearch::Find(unsigned candidate) const
{
    const Node& c = m_Nodes[candidate];
    if (c.Complete) return m_FirstComplete;
    const uint8_t* bytes = NodeBytes(candidate);
    uint32_t best = kNoNode;
    for (const auto& set : m_Sets) {
        const uint8_t* key = bytes;
        if (!set->Slots.empty()) {
            std::memcpy(m_Scratch.data(), bytes, m_Slots);
            for (uint16_t slot : set->Slots) m_Scratch[slot] = 0;
            key = m_Scratch.data();
        }
        const size_t mask = set->Table.size() - 1;
        for (size_t at = Hash(key, m_Slots, c.Mask) & mask;; at = (at + 1) & mask) {
            const uint32_t n = set->Table[at];
            if (n == kNoNode) break;
            if (m_Nodes[n].Mask == c.Mask && EqualOutside(NodeBytes(n), key, m_Slots, set->Slots)) {
                best = std::min(best, n);
                break;
            }
        }
    }
    return best;
}

void CHintSearch::Index(unsigned n)
{
    if (m_Nodes[n].Complete) {
        if (m_FirstComplete == kNoNode) m_FirstComplete = n;
        return;
    }
    const uint8_t* bytes = NodeBytes(n);
    std::vector<uint16_t> wild;
    for (unsigned i = 0; i < m_Slots; ++i)
        if (bytes[i] & kDoNotNeed) wild.push_back(static_cast<uint16_t>(i));
    WildSet* set = nullptr;
    for (const auto& s : m_Sets)
        if (s->Slots == wild) set = s.get();
    if (!set) {
        m_Sets.emplace_back(new WildSet);
        set = m_Sets.back().get();
        set->Slots = std::move(wild);
        set->Table.assign(64, kNoNode);
    }
    auto keyOf = [&](uint32_t node) {
        std::memcpy(m_Scratch.data(), NodeBytes(node), m_Slots);
        for (uint16_t slot : set->Slots) m_Scratch[slot] = 0;
        return Hash(m_Scratch.data(), m_Slots, m_Nodes[node].Mask);
    };
    auto place = [&](std::vector<uint32_t>& table, uint32_t node) {
        const size_t mask = table.size() - 1;
        size_t at = keyOf(node) & mask;
        while (table[at] != kNoNode) at = (at + 1) & mask;
        table[at] = node;
    };
    if ((set->Size + 1) * 4 > set->Table.size() * 3) {
        std::vector<uint32_t> bigger(set->Table.size() * 2, kNoNode);
        for (uint32_t node : set->Table)
            if (node != kNoNode) place(bigger, node);
        set->Table.swap(bigger);
    }
    place(set->Table, n);
    ++set->Size;
}

void CHintSearch::AddMove(uint32_t from, uint32_t to, uint16_t clicked, uint16_t held, uint16_t taken, uint8_t kind)
{
    Node& node = m_Nodes[from];
    if (node.MoveCount == kMaxMoves) {
        m_Overflow = true;
        return;
    }
    // Prepended while searching; put in order once the search is over.
    m_Moves.push_back(Move{node.FirstMove, clicked, held, static_cast<uint16_t>(to), taken, kind});
    node.FirstMove = static_cast<uint32_t>(m_Moves.size() - 1);
    ++node.MoveCount;
    m_Preds.push_back(Pred{m_Nodes[to].FirstPred, from});
    m_Nodes[to].FirstPred = static_cast<uint32_t>(m_Preds.size() - 1);
}

void CHintSearch::Log(const std::string& line) const
{
    if (m_Log) m_Log(line);
}

std::string CHintSearch::Name(uint16_t slot) const
{
    return slot < m_SlotNames.size() ? m_SlotNames[slot] : std::string();
}

CHintSearch::Outcome CHintSearch::Run(IHintPlay& play, unsigned slotCount, unsigned sceneCount, uint8_t startBit)
{
    m_Slots = slotCount;
    m_Scenes = sceneCount;
    m_ChunkNodes = static_cast<unsigned>(std::max<size_t>(1, kChunkBytes / std::max(slotCount, 1u)));
    m_Count = 0;
    m_Nodes.clear();
    m_Arena.clear();
    m_Moves.clear();
    m_Preds.clear();
    m_Sets.clear();
    m_Scratch.assign(slotCount, 0);
    m_FirstComplete = kNoNode;
    m_PoolFull = false;
    m_Overflow = false;
    m_Mask = m_MainBit = startBit;
    m_Complete = m_Minigame = false;
    m_Taken = kNone;

    EnsureArena(0);
    play.Capture(Bytes(0));
    m_Nodes[0] = Node{kNoLink, kNoLink, 0, m_Mask, 0};
    m_Count = 1;
    Index(0);
    m_Stack.clear();
    m_Stack.emplace_back();
    size_t depth = 1;
    auto push = [&](uint32_t node) {
        if (depth == m_Stack.size()) m_Stack.emplace_back();
        Frame& frame = m_Stack[depth++];
        frame.Node = node;
        frame.At = Frame::Begin;
    };
    m_Stack[0].Node = 0;
    m_Stack[0].At = Frame::Begin;

    auto makeMove = [&](uint32_t from, uint16_t clicked, uint16_t held, bool closing) {
        if (m_Count >= m_MaxNodes) {
            if (!m_PoolFull && m_OnPoolFull) m_OnPoolFull();
            m_PoolFull = true;
            return;
        }
        const unsigned c = m_Count;
        EnsureArena(c);
        play.Capture(Bytes(c));
        m_Nodes[c] = Node{kNoLink, kNoLink, 0, m_Mask, static_cast<uint8_t>(m_Complete ? 1 : 0)};
        const uint8_t kind = m_Minigame ? KindMinigame : 0;
        const uint32_t found = m_Linear ? FindLinear(c) : Find(c);
        if (found != kNoNode) {
            if (found != from) AddMove(from, found, clicked, held, m_Taken, kind);
            return;
        }
        AddMove(from, c, clicked, held, m_Taken, kind);
        if (m_Overflow) return;
        m_Count = c + 1;
        Index(c);
        if (closing) {
            push(c);
        } else if (!m_Nodes[c].Complete) {
            Log(held == kNone ? "click on " + Name(clicked) + "\n"
                              : "click on " + Name(clicked) + " with " + Name(held) + "\n");
            push(c);
        }
    };

    while (depth > 0 && !m_Overflow) {
        Frame& f = m_Stack[depth - 1];
        switch (f.At) {
            case Frame::Begin:
                Log("-in\n");
                f.Scene = 0;
                f.At = Frame::SceneStart;
                break;
            case Frame::SceneStart: {
                if (f.Scene >= m_Scenes) {
                    Log("-out\n");
                    --depth;
                    break;
                }
                const uint8_t bit = f.Scene < 8 ? static_cast<uint8_t>(1u << f.Scene) : 0;
                if (!(m_Mask & bit)) {
                    ++f.Scene;
                    break;
                }
                f.At = Frame::AfterClose;
                f.ClosedBit = 0;
                if (bit != m_MainBit) {
                    Log("close " + std::to_string(bit) + "\n");
                    f.ClosedBit = bit;
                    m_Mask &= static_cast<uint8_t>(~bit);
                    m_Complete = m_Minigame = false;
                    m_Taken = kNone;
                    makeMove(f.Node, kNone, kNone, true);
                }
                break;
            }
            case Frame::AfterClose:
                m_Mask |= f.ClosedBit;
                play.Targets(f.Scene, f.Targets);
                f.Target = 0;
                f.At = Frame::TurnStart;
                break;
            case Frame::TurnStart:
                if (f.Target >= f.Targets.size()) {
                    ++f.Scene;
                    f.At = Frame::SceneStart;
                    break;
                }
                f.TurnMainBit = m_MainBit;
                f.Attempts = play.Attempts(f.Targets[f.Target]);
                f.Attempt = 0;
                f.At = Frame::NextClick;
                break;
            case Frame::NextClick: {
                if (f.Attempt >= f.Attempts) {
                    ++f.Target;
                    f.At = Frame::TurnStart;
                    break;
                }
                m_Complete = m_Minigame = false;
                m_Taken = kNone;
                const uint16_t target = f.Targets[f.Target];
                const uint32_t node = f.Node;
                f.At = Frame::AfterClick;
                const uint16_t held = play.Click(target, f.Attempt);
                makeMove(node, target, held, false);
                break;
            }
            case Frame::AfterClick:
                play.Restore(Bytes(f.Node));
                m_Mask = m_Nodes[f.Node].Mask;
                m_MainBit = f.TurnMainBit;
                ++f.Attempt;
                f.At = Frame::NextClick;
                break;
        }
    }

    for (Node& node : m_Nodes) {
        uint32_t reversed = kNoLink;
        for (uint32_t m = node.FirstMove; m != kNoLink;) {
            const uint32_t next = m_Moves[m].Next;
            m_Moves[m].Next = reversed;
            reversed = m;
            m = next;
        }
        node.FirstMove = reversed;
    }
    m_Nodes.resize(m_Count);

    const Outcome outcome = m_Overflow ? TooManyMoves : ComputeDistances() ? Completable : NotCompletable;
    play.Restore(Bytes(0));
    m_Mask = m_Nodes[0].Mask;
    m_MainBit = startBit;
    return outcome;
}

bool CHintSearch::ComputeDistances()
{
    uint32_t complete = kNoNode;
    for (unsigned n = 0; n < m_Count; ++n)
        if (m_Nodes[n].Complete) complete = n;
    if (complete == kNoNode) return false;
    std::vector<uint16_t> distance(m_Count, kNone);
    std::vector<uint8_t> done(m_Count, 0);
    std::vector<uint32_t> queue;
    queue.reserve(m_Count);
    distance[complete] = 0;
    queue.push_back(complete);
    for (size_t head = 0; head < queue.size(); ++head) {
        const uint32_t n = queue[head];
        done[n] = 1;
        for (uint32_t p = m_Nodes[n].FirstPred; p != kNoLink; p = m_Preds[p].Next) {
            const uint32_t pred = m_Preds[p].Node;
            if (done[pred] || distance[pred] != kNone) continue;
            distance[pred] = static_cast<uint16_t>(distance[n] + 1);
            queue.push_back(pred);
        }
    }
    // Every node is reachable from node 0, and the marks of a node depend on
    // its own moves only, so the forward walk may go in index order.
    for (unsigned n = 0; n < m_Count; ++n) {
        uint16_t best = kNone;
        for (uint32_t m = m_Nodes[n].FirstMove; m != kNoLink; m = m_Moves[m].Next)
            best = std::min(best, distance[m_Moves[m].Target]);
        for (uint32_t m = m_Nodes[n].FirstMove; m != kNoLink; m = m_Moves[m].Next)
            if (distance[m_Moves[m].Target] == best) m_Moves[m].Kind |= KindShortest;
    }
    return true;
}

void CHintSearch::WriteFile(std::vector<uint8_t>& out) const
{
    out.clear();
    auto put16 = [&](unsigned v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto put32 = [&](unsigned v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    put32(m_Slots);
    put32(m_Count);
    for (unsigned n = 0; n < m_Count; ++n) {
        const Node& node = m_Nodes[n];
        out.push_back(node.Mask);
        out.push_back(node.Complete);
        const uint8_t* bytes = NodeBytes(n);
        out.insert(out.end(), bytes, bytes + m_Slots);
        put16(node.MoveCount);
        for (uint32_t m = node.FirstMove; m != kNoLink; m = m_Moves[m].Next) {
            const Move& move = m_Moves[m];
            out.push_back(move.Kind);
            put16(move.Clicked);
            put16(move.Held);
            put16(move.Target);
            put16(move.Taken);
        }
    }
}

}  // namespace hobe
