/*
 * Reads a level's hints file and answers the scripts' questions about the current situation from
 * it. The constructor loads and checks the file once. Each query then captures the slot bytes from
 * the objects box and the scene mask from the scene widget, finds a matching node by a linear
 * scan, and reads that node's moves. A file that is absent or fails Parse leaves the reader
 * unloaded, and every query then returns empty.
 */
#include "quest/LevelHints.h"

#include <set>

#include "core/InputLimits.h"
#include "core/StringConversion.h"
#include "platform/system/FileSystem.h"
#include "quest/HintsFolder.h"
#include "quest/Level.h"
#include "quest/ObjectsBox.h"
#include "quest/SceneWidget.h"

namespace hobe {

using vorn::core::CLogClient;

namespace {

// Move kind bits, with the same values as CHintSearch's KindShortest and KindMinigame.
constexpr uint8_t kShortest = 1;
constexpr uint8_t kMinigame = 2;
constexpr int kAlwaysTake = CBaseSceneObject::ObjectCanAlwaysTake;

// Little-endian reads with no bounds checks of their own: Parse calls Has before each group of
// reads.
class CReader {
public:
    CReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    // Written as a subtraction so it cannot overflow, since m_At never passes m_Size while reads
    // stay within what Has allowed.
    bool Has(size_t count) const { return m_Size - m_At >= count; }
    size_t At() const { return m_At; }
    uint8_t U8() { return m_Data[m_At++]; }
    uint16_t U16()
    {
        // For example, bytes 0x34 0x12 give 0x1234.
        const uint16_t v = static_cast<uint16_t>(m_Data[m_At] | (m_Data[m_At + 1] << 8));
        m_At += 2;
        return v;
    }
    uint32_t U32()
    {
        // The low half is read into its own variable first, because the order of two U16 calls
        // within one expression would be unspecified.
        const uint32_t low = U16();
        return low | (uint32_t(U16()) << 16);
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

}  // namespace

// The layout starts with the slot count and the node count as 32-bit words. Each node then has its
// scene mask, its complete flag (0 or 1), one byte per slot and a 16-bit move count, followed by 9
// bytes per move: the kind, then clicked, held, target and taken as 16-bit values. On any fault,
// nodes is emptied and faultOffset gives the byte where the fault lies.
bool CLevelHints::Parse(const uint8_t* data, size_t size, unsigned slotCount, std::vector<Node>& nodes,
                        size_t& faultOffset, std::string& fault)
{
    nodes.clear();
    CReader in(data, size);
    auto fail = [&](size_t at, const char* why) {
        faultOffset = at;
        fault = why;
        nodes.clear();
        return false;
    };
    if (!in.Has(8)) return fail(in.At(), "the file ends inside its counts");
    const uint32_t slots = in.U32();
    if (slots != slotCount) return fail(0, "the slot count is not the level's");
    const uint32_t count = in.U32();
    // A node takes at least its flags, state and move count: a count the
    // file cannot hold is refused before anything is reserved for it.
    if (count > (size - in.At()) / (size_t(slots) + 4)) return fail(4, "the node count exceeds the file");
    nodes.resize(count);
    for (Node& node : nodes) {
        if (!in.Has(2 + size_t(slots) + 2)) return fail(in.At(), "the file ends inside a node");
        node.Mask = in.U8();
        const size_t completeAt = in.At();
        const uint8_t complete = in.U8();
        if (complete > 1) return fail(completeAt, "a node's complete flag is neither 0 nor 1");
        node.Complete = complete == 1;
        node.State.assign(data + in.At(), data + in.At() + slots);
        for (unsigned i = 0; i < slots; ++i) in.U8();
        const unsigned moves = in.U16();
        if (!in.Has(size_t(moves) * 9)) return fail(in.At(), "the file ends inside a node's moves");
        node.Moves.resize(moves);
        for (Move& move : node.Moves) {
            const size_t at = in.At();
            move.Kind = in.U8();
            move.Clicked = in.U16();
            move.Held = in.U16();
            move.Target = in.U16();
            move.Taken = in.U16();
            // kNone means no slot and is allowed in each of the three slot fields.
            auto badSlot = [&](uint16_t slot) { return slot != CLevelSlots::kNone && slot >= slots; };
            if (badSlot(move.Clicked) || badSlot(move.Held) || badSlot(move.Taken))
                return fail(at, "a move names a slot the level does not have");
            if (move.Target >= count) return fail(at, "a move leads to a node the file does not have");
        }
    }
    // Trailing bytes are a fault too, so the file must end exactly after its last node.
    if (in.Has(1)) return fail(in.At(), "the file goes on after its last node");
    return true;
}

CLevelHints::CLevelHints(CLevel* level, CObjectsBox* box, CSceneWidget* sceneWidget)
    : m_Level(level), m_Box(box ? box : new CObjectsBox), m_SceneWidget(sceneWidget), m_Slots(level)
{
    if (!level) return;
    std::string path;
    if (!HintsFilePath(level->GetIdRef(), path)) return;
    std::vector<char> bytes;
    // When the read does not succeed, the reader stays without hints and m_Loaded stays false.
    if (vorn::core::ReadInputFile(path, vorn::core::kMaxHintsFileBytes, bytes, HintsQuestLog()) !=
        platform::ReadStatus::Read)
        return;
    size_t offset = 0;
    std::string fault;
    if (!Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), m_Slots.GetCount(), m_Nodes, offset,
               fault)) {
        HintsQuestLog().LogFormat(CLogClient::Warning, L"Hints file \"%s\", offset %u: %s; no hints for the level",
                                  vorn::misc::FromUtf8Replacing(path), static_cast<unsigned>(offset),
                                  vorn::misc::FromUtf8Replacing(fault));
        return;
    }
    m_Loaded = true;
}

CLevelHints::~CLevelHints()
{
    // Detaches only while the level still points at this reader, so a reader attached later is not
    // detached.
    if (m_Level && m_Level->GetHints() == this) m_Level->SetHints(nullptr);
}

uint8_t CLevelHints::CurrentMask(bool countDead) const
{
    if (!m_SceneWidget) return 0;
    auto bitOf = [&](const CSceneWidget& widget) {
        return CLevelSlots::SceneBit(m_Slots.FindScene(widget.GetSceneId()));
    };
    // The shown scene's bit, plus each child scene widget's bit; with countDead false, children
    // flagged dead add nothing.
    uint8_t mask = bitOf(*m_SceneWidget);
    for (const auto& child : m_SceneWidget->GetChildWidgets()) {
        const auto* scene = dynamic_cast<const CSceneWidget*>(child.get());
        if (!scene) continue;
        if (!countDead && scene->HasFlags(vorn::gui::CBaseWidget::FlagDead)) continue;
        mask |= bitOf(*scene);
    }
    return mask;
}

void CLevelHints::CaptureState(std::vector<uint8_t>& state, bool normalise) const
{
    state.assign(m_Slots.GetCount(), 0);
    m_Slots.Capture(*m_Box, state.data());
    if (!normalise) return;
    // Normalising happens only when some byte is exactly the always-take value; every byte with
    // that bit set is then reduced to it, losing its other flags.
    bool any = false;
    for (uint8_t byte : state) any = any || byte == kAlwaysTake;
    if (!any) return;
    for (uint8_t& byte : state)
        if (byte & kAlwaysTake) byte = kAlwaysTake;
}

int CLevelHints::FindNode(const std::vector<uint8_t>& state, uint8_t mask, size_t from) const
{
    for (size_t n = from; n < m_Nodes.size(); ++n) {
        const Node& node = m_Nodes[n];
        if (node.Mask != mask) continue;
        size_t i = 0;
        // A stored byte with ObjectFlagDoNotNeed matches any captured value; the wildcard applies
        // only on the node's side.
        while (i < state.size() &&
               (node.State[i] == state[i] || (node.State[i] & CBaseSceneObject::ObjectFlagDoNotNeed)))
            ++i;
        // Returns the first matching node at or after from, or -1 when there is none.
        if (i == state.size()) return static_cast<int>(n);
    }
    return -1;
}

CBaseSceneObject::Ptr CLevelHints::SlotObject(uint16_t slot, bool includeRemoved) const
{
    const std::wstring& id = m_Slots.GetId(slot);
    if (id.empty()) return nullptr;
    return m_Level->FindObjectById(id, false, includeRemoved);
}

std::wstring CLevelHints::GetHintObject() const
{
    if (!m_Loaded) return std::wstring();
    std::vector<uint8_t> state;
    // Uses the unnormalised state and a mask that counts dead scene widgets, unlike the other two
    // queries.
    CaptureState(state, false);
    const uint8_t mask = CurrentMask(true);
    // Of moves tied on a shortest way, the first in the file: asked again in
    // the same situation, the hint names the same object.
    for (int n = FindNode(state, mask, 0); n >= 0; n = FindNode(state, mask, size_t(n) + 1))
        for (const Move& move : m_Nodes[n].Moves)
            if (move.Kind & kShortest) return m_Slots.GetId(move.Clicked);
    // With no node or no shortest move, the answer is the first object, then the first area, of
    // each scene in order that can always be taken and is not removed.
    for (auto scenes = m_Level->GetScenes(); !scenes.IsEnd(); scenes.Next()) {
        auto fits = [](const CBaseSceneObject* object) {
            return object->ReadObjectFlag(kAlwaysTake) && !object->ReadObjectFlag(CBaseSceneObject::ObjectFlagRemoved);
        };
        for (auto objects = scenes.Get()->GetObjects(); !objects.IsEnd(); objects.Next())
            if (fits(objects.Get().get())) return objects.Get()->GetId();
        for (auto areas = scenes.Get()->GetAreas(); !areas.IsEnd(); areas.Next())
            if (fits(areas.Get().get())) return areas.Get()->GetId();
    }
    return std::wstring();
}

void CLevelHints::GetPossibleTakeObjects(Objects& list) const
{
    list.clear();
    if (!m_Loaded) return;
    std::vector<uint8_t> state;
    CaptureState(state, true);
    const int n = FindNode(state, CurrentMask(false), 0);
    if (n < 0) return;
    std::set<uint16_t> taken;
    for (const Move& move : m_Nodes[n].Moves)
        if (move.Held == CLevelSlots::kNone && move.Taken != CLevelSlots::kNone) taken.insert(move.Taken);
    for (uint16_t slot : taken) {
        const CBaseSceneObject::Ptr object = SlotObject(slot, false);
        if (!object) continue;
        // An object is listed when its flags are exactly the always-take flag or lack that flag;
        // always-take combined with other flags is left out.
        if (object->ReadObjectFlag(kAlwaysTake) && object->GetObjectFlags() != kAlwaysTake) continue;
        list.push_back(object);
    }
}

void CLevelHints::GetObjectActions(ObjectsActions& lists) const
{
    lists.clear();
    // The lists are sized to ActionCount even when nothing is loaded, so callers can index them by
    // action.
    lists.resize(ActionCount);
    if (!m_Loaded) return;
    std::vector<uint8_t> state;
    CaptureState(state, true);
    const uint8_t mask = CurrentMask(false);
    const int n = FindNode(state, mask, 0);
    if (n < 0) return;
    std::set<uint16_t> taken;
    for (const Move& move : m_Nodes[n].Moves) {
        // Looked up including removed objects, so an entry can name an object that is already
        // removed.
        const CBaseSceneObject::Ptr clicked = SlotObject(move.Clicked, true);
        const Node& target = m_Nodes[move.Target];
        // Each move goes into at most one list, the first that fits in this order: held object,
        // taken slot, complete target, minigame, then a target with a scene bit the current mask
        // lacks. A move that fits none is not listed.
        if (move.Held != CLevelSlots::kNone) {
            lists[ActionCanApply].emplace_back(SlotObject(move.Held, true), clicked);
        } else if (move.Taken != CLevelSlots::kNone) {
            // A taken slot is listed once, with the first move that takes it.
            if (taken.insert(move.Taken).second) lists[ActionTaken].emplace_back(clicked, SlotObject(move.Taken, true));
        } else if (target.Complete) {
            lists[ActionCompleteLevel].emplace_back(clicked, nullptr);
        } else if (move.Kind & kMinigame) {
            lists[ActionMinigame].emplace_back(clicked, nullptr);
        } else if (target.Mask & ~mask) {
            lists[ActionMiniscene].emplace_back(clicked, nullptr);
        }
    }
}

}  // namespace hobe
