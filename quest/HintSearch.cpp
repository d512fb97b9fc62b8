/*
 * Explores every level state reachable from the start by driving an IHintPlay depth-first, with a
 * resumable frame stack in place of recursion. For each node it first tries closing each open
 * non-main scene, then each target of each open scene with each attempt, restoring the saved bytes
 * after every try. Each slot's byte is coded as a small per-slot number, and the codes are packed
 * into words. A state is found again through hash tables grouped by which slots hold DoNotNeed.
 * The moves between nodes go into bit-packed records, written when a node's exploration ends. Run
 * then marks the shortest moves by a backward breadth-first search from a complete node, and
 * WriteFile serializes the graph Run left.
 */
#include "quest/HintSearch.h"

#include <algorithm>
#include <cstring>

namespace hobe {

namespace {

// Answer of Find and FindLinear when no stored node matches, and the value of m_FirstComplete
// until a complete node is indexed.
constexpr uint32_t kNoNode = 0xFFFFFFFF;
// Marks a free cell in a WildSet table, whose cells hold 16-bit node numbers.
constexpr uint16_t kEmpty = 0xFFFF;
// The kind field of a move record, holding KindMinigame and KindShortest.
constexpr unsigned kKindBits = 2;

// One step of KeyHash, folding a packed word into the running hash.
uint64_t Mix(uint64_t h, uint64_t word)
{
    h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

// The bits that hold values 0..largest.
unsigned BitsFor(unsigned largest)
{
    // Example: largest 5 (binary 101) needs 3 bits, and largest 0 needs none. A slot that has
    // shown a single value therefore gets no field.
    unsigned bits = 0;
    while (bits < 32 && (largest >> bits) != 0) ++bits;
    return bits;
}

// A field of at most 16 bits at a bit position of a little-endian record;
// three bytes hold it whatever its shift.
uint32_t GetBits(const uint8_t* record, unsigned at, unsigned width)
{
    // Example: at 13 and width 5 reads from byte 1, shifted right by 5. The largest shift, 7, plus
    // 16 bits fits in the 24-bit window.
    const uint8_t* p = record + at / 8;
    const uint32_t window = p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    return (window >> (at % 8)) & ((1u << width) - 1);
}

// Rewrites the same three-byte window, keeping the bits outside the field. Value bits past the
// width are dropped by the mask. The third byte is always written back, which is why move chunks
// carry two spare bytes.
void PutBits(uint8_t* record, unsigned at, unsigned width, uint32_t value)
{
    uint8_t* p = record + at / 8;
    uint32_t window = p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    const uint32_t mask = ((1u << width) - 1) << (at % 8);
    window = (window & ~mask) | ((value << (at % 8)) & mask);
    p[0] = static_cast<uint8_t>(window);
    p[1] = static_cast<uint8_t>(window >> 8);
    p[2] = static_cast<uint8_t>(window >> 16);
}

// Most clicks change nothing, and a level's few dozen bytes are compared
// faster inline than through a call.
bool SameBytes(const uint8_t* a, const uint8_t* b, unsigned count)
{
    // memcpy reads the 8-byte words without needing them aligned. A count of 0 compares equal.
    unsigned i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return false;
    }
    for (; i < count; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace

// The nodes whose stored bytes have DoNotNeed in exactly these slots; the
// table holds them by the hash of their codes outside the slots.
struct CHintSearch::WildSet {
    // Kept in ascending order, as Index builds it: SetMask searches it with binary_search.
    std::vector<uint16_t> Slots;
    std::vector<uint32_t> Mask;  // per word, the bits outside the slots
    // Open-addressing table of node numbers with a power-of-two size. It starts at 64 cells and is
    // doubled before it would pass three quarters full.
    std::vector<uint16_t> Table;
    size_t Size = 0;
};

// One level of the depth-first walk: the node being explored and its place in the loops over
// scenes, targets and attempts. It is resumed there once a child frame is popped.
struct CHintSearch::Frame {
    // Begin leads to SceneStart once per scene, then AfterClose, then TurnStart once per target,
    // then NextClick once per attempt. AfterClick is where a frame resumes after its child
    // returns.
    enum Step : uint8_t { Begin, SceneStart, AfterClose, TurnStart, NextClick, AfterClick };
    uint32_t Node = 0;
    Step At = Begin;
    // The scene bit taken out of the mask for this scene's close move, or 0 when the scene is the
    // main one. AfterClose puts it back.
    uint8_t ClosedBit = 0;
    // m_MainBit at the start of a target's turn. It is put back after every attempt, because a
    // click may make another scene main.
    uint8_t TurnMainBit = 0;
    unsigned Scene = 0;
    std::vector<uint16_t> Targets;
    size_t Target = 0;
    unsigned Attempts = 0;
    unsigned Attempt = 0;
    // Where this node's moves begin in m_Pending; CommitMoves takes them from there.
    size_t FirstPending = 0;
};

CHintSearch::CHintSearch(unsigned maxNodes) : m_MaxNodes(std::min(maxNodes, kMaxNodes)) {}

CHintSearch::~CHintSearch() = default;

// A main scene replaces the whole mask, while other scenes are added to it. Example: mask 0b0011
// and a main scene with bit 0b0100 leave mask 0b0100 and main bit 0b0100.
void CHintSearch::SceneOpened(uint8_t bit, bool mainScene)
{
    if (mainScene) {
        m_Mask = 0;
        m_MainBit = bit;
    }
    m_Mask |= bit;
}

const uint32_t* CHintSearch::State(unsigned n) const
{
    // Node n's words lie in chunk n / kChunkNodes, at (n % kChunkNodes) * m_Words. m_Words changes
    // only in Relayout, which repacks every chunk.
    return m_StateChunks[n / kChunkNodes].get() + size_t(n % kChunkNodes) * m_Words;
}

uint32_t* CHintSearch::State(unsigned n)
{
    return m_StateChunks[n / kChunkNodes].get() + size_t(n % kChunkNodes) * m_Words;
}

void CHintSearch::Unpack(const uint32_t* state, uint8_t* bytes) const
{
    // A slot without a field takes the byte of its code 0. m_Decode holds 256 entries per slot,
    // indexed by code.
    for (unsigned slot = 0; slot < m_Slots; ++slot) bytes[slot] = m_Decode[slot * 256];
    for (const Field& f : m_Fields)
        bytes[f.Slot] = m_Decode[f.Slot * 256 + ((state[f.Word] >> f.Shift) & ((1u << f.Width) - 1))];
}

// The codes of the bytes into m_Codes; a value a slot has not shown yet
// gets the next code, and the layout is widened when the codes outgrow it.
// A value keeps its code for the whole search, so only the slots whose
// byte differs from the one encoded last are looked at, eight at a time.
void CHintSearch::Encode(const uint8_t* bytes)
{
    // grown is set when a new code needs one more bit in its slot. wild is set when a slot first
    // shows a DoNotNeed byte.
    bool grown = false, wild = false;
    for (unsigned slot = 0; slot < m_Slots;) {
        const unsigned end = std::min(slot + 8, m_Slots);
        // The eight-byte shortcut is only taken for a full group; the last partial group goes byte
        // by byte.
        if (end - slot == 8) {
            uint64_t now, last;
            std::memcpy(&now, bytes + slot, 8);
            std::memcpy(&last, m_Encoded.data() + slot, 8);
            if (now == last) {
                slot = end;
                continue;
            }
        }
        for (; slot < end; ++slot) {
            if (bytes[slot] == m_Encoded[slot]) continue;
            m_Encoded[slot] = bytes[slot];
            const unsigned at = slot * 256;
            uint8_t code = m_Encode[at + bytes[slot]];
            // An entry of m_Encode counts only if it is below the slot's value count and decodes
            // back to the same byte. Example: a fresh slot has 0 values, so its zeroed entry fails
            // the test and the byte gets code 0.
            if (code >= m_Values[slot] || m_Decode[at + code] != bytes[slot]) {
                code = static_cast<uint8_t>(m_Values[slot]++);
                m_Encode[at + bytes[slot]] = code;
                m_Decode[at + code] = bytes[slot];
                // Example: code 1 makes 2 values, growing the width from 0 to 1 bit. Code 2 makes
                // 3 values, growing it to 2 bits. Code 3 fits in those 2 bits, and code 0 leaves
                // the width at 0.
                grown = grown || (m_Values[slot] > 1 && (code & (code - 1)) == 0);
                // Such a slot may hold stored codes that match any candidate code, so its field
                // bits must join m_MayMatchAny.
                if ((bytes[slot] & kDoNotNeed) && !m_SlotMayMatchAny[slot]) {
                    m_SlotMayMatchAny[slot] = 1;
                    wild = true;
                }
            }
            m_Codes[slot] = code;
        }
    }
    // Relayout rebuilds m_MayMatchAny itself.
    if (grown) Relayout();
    else if (wild) FindMayMatchAny();
}

void CHintSearch::FindMayMatchAny()
{
    // Per word, the field bits of every slot that has ever shown a DoNotNeed byte. FindLinear
    // rejects at once any difference outside them.
    m_MayMatchAny.assign(m_Words, 0);
    for (const Field& f : m_Fields)
        if (m_SlotMayMatchAny[f.Slot]) m_MayMatchAny[f.Word] |= ((1u << f.Width) - 1) << f.Shift;
}

void CHintSearch::Pack(uint32_t* state) const
{
    // Each word is gathered in a register: or-ing into memory field by field
    // waits on the store before every load.
    for (unsigned w = 0; w < m_Words; ++w) {
        uint32_t word = 0;
        // m_FieldWords[w] to m_FieldWords[w + 1] is the range of fields in word w; slots without a
        // field add nothing.
        for (uint32_t f = m_FieldWords[w]; f < m_FieldWords[w + 1]; ++f)
            word |= uint32_t(m_Codes[m_Fields[f].Slot]) << m_Fields[f].Shift;
        state[w] = word;
    }
}

// Gives every slot the bits its codes need now and packs the stored states
// and the index again. Values show up early in a search, so this is rare.
void CHintSearch::Relayout()
{
    // Copied because the stored states must be moved from the old layout to the new one.
    const std::vector<Field> old = m_Fields;
    const unsigned oldWords = m_Words;
    m_Fields.clear();
    m_FieldWords.clear();
    unsigned word = 0, shift = 0;
    for (unsigned slot = 0; slot < m_Slots; ++slot) {
        const unsigned width = BitsFor(m_Values[slot] - 1u);
        if (width == 0) continue;
        // Fields follow slot order, and a field that would cross 32 bits starts a new word.
        // Example: widths 3, 30 and 2 give word 0 shift 0, word 1 shift 0, and word 1 shift 30.
        if (m_Fields.empty() || shift + width > 32) {
            word = m_Fields.empty() ? 0 : word + 1;
            shift = 0;
            m_FieldWords.push_back(static_cast<uint32_t>(m_Fields.size()));
        }
        m_Fields.push_back(Field{static_cast<uint16_t>(slot), static_cast<uint16_t>(word), static_cast<uint8_t>(shift),
                                 static_cast<uint8_t>(width)});
        shift += width;
    }
    m_Words = m_Fields.empty() ? 0 : word + 1;
    // The closing entry, so the last word also has an end index.
    m_FieldWords.push_back(static_cast<uint32_t>(m_Fields.size()));
    m_Packed.assign(m_Words, 0);
    FindMayMatchAny();

    std::vector<std::unique_ptr<uint32_t[]>> chunks;
    for (size_t c = 0; c < m_StateChunks.size(); ++c) {
        // Zeroed, because the fields are or-ed into place.
        chunks.emplace_back(new uint32_t[size_t(kChunkNodes) * m_Words]());
        // Only the first m_Count nodes are moved; the rest of the chunk stays zero.
        for (unsigned i = 0; i < kChunkNodes && c * kChunkNodes + i < m_Count; ++i) {
            const uint32_t* from = m_StateChunks[c].get() + size_t(i) * oldWords;
            uint32_t* to = chunks[c].get() + size_t(i) * m_Words;
            size_t next = 0;
            for (const Field& f : old) {
                while (m_Fields[next].Slot != f.Slot) ++next;
                const Field& n = m_Fields[next];
                // The code itself is unchanged; only its position in the word moves.
                to[n.Word] |= ((from[f.Word] >> f.Shift) & ((1u << f.Width) - 1)) << n.Shift;
            }
        }
    }
    m_StateChunks.swap(chunks);

    // Hashes depend on the layout, so each table is refilled at its current size.
    for (const auto& set : m_Sets) {
        SetMask(*set);
        std::vector<uint16_t> table(set->Table.size(), kEmpty);
        for (uint16_t n : set->Table)
            if (n != kEmpty) Place(*set, table, n);
        set->Table.swap(table);
    }
}

void CHintSearch::SetMask(WildSet& set) const
{
    // Clears the field bits of the set's wildcard slots, so comparisons and hashes ignore them.
    set.Mask.assign(m_Words, 0xFFFFFFFFu);
    for (const Field& f : m_Fields)
        if (std::binary_search(set.Slots.begin(), set.Slots.end(), f.Slot))
            set.Mask[f.Word] &= ~(((1u << f.Width) - 1) << f.Shift);
}

void CHintSearch::Store(unsigned n, uint8_t mask, bool complete)
{
    // Nodes are stored in number order, so a new chunk pair is needed exactly when n enters the
    // next chunk. FirstMove and MoveCount start at zero.
    if (m_NodeChunks.size() <= n / kChunkNodes) {
        m_NodeChunks.emplace_back(new Node[kChunkNodes]);
        m_StateChunks.emplace_back(new uint32_t[size_t(kChunkNodes) * m_Words]);
    }
    NodeAt(n) = Node{0, 0, mask, static_cast<uint8_t>(complete ? 1 : 0)};
    std::copy(m_Packed.begin(), m_Packed.end(), State(n));
}

uint64_t CHintSearch::KeyHash(const uint32_t* state, const WildSet& set, uint8_t mask) const
{
    // Mixes in the node's mask and its words outside the set's wildcard slots. Nodes that differ
    // only in those slots hash alike.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ (mask * 0xFF51AFD7ED558CCDull);
    for (unsigned w = 0; w < m_Words; ++w) h = Mix(h, state[w] & set.Mask[w]);
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 32);
}

void CHintSearch::Place(WildSet& set, std::vector<uint16_t>& table, uint32_t n) const
{
    // Linear probing, where the power-of-two size lets & wrap the index. The load limit kept by
    // Index guarantees a free cell.
    const size_t mask = table.size() - 1;
    size_t at = KeyHash(State(n), set, NodeAt(n).Mask) & mask;
    while (table[at] != kEmpty) at = (at + 1) & mask;
    table[at] = static_cast<uint16_t>(n);
}

// The candidate is m_Packed with m_Codes.
uint32_t CHintSearch::FindLinear(uint8_t mask, bool complete) const
{
    // Scans every node in number order and returns the first match. A complete candidate matches
    // only a complete node, and a complete node matches only a complete candidate. Otherwise the
    // masks must be equal, and each field must hold the same code or a stored code that decodes to
    // a DoNotNeed byte.
    for (unsigned first = 0; first < m_Count; first += kChunkNodes) {
        const Node* nodes = m_NodeChunks[first / kChunkNodes].get();
        const uint32_t* stored = m_StateChunks[first / kChunkNodes].get();
        const unsigned count = std::min(kChunkNodes, m_Count - first);
        for (unsigned i = 0; i < count; ++i, stored += m_Words) {
            if (nodes[i].Complete || complete) {
                if (nodes[i].Complete && complete) return first + i;
                continue;
            }
            if (nodes[i].Mask != mask) continue;
            bool equal = true;
            for (unsigned w = 0; w < m_Words && equal; ++w) {
                const uint32_t differ = stored[w] ^ m_Packed[w];
                if (differ == 0) continue;
                if (differ & ~m_MayMatchAny[w]) {
                    equal = false;
                    break;
                }
                for (uint32_t f = m_FieldWords[w]; f < m_FieldWords[w + 1] && equal; ++f) {
                    const Field& field = m_Fields[f];
                    const unsigned code = (stored[w] >> field.Shift) & ((1u << field.Width) - 1);
                    // The wildcard works one way only: a stored DoNotNeed byte matches any
                    // candidate byte, not the reverse.
                    equal = code == m_Codes[field.Slot] || (m_Decode[field.Slot * 256 + code] & kDoNotNeed);
                }
            }
            if (equal) return first + i;
        }
    }
    return kNoNode;
}

uint32_t CHintSearch::Find(uint8_t mask, bool complete) const
{
    // Complete nodes stay out of the tables, and a complete candidate reuses the first one
    // indexed.
    if (complete) return m_FirstComplete;
    uint32_t best = kNoNode;
    for (const auto& set : m_Sets) {
        const size_t tableMask = set->Table.size() - 1;
        // Each set is probed with the candidate hashed under that set's mask. Within a set, the
        // first node with an equal mask and equal unmasked words ends the probe. The smallest
        // match over all sets is returned.
        for (size_t at = KeyHash(m_Packed.data(), *set, mask) & tableMask;; at = (at + 1) & tableMask) {
            const uint16_t n = set->Table[at];
            if (n == kEmpty) break;
            if (NodeAt(n).Mask != mask) continue;
            const uint32_t* stored = State(n);
            unsigned w = 0;
            while (w < m_Words && ((stored[w] ^ m_Packed[w]) & set->Mask[w]) == 0) ++w;
            if (w == m_Words) {
                best = std::min<uint32_t>(best, n);
                break;
            }
        }
    }
    return best;
}

void CHintSearch::Index(unsigned n, const uint8_t* bytes)
{
    // A complete node only records itself as m_FirstComplete if it is the first; it joins no
    // table.
    if (NodeAt(n).Complete) {
        if (m_FirstComplete == kNoNode) m_FirstComplete = n;
        return;
    }
    m_Wild.clear();
    // The wildcard slots are those whose byte has DoNotNeed. Nodes with exactly the same list
    // share one set, found by a linear scan.
    for (unsigned i = 0; i < m_Slots; ++i)
        if (bytes[i] & kDoNotNeed) m_Wild.push_back(static_cast<uint16_t>(i));
    WildSet* set = nullptr;
    for (const auto& s : m_Sets)
        if (s->Slots == m_Wild) set = s.get();
    if (!set) {
        m_Sets.emplace_back(new WildSet);
        set = m_Sets.back().get();
        set->Slots = m_Wild;
        SetMask(*set);
        set->Table.assign(64, kEmpty);
    }
    // Example: a 64-cell table doubles before its 49th node, because 49 * 4 = 196 is more than 64
    // * 3 = 192.
    if ((set->Size + 1) * 4 > set->Table.size() * 3) {
        std::vector<uint16_t> bigger(set->Table.size() * 2, kEmpty);
        for (uint16_t node : set->Table)
            if (node != kEmpty) Place(*set, bigger, node);
        set->Table.swap(bigger);
    }
    Place(*set, set->Table, n);
    ++set->Size;
}

void CHintSearch::AddMove(uint32_t from, uint32_t to, uint16_t clicked, uint16_t held, uint16_t taken, uint8_t kind)
{
    Node& node = NodeAt(from);
    // At kMaxMoves the search stops with TooManyMoves. MoveCount includes moves still pending.
    if (node.MoveCount == kMaxMoves) {
        m_Overflow = true;
        return;
    }
    // Kept apart until the node's exploration is over, then stored together.
    m_Pending.push_back(Move{clicked, held, static_cast<uint16_t>(to), taken, kind});
    ++node.MoveCount;
}

size_t CHintSearch::MoveChunkBytes() const
{
    // Two bytes past the last record, for the three-byte reads.
    return size_t(kChunkMoves) * m_RecordBytes + 2;
}

CHintSearch::Move CHintSearch::ReadMove(uint32_t m) const
{
    // Record layout from bit 0: target (m_TargetBits), then clicked, held and taken (m_SlotBits
    // each, stored plus one), then kind.
    const uint8_t* r = m_MoveChunks[m / kChunkMoves].get() + size_t(m % kChunkMoves) * m_RecordBytes;
    const unsigned s = m_SlotBits, t = m_TargetBits;
    Move move;
    move.Target = static_cast<uint16_t>(GetBits(r, 0, t));
    // kNone is stored as 0, since 0xFFFF + 1 truncated to 16 bits is 0, and reading 0 - 1 gives
    // 0xFFFF back.
    move.Clicked = static_cast<uint16_t>(GetBits(r, t, s) - 1);
    move.Held = static_cast<uint16_t>(GetBits(r, t + s, s) - 1);
    move.Taken = static_cast<uint16_t>(GetBits(r, t + 2 * s, s) - 1);
    move.Kind = static_cast<uint8_t>(GetBits(r, t + 3 * s, kKindBits));
    return move;
}

void CHintSearch::MarkShortest(uint32_t m)
{
    uint8_t* r = m_MoveChunks[m / kChunkMoves].get() + size_t(m % kChunkMoves) * m_RecordBytes;
    const unsigned at = m_TargetBits + 3 * m_SlotBits;
    // Ors KindShortest into the kind bits in place, keeping any minigame flag.
    PutBits(r, at, kKindBits, GetBits(r, at, kKindBits) | KindShortest);
}

void CHintSearch::AppendRecord(const Move& m)
{
    // New chunks are zeroed, because PutBits only rewrites the bits of its own field.
    if (m_MoveChunks.size() <= m_MoveTotal / kChunkMoves) m_MoveChunks.emplace_back(new uint8_t[MoveChunkBytes()]());
    uint8_t* r = m_MoveChunks[m_MoveTotal / kChunkMoves].get() + size_t(m_MoveTotal % kChunkMoves) * m_RecordBytes;
    const unsigned s = m_SlotBits, t = m_TargetBits;
    // Fast path for a record of at most 64 bits, written one byte at a time over its m_RecordBytes
    // bytes.
    if (t + 3 * s + kKindBits <= 64) {
        // The record gathered in a register and stored byte by byte.
        auto field = [](unsigned value, unsigned width) { return uint64_t(value & ((1u << width) - 1)); };
        const uint64_t bits = field(m.Target, t) | field(uint16_t(m.Clicked + 1u), s) << t |
                              field(uint16_t(m.Held + 1u), s) << (t + s) |
                              field(uint16_t(m.Taken + 1u), s) << (t + 2 * s) | field(m.Kind, kKindBits) << (t + 3 * s);
        for (unsigned i = 0; i < m_RecordBytes; ++i) r[i] = static_cast<uint8_t>(bits >> (8 * i));
        ++m_MoveTotal;
        return;
    }
    PutBits(r, 0, t, m.Target);
    PutBits(r, t, s, uint16_t(m.Clicked + 1u));
    PutBits(r, t + s, s, uint16_t(m.Held + 1u));
    PutBits(r, t + 2 * s, s, uint16_t(m.Taken + 1u));
    PutBits(r, t + 3 * s, kKindBits, m.Kind);
    ++m_MoveTotal;
}

// The node's pending moves from that index on become its records.
void CHintSearch::CommitMoves(uint32_t node, size_t from)
{
    // The largest slot value plus one that the pending moves must store.
    unsigned largest = 0;
    for (size_t i = from; i < m_Pending.size(); ++i) {
        const Move& m = m_Pending[i];
        largest =
            std::max<unsigned>({largest, uint16_t(m.Clicked + 1u), uint16_t(m.Held + 1u), uint16_t(m.Taken + 1u)});
    }
    // A script reported a slot past the level's count: every record takes 16 bits per slot from now on.
    if (BitsFor(largest) > m_SlotBits) {
        std::vector<Move> moves;
        for (uint32_t m = 0; m < m_MoveTotal; ++m) moves.push_back(ReadMove(m));
        m_SlotBits = 16;
        m_RecordBytes = (m_TargetBits + 3 * m_SlotBits + kKindBits + 7) / 8;
        m_MoveChunks.clear();
        m_MoveTotal = 0;
        for (const Move& m : moves) AppendRecord(m);
    }
    // A node's records are contiguous. Children commit before their parents and cut m_Pending back
    // to their own start, so the parent's own moves are then at the end.
    NodeAt(node).FirstMove = m_MoveTotal;
    for (size_t i = from; i < m_Pending.size(); ++i) AppendRecord(m_Pending[i]);
    m_Pending.resize(from);
}

void CHintSearch::Log(const std::string& line) const
{
    if (m_Log) m_Log(line);
}

std::string CHintSearch::Name(uint16_t slot) const
{
    // Gives an empty name for a slot with no name, kNone included.
    return slot < m_SlotNames.size() ? m_SlotNames[slot] : std::string();
}

CHintSearch::Outcome CHintSearch::Run(IHintPlay& play, unsigned slotCount, unsigned sceneCount, uint8_t startBit)
{
    // Every member is reset here, so a search can be run again on the same object.
    m_Slots = slotCount;
    m_Scenes = sceneCount;
    m_Count = 0;
    m_NodeChunks.clear();
    m_StateChunks.clear();
    m_Encode.assign(size_t(slotCount) * 256, 0);
    m_Decode.assign(size_t(slotCount) * 256, 0);
    m_Values.assign(slotCount, 0);
    m_SlotMayMatchAny.assign(slotCount, 0);
    m_Fields.clear();
    m_FieldWords.assign(1, 0);
    m_Words = 0;
    m_Packed.clear();
    m_MoveChunks.clear();
    m_MoveTotal = 0;
    // Enough bits for every node number below m_MaxNodes: 1000 nodes give BitsFor(999) = 10.
    m_TargetBits = std::max(1u, BitsFor(m_MaxNodes - 1));
    // A stored slot plus one goes up to slotCount, so 20 slots need BitsFor(20) = 5 bits.
    m_SlotBits = std::max(1u, BitsFor(slotCount));
    // Rounded up to whole bytes: 10 + 3 * 5 + 2 = 27 bits take 4 bytes.
    m_RecordBytes = (m_TargetBits + 3 * m_SlotBits + kKindBits + 7) / 8;
    m_Sets.clear();
    m_Pending.clear();
    m_FrameBytes.clear();
    // At least one byte, so data() has a buffer even when there are no slots.
    m_Bytes.assign(std::max(slotCount, 1u), 0);
    m_Codes.assign(std::max(slotCount, 1u), 0);
    m_Encoded.assign(std::max(slotCount, 1u), 0);
    m_FirstComplete = kNoNode;
    m_PoolFull = false;
    m_Overflow = false;
    m_Mask = m_MainBit = startBit;
    m_Complete = m_Minigame = false;
    m_Taken = kNone;

    play.Capture(m_Bytes.data());
    // Unlike any byte of the start, so that every slot gets its code.
    for (unsigned slot = 0; slot < slotCount; ++slot) m_Encoded[slot] = static_cast<uint8_t>(~m_Bytes[slot]);
    Encode(m_Bytes.data());
    // Builds the first layout from the start's codes before the first Pack.
    Relayout();
    Pack(m_Packed.data());
    Store(0, m_Mask, false);
    m_Count = 1;
    Index(0, m_Bytes.data());
    m_Stack.clear();
    m_Stack.emplace_back();
    // A stack of byte copies, one per frame: each frame's state, restored after every attempt made
    // from it.
    m_FrameBytes.assign(m_Bytes.begin(), m_Bytes.begin() + slotCount);
    size_t depth = 1;
    auto push = [&](uint32_t node) {
        // Frames past depth are reused, keeping the capacity of their Targets. emplace_back may
        // move all frames, though.
        if (depth == m_Stack.size()) m_Stack.emplace_back();
        Frame& frame = m_Stack[depth++];
        frame.Node = node;
        frame.At = Frame::Begin;
        frame.FirstPending = m_Pending.size();
        // The child's copy is the level as it stands after the click that reached it.
        m_FrameBytes.insert(m_FrameBytes.end(), m_Bytes.begin(), m_Bytes.begin() + slotCount);
    };
    m_Stack[0].Node = 0;
    m_Stack[0].At = Frame::Begin;
    m_Stack[0].FirstPending = 0;

    // Runs for every click, most of which change nothing: kept in the loop
    // rather than called.
    auto makeMove = [&](uint32_t from, uint16_t clicked, uint16_t held, bool closing) __attribute__((always_inline))
    {
        // Once the pool is full, the callback runs once and later clicks record no move at all.
        // The walk still finishes the nodes already stored.
        if (m_Count >= m_MaxNodes) {
            if (!m_PoolFull && m_OnPoolFull) m_OnPoolFull();
            m_PoolFull = true;
            return;
        }
        play.Capture(m_Bytes.data());
        // A click that changed nothing finds the node it came from: any
        // earlier node equal to it would have been found in its place.
        // The linear lookup, kept as the reference, looks it up all the same.
        if (!m_Linear && !m_Complete && m_Mask == NodeAt(from).Mask &&
            SameBytes(m_Bytes.data(), m_FrameBytes.data() + m_FrameBytes.size() - slotCount, slotCount))
            return;
        // May call Relayout, which repacks every stored state.
        Encode(m_Bytes.data());
        Pack(m_Packed.data());
        const uint8_t kind = m_Minigame ? KindMinigame : 0;
        const uint32_t found = m_Linear ? FindLinear(m_Mask, m_Complete) : Find(m_Mask, m_Complete);
        // A move to an existing node is kept, unless it leads back to the node it came from.
        if (found != kNoNode) {
            if (found != from) AddMove(from, found, clicked, held, m_Taken, kind);
            return;
        }
        const unsigned c = m_Count;
        // The move is added before the node is stored: on overflow the new node is never stored.
        AddMove(from, c, clicked, held, m_Taken, kind);
        if (m_Overflow) return;
        Store(c, m_Mask, m_Complete);
        m_Count = c + 1;
        Index(c, m_Bytes.data());
        // A node reached by closing a scene is always explored. A click's new node is explored
        // unless it completes the level, so complete nodes keep no moves.
        if (closing) {
            push(c);
        } else if (!m_Complete) {
            if (m_Log)
                Log(held == kNone ? "click on " + Name(clicked) + "\n"
                                  : "click on " + Name(clicked) + " with " + Name(held) + "\n");
            push(c);
        }
    };

    auto afterClick = [&](Frame& f) {
        // The top of m_FrameBytes is this frame's copy again, since any child frame has been
        // popped.
        play.Restore(m_FrameBytes.data() + size_t(depth - 1) * slotCount);
        m_Mask = NodeAt(f.Node).Mask;
        m_MainBit = f.TurnMainBit;
        ++f.Attempt;
        f.At = Frame::NextClick;
    };

    // Ends when the stack is empty or a node has run out of moves.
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
                    // All scenes are done: the node's moves become records and its byte copy is
                    // dropped.
                    CommitMoves(f.Node, f.FirstPending);
                    m_FrameBytes.resize(m_FrameBytes.size() - slotCount);
                    --depth;
                    break;
                }
                // Only scenes 0 to 7 have a mask bit; any later scene gets bit 0 and is passed
                // over.
                const uint8_t bit = f.Scene < 8 ? static_cast<uint8_t>(1u << f.Scene) : 0;
                if (!(m_Mask & bit)) {
                    ++f.Scene;
                    break;
                }
                f.At = Frame::AfterClose;
                f.ClosedBit = 0;
                // Closing an open non-main scene is tried as a move of its own, with only the mask
                // changed. AfterClose reopens it before the scene's targets are clicked.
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
                // The targets of the scene as the level stands now, with the scene open.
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
                // Saved so each attempt of this turn starts from the same main scene.
                f.TurnMainBit = m_MainBit;
                f.Attempts = play.Attempts(f.Targets[f.Target]);
                f.Attempt = 0;
                f.At = Frame::NextClick;
                break;
            case Frame::NextClick:
                // The target's attempts one after another, until one finds a
                // new node to explore first.
                for (;;) {
                    if (f.Attempt >= f.Attempts) {
                        ++f.Target;
                        f.At = Frame::TurnStart;
                        break;
                    }
                    // These are reset before the click so its reports set them afresh for
                    // makeMove.
                    m_Complete = m_Minigame = false;
                    m_Taken = kNone;
                    const uint16_t target = f.Targets[f.Target];
                    const uint32_t node = f.Node;
                    f.At = Frame::AfterClick;
                    const uint16_t held = play.Click(target, f.Attempt);
                    const size_t clickDepth = depth;
                    makeMove(node, target, held, false);
                    // A push may have moved the frames: f is not touched after one.
                    if (depth != clickDepth || m_Overflow) break;
                    // Without a new node to explore first, the level goes back at once.
                    afterClick(f);
                }
                break;
            // The frame's child has been popped: the level goes back to this frame's bytes before
            // the next attempt.
            case Frame::AfterClick: afterClick(f); break;
        }
    }
    // Frames left by a node with too many moves keep what they found.
    while (depth > 0) {
        --depth;
        CommitMoves(m_Stack[depth].Node, m_Stack[depth].FirstPending);
    }
    // Swapping with empty vectors frees their memory, not only their contents.
    std::vector<Frame>().swap(m_Stack);
    std::vector<Move>().swap(m_Pending);
    std::vector<uint8_t>().swap(m_FrameBytes);

