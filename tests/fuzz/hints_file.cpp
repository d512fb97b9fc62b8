// Hints files: the bytes read as "hints/L1" by the hint reader of a small
// level (a main scene with three always-takeable objects, a plain one and an
// area; a pop-up scene with one object: six slots), whose three questions
// are then asked in the start situation and with one object taken. A file
// the reader keeps must write back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/system/Folders.h"
#include "quest/Area.h"
#include "quest/Level.h"
#include "quest/LevelHints.h"
#include "quest/Object.h"
#include "quest/ObjectsBox.h"
#include "quest/Scene.h"
#include "tests/fuzz/support/GameFolder.h"

using hobe::CBaseSceneObject;
using hobe::CLevelHints;

namespace {

// Matches the level built below: objects a to d and the area "door" in the main scene, plus e in
// the pop-up, six in all; Parse and Write both take it.
constexpr unsigned kSlots = 6;

class Item : public hobe::CObject {
public:
    explicit Item(const std::wstring& id) { SetId(id); }
    // Clone returns a copy of the same concrete type.
    Ptr Clone() const override { return Ptr(new Item(*this)); }
};

// The box receives the object taken in the second round of questions.
struct Level {
    boost::intrusive_ptr<hobe::CLevel> level{new hobe::CLevel};
    boost::intrusive_ptr<hobe::CObjectsBox> box{new hobe::CObjectsBox};
};

Level& TheLevel()
{
    // Built once and shared by every input. The current folder becomes the game folder so that the
    // relative "hints/L1" resolves inside it.
    static Level* const made = [] {
        const std::filesystem::path game = vorn::fuzz::PrepareGameFolder();
        std::filesystem::create_directories(game / "hints");
        platform::SetCurrentFolder(game.string());
        auto* l = new Level;
        l->level->SetId(L"L1");
        hobe::CScene::Ptr main(new hobe::CScene), popUp(new hobe::CScene);
        main->SetId(L"main");
        popUp->SetId(L"box");
        popUp->SetFlags(hobe::CScene::FlagSceneInNewWindow);
        const CBaseSceneObject* last = nullptr;
        // Each object goes after the previous one, keeping the order a, b, c, d; only d lacks
        // ObjectCanAlwaysTake.
        for (const wchar_t* id : {L"a", L"b", L"c", L"d"}) {
            CBaseSceneObject::Ptr o(new Item(id));
            if (id[0] != L'd') o->SetObjectFlags(CBaseSceneObject::ObjectCanAlwaysTake);
            main->InsertObject(o, last);
            last = o.get();
        }
        boost::intrusive_ptr<hobe::CArea> area(new hobe::CArea);
        area->SetId(L"door");
        main->InsertArea(area, nullptr);
        popUp->InsertObject(new Item(L"e"), nullptr);
        l->level->InsertScene(main, nullptr);
        l->level->InsertScene(popUp, main.get());
        return l;
    }();
    return *made;
}

void Ask(const CLevelHints& hints)
{
    hints.GetHintObject();
    CLevelHints::Objects take;
    hints.GetPossibleTakeObjects(take);
    CLevelHints::ObjectsActions actions;
    hints.GetObjectActions(actions);
    // Whatever the file held, even a file that was not loaded, the actions answer must have
    // exactly ActionCount entries.
    if (actions.size() != CLevelHints::ActionCount) std::abort();
}

// Everything is little-endian: slots and node count as two 16-bit halves each, e.g. six slots
// gives 06 00 00 00; then per node a mask byte, a complete byte, its state bytes, a 16-bit move
// count, and per move a kind byte and four 16-bit fields.
std::string Write(const std::vector<CLevelHints::Node>& nodes, unsigned slots)
{
    std::string out;
    auto u8 = [&](unsigned v) { out.push_back(static_cast<char>(v & 0xFF)); };
    auto u16 = [&](unsigned v) {
        u8(v);
        u8(v >> 8);
    };
    u16(slots & 0xFFFF);
    u16(slots >> 16);
    u16(nodes.size() & 0xFFFF);
    u16(static_cast<unsigned>(nodes.size() >> 16));
    for (const CLevelHints::Node& node : nodes) {
        u8(node.Mask);
        u8(node.Complete ? 1 : 0);
        for (uint8_t byte : node.State) u8(byte);
        u16(static_cast<unsigned>(node.Moves.size()));
        for (const CLevelHints::Move& m : node.Moves) {
            u8(m.Kind);
            u16(m.Clicked);
            u16(m.Held);
            u16(m.Target);
            u16(m.Taken);
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Level& l = TheLevel();
    std::vector<CLevelHints::Node> nodes;
    size_t offset = 0;
    std::string fault;
    const bool parsed = CLevelHints::Parse(data, size, kSlots, nodes, offset, fault);
    if (parsed) {
        // An accepted file has exactly one spelling, so trailing bytes or any other encoding that
        // Write would not reproduce aborts here.
        if (Write(nodes, kSlots) != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
    } else if (offset > size || fault.empty() || !nodes.empty()) {
        std::abort();
    }
    {
        // Truncation keeps no tail of a longer earlier input; the scope closes the file before the
        // hints read it.
        std::ofstream file("hints/L1", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!file) std::abort();
    }
    const CLevelHints::Ptr hints(new CLevelHints(l.level.get(), l.box.get(), nullptr));
    // The reader must agree with Parse on the same bytes.
    if (hints->IsLoaded() != parsed) std::abort();
    Ask(*hints);
    CBaseSceneObject* a = l.level->FindObjectById(L"a", false, true);
    a->SetObjectFlags(CBaseSceneObject::ObjectCanAlwaysTake | CBaseSceneObject::ObjectFlagRemoved);
    l.box->InsertObject(a, nullptr);
    Ask(*hints);
    // The level is shared, so the start situation is restored for the next input.
    l.box->Clear();
    a->SetObjectFlags(CBaseSceneObject::ObjectCanAlwaysTake);
    return 0;
}