    // Distances are not computed after an overflow. Otherwise the level can be completed when some
    // complete node was found.
    const Outcome outcome = m_Overflow ? TooManyMoves : ComputeDistances() ? Completable : NotCompletable;
    // The level is put back to node 0's state and mask, with the start's main scene.
    Unpack(State(0), m_Bytes.data());
    play.Restore(m_Bytes.data());
    m_Mask = NodeAt(0).Mask;
    m_MainBit = startBit;
    return outcome;
}

bool CHintSearch::ComputeDistances()
{
    uint32_t complete = kNoNode;
    // Keeps the highest-numbered complete node as the single start of the backward search.
    for (unsigned n = 0; n < m_Count; ++n)
        if (NodeAt(n).Complete) complete = n;
    if (complete == kNoNode) return false;
    // Each move's target, and each node's predecessors, one entry per move into it.
    std::vector<uint16_t> targets(m_MoveTotal);
    for (uint32_t m = 0; m < m_MoveTotal; ++m)
        targets[m] = static_cast<uint16_t>(
            GetBits(m_MoveChunks[m / kChunkMoves].get() + size_t(m % kChunkMoves) * m_RecordBytes, 0, m_TargetBits));
    // Counting sort into per-node predecessor ranges. Example: three nodes and moves into nodes 0,
    // 2 and 2 give counts [0, 1, 0, 2] and prefix sums [0, 1, 1, 3].
    std::vector<uint32_t> firstPred(m_Count + 1, 0);
    for (uint16_t target : targets) ++firstPred[target + 1];
    for (unsigned n = 0; n < m_Count; ++n) firstPred[n + 1] += firstPred[n];
    std::vector<uint16_t> preds(m_MoveTotal);
    {
        std::vector<uint32_t> at(firstPred.begin(), firstPred.end() - 1);
        for (unsigned n = 0; n < m_Count; ++n) {
            const Node& node = NodeAt(n);
            // A node with two moves into the same target is listed twice among that target's
            // predecessors.
            for (uint32_t m = node.FirstMove; m < node.FirstMove + node.MoveCount; ++m)
                preds[at[targets[m]]++] = static_cast<uint16_t>(n);
        }
    }
    // kNone marks a node not yet reached. Walking the predecessors from the complete node gives
    // each node its fewest moves to completion.
    std::vector<uint16_t> distance(m_Count, kNone);
    std::vector<uint32_t> queue;
    queue.reserve(m_Count);
    distance[complete] = 0;
    queue.push_back(complete);
    for (size_t head = 0; head < queue.size(); ++head) {
        const uint32_t n = queue[head];
        for (uint32_t p = firstPred[n]; p < firstPred[n + 1]; ++p) {
            const uint16_t pred = preds[p];
            if (distance[pred] != kNone) continue;
            distance[pred] = static_cast<uint16_t>(distance[n] + 1);
            queue.push_back(pred);
        }
    }
    // Every node is reachable from node 0, and the marks of a node depend on
    // its own moves only, so the forward walk may go in index order.
    for (unsigned n = 0; n < m_Count; ++n) {
        const Node& node = NodeAt(n);
        uint16_t best = kNone;
        for (uint32_t m = node.FirstMove; m < node.FirstMove + node.MoveCount; ++m)
            best = std::min(best, distance[targets[m]]);
        for (uint32_t m = node.FirstMove; m < node.FirstMove + node.MoveCount; ++m)
            if (distance[targets[m]] == best) MarkShortest(m);
    }
    return true;
}

void CHintSearch::WriteFile(std::vector<uint8_t>& out) const
{
    // Little-endian layout: slot count, then node count, then per node its mask, complete flag,
    // state bytes and move count. Each move follows as kind, clicked, held, target and taken, with
    // kNone written as 0xFFFF.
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
    std::vector<uint8_t> bytes(m_Slots);
    for (unsigned n = 0; n < m_Count; ++n) {
        const Node& node = NodeAt(n);
        out.push_back(node.Mask);
        out.push_back(node.Complete);
        Unpack(State(n), bytes.data());
        out.insert(out.end(), bytes.begin(), bytes.end());
        put16(node.MoveCount);
        for (uint32_t m = node.FirstMove; m < node.FirstMove + node.MoveCount; ++m) {
            const Move move = ReadMove(m);
            out.push_back(move.Kind);
            put16(move.Clicked);
            put16(move.Held);
            put16(move.Target);
            put16(move.Taken);
        }
    }
}

}  // namespace hobe
