/*
 * Declares the quest model to the binding library inside a namespace the caller supplies, without
 * installing it. The model covers tree nodes, quests, levels, scenes, scene objects, state groups,
 * areas and their points. Returned pointers get a result policy that decides their reference:
 * Counted for objects the model still owns, NewCounted for fresh objects whose single reference
 * Release hands over, and KeepsFirstArgument for a clip's objects. Each list type gets a pair of
 * cursor classes in a nested namespace named after its owner, which is then merged in. Free
 * functions cover formatting, level start, child loading, clip helpers and the tree-node table.
 */
#include "quest/ModelLuaRegistration.h"

#include <string>
#include <utility>

#include <boost/intrusive_ptr.hpp>

#include "anim/Clip.h"
#include "anim/ClipObject.h"
#include "core/SettingsGroup.h"
#include "platform/system/Format.h"
#include "quest/Area.h"
#include "quest/AreaPoint.h"
#include "quest/ClipObject.h"
#include "quest/EditorSelection.h"
#include "quest/ImageObject.h"
#include "quest/Level.h"
#include "quest/LevelStart.h"
#include "quest/LuaResultPolicies.h"
#include "quest/Object.h"
#include "quest/ObjectsBox.h"
#include "quest/Quest.h"
#include "quest/Scene.h"
#include "quest/SceneGroup.h"
#include "quest/SceneObject.h"
#include "quest/SceneObjectFactory.h"
#include "quest/TreeNodeTable.h"
#include "script/IteratorDeclarations.h"
#include "script/Lua.h"
#include "script/PairDeclaration.h"
#include "script/Quillet.h"

namespace hobe {
namespace {

using quillet::Overload;
using quillet::impl::PolicyPtr;
using Vec = vorn::misc::Vector<float>;

// These short names keep the long method tables readable. Each call returns a new policy object.
PolicyPtr Counted()
{
    return CountedResult();
}
PolicyPtr NewCounted()
{
    return NewCountedResult();
}

// The reference the holder had is now the caller's.
template <class T>
T* Release(boost::intrusive_ptr<T> object)
{
    // detach hands out the raw pointer without lowering the count, so the caller now owns one
    // reference. Every binding that returns this must use NewCounted, which adopts exactly that
    // reference.
    return object.detach();
}

// The cursors of one list: "Get" (a changeable and a constant overload),
// "Next" and "IsEnd". Their objects keep the owner of the list alive; an
// element comes out counted, as a holder copy where the element's class has
// a holder class, else as a counted pointer.
template <class List, bool kHolderCopies>
void DeclareCursors(quillet::Namespace& nested, const char* name, const char* constName)
{
    using Cursor = vorn::misc::CGenericIterator<List>;
    using ConstCursor = vorn::misc::CConstGenericIterator<List>;
    using Element = typename List::value_type;
    using T = typename Element::element_type;

    // The cursor's Lua class name is the one given, so each list type needs distinct names.
    quillet::Class<Cursor> cursor(name);
    cursor.KeepsSourceAlive();
    // kHolderCopies chooses how the mutable Get returns its element. With it, Get returns the
    // element by value as a holder copy. Without it, Get returns a raw pointer that Counted gives
    // its own reference.
    if constexpr (kHolderCopies) {
        cursor.Method(
            "Get", +[](Cursor& c) -> Element { return quillet::impl::CursorElement(c, "Get"); });
    } else {
        cursor.Method(
            "Get", +[](Cursor& c) -> T* { return quillet::impl::CursorElement(c, "Get").get(); }, Counted());
    }
    // The constant overload always returns a counted const pointer, even for lists whose mutable
    // Get returns holders.
    cursor.Method(
        "Get", +[](const Cursor& c) -> const T* { return quillet::impl::CursorElement(c, "Get").get(); }, Counted());
    cursor.Method(
        "Next", +[](Cursor& c) {
            // The element is fetched through CursorElement and discarded before advancing, so Next
            // goes through the same path as Get.
            quillet::impl::CursorElement(c, "Next");
            c.Next();
        });
    cursor.Method(
        "IsEnd", +[](const Cursor& c) { return c.IsEnd(); });
    nested.AddClass(std::move(cursor));

    quillet::Class<ConstCursor> constCursor(constName);
    constCursor.KeepsSourceAlive();
    // The constant cursor has only the pointer form of Get, because its elements cannot be handed
    // out as changeable holders.
    constCursor.Method(
        "Get",
        +[](const ConstCursor& c) -> const T* { return quillet::impl::CursorElement(c, "Get").get(); }, Counted());
    constCursor.Method(
        "Next", +[](ConstCursor& c) {
            quillet::impl::CursorElement(c, "Next");
            c.Next();
        });
    constCursor.Method(
        "IsEnd", +[](const ConstCursor& c) { return c.IsEnd(); });
    nested.AddClass(std::move(constCursor));
}

void DeclareQuest(quillet::Namespace& hobe)
{
    using Q = CQuest;
    // Each overloaded member is bound twice, once per signature selected by Overload. The script
    // side sees both under one name. GetLevelById returns a level the quest still owns, so it is
    // counted.
    hobe.AddClass(quillet::Class<Q>("CQuest")
                      .Base<CTreeNode>()
                      .Constructor<>()
                      .ExplicitConstructor<const Q&>()
                      .Method("Load", &Q::Load)
                      // Failures are logged; scripts get no result.
                      .Method(
                          "Save", +[](const Q& quest, const std::wstring& fileName) { quest.Save(fileName); })
                      .Method("EnumLevels", &Q::EnumLevels)
                      .Method("GetLevels", Overload<Q::LevelIterator()>(&Q::GetLevels))
                      .Method("GetLevels", Overload<Q::ConstLevelIterator() const>(&Q::GetLevels))
                      .Method("GetLevelById", &Q::GetLevelById, Counted())
                      .Method("InsertLevel", &Q::InsertLevel)
                      .Method("RemoveLevel", &Q::RemoveLevel));
}

void DeclareLevel(quillet::Namespace& hobe)
{
    using L = CLevel;
    // The enumerators are cast to int so scripts receive plain numbers. Clone pairs Release with
    // NewCounted, so the new level ends up with exactly the one reference its Lua value holds.
    hobe.AddClass(quillet::Class<L>("CLevel")
                      .Base<CTreeNode>()
                      .Constructor<>()
                      .ExplicitConstructor<const L&>()
                      .Constant("SoundMovingToABox", int(L::SoundMovingToABox))
                      .Constant("SoundOpenScene", int(L::SoundOpenScene))
                      .Constant("ScriptLevel", int(L::ScriptLevel))
                      .Constant("ScriptStart", int(L::ScriptStart))
                      .Constant("ScriptCount", int(L::ScriptCount))
                      .Method("GetSceneById", &L::GetSceneById, Counted())
                      .Method(
                          "Clone", +[](const L& level) { return Release(level.Clone()); }, NewCounted())
                      .Method("UpdateLinks", &L::UpdateLinks)
                      .Method("EnumScenes", &L::EnumScenes)
                      .Method("GetId", &L::GetId)
                      .Method("SetId", &L::SetId)
                      .Method("InsertScene", &L::InsertScene)
                      .Method("RemoveScene", &L::RemoveScene)
                      .Method("GetScenes", Overload<L::SceneIterator()>(&L::GetScenes))
                      .Method("GetScenes", Overload<L::ConstSceneIterator() const>(&L::GetScenes))
                      .Method("GetSound", &L::GetSound)
                      .Method("SetSound", &L::SetSound)
                      .Method("RemoveObject", &L::RemoveObject)
                      .Method("GetLuaScript", &L::GetLuaScript)
                      .Method("SetLuaScript", &L::SetLuaScript)
                      .Method("RunStartLevelScript", &L::RunStartLevelScript)
                      .Method("RunLevelScript", &L::RunLevelScript)
                      .Method("SetShowChildSceneAreas", &L::SetShowChildSceneAreas)
                      .Method("GetShowChildSceneAreas", &L::GetShowChildSceneAreas)
                      .Method("UpdateHint", &L::UpdateHint)
                      .Method("SetHints", &L::SetHints)
                      .Method("UpdateFocusedObject", &L::UpdateFocusedObject)
                      .Method("FindObjectById", &L::FindObjectById, Counted())
                      .Method("Load", &L::Load)
                      .Method("Save", &L::Save));
}

void DeclareScene(quillet::Namespace& hobe)
{
    using S = CScene;
    // The two GetObjects and GetChilds overloads both return iterators over
    // CBaseSceneObject::List. That is why their cursors are declared under CSceneGroup.
    // GetParentLevel and the IsContent lookups return pointers into the model, so they are
    // counted.
    hobe.AddClass(quillet::Class<S>("CScene")
                      .Base<CTreeNode>()
                      .Constructor<>()
                      .Constant("FlagMainScene", int(S::FlagMainScene))
                      .Constant("FlagSceneInNewWindow", int(S::FlagSceneInNewWindow))
                      .Method("Draw", &S::Draw)
                      .Method("DrawInEditor", &S::DrawInEditor)
                      .Method("DrawGame", &S::DrawGame)
                      .Method("Update", &S::Update)
                      .Method("GetOffset", &S::GetOffset)
                      .Method("SetOffset", &S::SetOffset)
                      .Method("GetSize", &S::GetSize)
                      .Method("SetSize", &S::SetSize)
                      .Method("GetId", &S::GetId)
                      .Method("SetId", &S::SetId)
                      .Method("UpdateTotalChildList", &S::UpdateTotalChildList)
                      .Method("InsertObject", &S::InsertObject)
                      .Method("RemoveObject", &S::RemoveObject)
                      .Method("EnumObjects", &S::EnumObjects)
                      .Method("GetObjects", Overload<S::ObjectIterator()>(&S::GetObjects))
                      .Method("GetObjects", Overload<S::ConstObjectIterator() const>(&S::GetObjects))
                      .Method("EnumChilds", &S::EnumChilds)
                      .Method("GetChilds", Overload<S::ObjectIterator()>(&S::GetChilds))
                      .Method("GetChilds", Overload<S::ConstObjectIterator() const>(&S::GetChilds))
                      .Method("EnumAreas", &S::EnumAreas)
                      .Method("GetAreas", Overload<S::AreaIterator()>(&S::GetAreas))
                      .Method("GetAreas", Overload<S::ConstAreaIterator() const>(&S::GetAreas))
                      // Areas have no holder class: the list takes its own reference.
                      .Method(
                          "InsertArea",
                          +[](S& scene, CArea* area, const CArea* reference) {
                              // A nil area is ignored rather than inserted.
                              if (area) scene.InsertArea(S::AreaPtr(area), reference);
                          })
                      .Method("RemoveArea", &S::RemoveArea)
                      .Method("RaiseFlag", &S::RaiseFlag)
                      .Method("ClearFlag", &S::ClearFlag)
                      .Method("ReadFlag", &S::ReadFlag)
                      .Method("GetFlags", &S::GetFlags)
                      .Method("SetFlags", &S::SetFlags)
                      .Method("GetScript", &S::GetScript)
                      .Method("SetScript", &S::SetScript)
                      .Method("GetParentLevel", &S::GetParentLevel, Counted())
                      .Method("SetParentLevel", &S::SetParentLevel)
                      .Method("IsContentObject", &S::IsContentObject, Counted())
                      .Method("IsContentArea", &S::IsContentArea, Counted()));
}

void DeclareBaseSceneObject(quillet::Namespace& hobe)
{
    using B = CBaseSceneObject;
    // No constructor is bound, so scripts obtain these objects from scenes, groups, the child
    // loader or Clone. The flag constants are cast to int for scripts. The RaiseFlag and
    // RaiseObjectFlag lambdas pass only the flags argument.
    hobe.AddClass(quillet::Class<B>("CBaseSceneObject")
                      .Base<CTreeNode>()
                      .Constant("FlagSelected", int(B::FlagSelected))
                      .Constant("FlagNoDrag", int(B::FlagNoDrag))
                      .Constant("FlagInvisible", int(B::FlagInvisible))
                      .Constant("FlagExpanded", int(B::FlagExpanded))
                      .Constant("ScriptMouseClick", int(B::ScriptMouseClick))
                      .Constant("ScriptMouseEnter", int(B::ScriptMouseEnter))
                      .Constant("ScriptMouseLeave", int(B::ScriptMouseLeave))
                      .Constant("ScriptInventoryClick", int(B::ScriptInventoryClick))
                      .Constant("ScriptCount", int(B::ScriptCount))
                      .Constant("ObjectFlagDisable", int(B::ObjectFlagDisable))
                      .Constant("ObjectFlagHidden", int(B::ObjectFlagHidden))
                      .Constant("ObjectFlagRemoved", int(B::ObjectFlagRemoved))
                      .Constant("ObjectFlagDoNotNeed", int(B::ObjectFlagDoNotNeed))
                      .Constant("ObjectCanAlwaysTake", int(B::ObjectCanAlwaysTake))
                      .Constant("ObjectType", int(B::ObjectType))
                      .Constant("GroupType", int(B::GroupType))
                      .Method("GetSize", &B::GetSize)
                      .Method("GetPos", &B::GetPos)
                      .Method("GetAngle", &B::GetAngle)
                      .Method("SetSize", &B::SetSize)
                      .Method("SetPos", &B::SetPos)
                      .Method("SetAngle", &B::SetAngle)
                      .Method("GetColor", &B::GetColor)
                      .Method("SetColor", &B::SetColor)
                      .Method("GetId", &B::GetId)
                      // A copy: a text a script keeps outlives the object.
                      .Method(
                          "GetIdRef", +[](const B& object) { return object.GetIdRef(); })
                      .Method("SetId", &B::SetId)
                      .Method("GetHint", &B::GetHint)
                      .Method("SetHint", &B::SetHint)
                      .Method("Update", &B::Update)
                      .Method("Draw", &B::Draw)
                      .Method("DrawGame", &B::DrawGame)
                      .Method("DoDrawForEditor", &B::DoDrawForEditor)
                      .Method("GetPoly", &B::GetPoly)
                      .Method("GetType", &B::GetType)
                      .Method("GetParentGroup", &B::GetParentGroup, Counted())
                      .Method("SetParentGroup", &B::SetParentGroup)
                      .Method("IsParentGroupVisible", &B::IsParentGroupVisible)
                      .Method(
                          "RaiseFlag", +[](B& object, int flags) { object.RaiseFlag(flags); })
                      .Method("ClearFlag", &B::ClearFlag)
                      .Method("ReadFlag", &B::ReadFlag)
                      .Method("GetFlags", &B::GetFlags)
                      .Method("SetFlags", &B::SetFlags)
                      .Method("GetLuaScript", &B::GetLuaScript)
                      .Method("SetLuaScript", &B::SetLuaScript)
                      .Method(
                          "RaiseObjectFlag", +[](B& object, int flags) { object.RaiseObjectFlag(flags); })
                      .Method("ClearObjectFlag", &B::ClearObjectFlag)
                      .Method("ReadObjectFlag", &B::ReadObjectFlag)
                      .Method("GetObjectFlags", &B::GetObjectFlags)
                      .Method("SetObjectFlags", &B::SetObjectFlags)
                      .Method(
                          "Clone", +[](const B& object) { return Release(object.Clone()); }, NewCounted())
                      .Method("Save", &B::Save)
                      .Method("Load", &B::Load));
}

void DeclareSceneGroup(quillet::Namespace& hobe)
{
    using G = CSceneGroup;
    // Only the CSceneGroup class is declared here. Its states use the CBaseSceneObject::List
    // cursors declared in DeclareCursorBatches.
    hobe.AddClass(
        quillet::Class<G>("CSceneGroup")
            .Base<CBaseSceneObject>()
            .Constructor<>()
            .Method("RemoveChild", &G::RemoveChild)
            // A refused state (the group itself, a group holding this one) is logged.
            .Method(
                "InsertChild",
                +[](G& group, const G::Ptr& state, const CBaseSceneObject* reference) {
                    // The result of InsertChild is dropped, so scripts get nothing back.
                    group.InsertChild(state, reference);
                })
            .Method("EnumChilds", &G::EnumChilds)
            .Method("GetChilds", Overload<G::Iterator()>(&G::GetChilds))
            .Method("GetChilds", Overload<G::ConstIterator() const>(&G::GetChilds))
            .Method(
                "RaiseFlag", +[](G& group, int flags) { group.RaiseFlag(flags); })
            .Method("ClearFlag", &G::ClearFlag)
            .Method("ReadFlag", &G::ReadFlag)
            .Method("GetFlags", &G::GetFlags)
            .Method("SetFlags", &G::SetFlags)
            .Method("IsCurrent", &G::IsCurrent)
            .Method("SetCurrent", &G::SetCurrent)
            .Method("SetCurrentByNumber", &G::SetCurrentByNumber)
            .Method("GetFirstVisibleState", &G::GetFirstVisibleState)
            .Method("FindState", &G::FindState)
            .Method("GetStateById", &G::GetStateById, Counted()));
}

void DeclareSceneObjects(quillet::Namespace& hobe)
{
    using SO = CSceneObject;
    // CSceneObject has no bound constructor. Scripts create its concrete subclasses below.
    hobe.AddClass(quillet::Class<SO>("CSceneObject")
                      .Base<CBaseSceneObject>()
                      .Method("GetSound", &SO::GetSound)
                      .Method("SetSound", &SO::SetSound));

    using O = CObject;
    // For CObject, the script name "SetPos" is bound to SetOffset, and it hides the base class's
    // SetPos for these objects.
    hobe.AddClass(quillet::Class<O>("CObject")
                      .Base<CSceneObject>()
                      .Method(
                          "SetPos", +[](O& object, const Vec& pos) { object.SetOffset(pos); })
                      .Method("GetSize", &O::GetSize)
                      .Method("SetSize", &O::SetSize));

    using I = CImageObject;
    hobe.AddClass(quillet::Class<I>("CImageObject")
                      .Base<CObject>()
                      .Constructor<>()
                      .Method("SetTextureId", &I::SetTextureId)
                      .Method("GetImageSize", &I::GetImageSize)
                      .Method("PlayFromStart", &I::PlayFromStart)
                      .Method("GetTotalTime", &I::GetTotalTime));

    using C = CClipObject;
    hobe.AddClass(quillet::Class<C>("CClipObject")
                      .Base<CObject>()
                      .Constructor<>()
                      .Method("SetClipId", &C::SetClipId)
                      .Method("GetClipSize", &C::GetClipSize)
                      .Method("GetClipTime", Overload<float() const>(&C::GetClipTime))
                      .Method("Play", &C::Play)
                      .Method("Stop", &C::Stop)
                      .Method("Pause", &C::Pause)
                      .Method("DisableSounds", &C::DisableSounds)
                      .Method("UseAlpha", &C::UseAlpha)
                      .Method("IsUsingAlpha", &C::IsUsingAlpha));
}

void DeclareAreas(quillet::Namespace& hobe)
{
    using A = CArea;
    // CArea derives from CSceneObject, so areas have the scene-object methods and sound.
    hobe.AddClass(quillet::Class<A>("CArea")
                      .Base<CSceneObject>()
                      .Constructor<>()
                      .Method("PointIsNearToContour", &A::PointIsNearToContour)
                      // The point comes in a holder: it stays valid after it left the area.
                      .Method(
                          "GetNearestPoint",
                          +[](const A& area, const Vec& p) {
                              // The lookup yields a raw point pointer, which scripts must not keep
                              // as it is.
                              const std::pair<bool, CAreaPoint*> nearest = area.GetNearestPoint(p);
                              // Converting the point to PointPtr takes a counted reference. The
                              // pair type is declared as "BoolAreaPointPair" in DeclarePairs.
                              return std::pair<bool, A::PointPtr>(nearest.first, nearest.second);
                          })
                      .Method("UpdatePosition", &A::UpdatePosition)
                      .Method("InsertPoint", &A::InsertPoint)
                      .Method("RemovePoint", &A::RemovePoint)
                      .Method("EnumPoints", &A::EnumPoints)
                      .Method("GetPoints", Overload<A::PointIterator()>(&A::GetPoints))
                      .Method("GetPoints", Overload<A::ConstPointIterator() const>(&A::GetPoints)));

    using P = CAreaPoint;
    // CAreaPoint is declared without a base. GetPos is wrapped in a lambda so scripts receive a
    // copy of the position.
    hobe.AddClass(quillet::Class<P>("CAreaPoint")
                      .ExplicitConstructor<const Vec&>()
                      .Method(
                          "GetPos", +[](const P& point) { return point.GetPos(); })
                      .Method("SetPos", &P::SetPos));
}

void DeclareHolders(quillet::Namespace& hobe)
{
    // The holder classes let scripts store counted references to each type. Their element types
    // must already be declared.
    hobe.AddClass(quillet::DeclareIntrusivePtr<CLevel>("CLevelPtrT"));
    hobe.AddClass(quillet::DeclareIntrusivePtr<CScene>("CScenePtrT"));
    hobe.AddClass(quillet::DeclareIntrusivePtr<CBaseSceneObject>("CBaseSceneObjectPtrT"));
    hobe.AddClass(quillet::DeclareIntrusivePtr<CSceneObject>("CSceneObjectPtrT"));
    hobe.AddClass(quillet::DeclareIntrusivePtr<CSceneGroup>("CSceneGroupPtrT"));
    hobe.AddClass(quillet::DeclareIntrusivePtr<CAreaPoint>("CAreaPointPtrT"));
}

void DeclarePairs(quillet::Namespace& hobe)
{
    // These pairs are the script-visible return types of methods that yield two values.
    hobe.AddClass(quillet::DeclarePair<std::pair<bool, std::string>>("BoolStringPair"));
    hobe.AddClass(quillet::DeclarePair<std::pair<bool, CArea::PointPtr>>("BoolAreaPointPair"));
}

void DeclareCursorBatches(quillet::Namespace& hobe)
{
    // Each list's cursors go into a namespace named after the class they belong to, and that
    // namespace is merged into hobe.
    quillet::Namespace quest("CQuest");
    DeclareCursors<CQuest::Levels, true>(quest, "LevelIteratorT", "ConstLevelIteratorT");
    hobe.Merge(quest);

    quillet::Namespace level("CLevel");
    DeclareCursors<CLevel::Scenes, true>(level, "SceneIteratorT", "ConstSceneIteratorT");
    hobe.Merge(level);

    // The object and total-child lists of a scene and the states of a group.
    quillet::Namespace group("CSceneGroup");
    DeclareCursors<CBaseSceneObject::List, true>(group, "GroupChildIteratorT", "ConstGroupChildIteratorT");
    hobe.Merge(group);

    // A scene's areas are a list of their own kind.
    quillet::Namespace scene("CScene");
    // false makes Get return counted raw pointers, because areas have no holder class.
    DeclareCursors<CScene::Areas, false>(scene, "AreaIteratorT", "ConstAreaIteratorT");
    hobe.Merge(scene);

    quillet::Namespace area("CArea");
    DeclareCursors<CArea::Points, true>(area, "PointIteratorT", "ConstPointIteratorT");
    hobe.Merge(area);
}

// An "object" element by its type, a "group" element as a group; nothing for
// any other element.
CBaseSceneObject* LoadSceneChild(const vorn::core::CSettingsGroup& element, bool structureOnly)
{
    // The names are built once and compared with the element's id.
    static const std::wstring objectName = L"object", groupName = L"group";
    // The factory's reference is released to the caller. The "LoadSceneChild_" binding adopts it
    // through NewCounted.
    if (element.GetId() == objectName) return Release(CSceneObjectFactory::Create(element, structureOnly));
    if (element.GetId() != groupName) return nullptr;
    boost::intrusive_ptr<CSceneGroup> group(new CSceneGroup);
    // The group loads its contents before its reference is released, so the script receives a
    // filled group.
    group->Load(element, structureOnly);
    return Release(group);
}

float GetClipTime(const vorn::misc::anim::CClip* clip)
{
    // A null clip gives 0 rather than calling into the clip.
    return clip ? CClipObject::GetClipTime(*clip) : 0.0f;
}

vorn::misc::anim::CClipObject* GetClipObjectById(vorn::misc::anim::CClip* clip, const std::string& id)
{
    if (!clip) return nullptr;
    // This is a linear search, and the first object with a matching id wins. No match, like a null
    // clip, gives null.
    for (vorn::misc::anim::CClipObject* object : clip->GetObjects()) {
        if (object->GetId() == id) return object;
    }
    return nullptr;
}

// The scripts' formats are formatted into a buffer of 1,023 characters with
// its terminator: a longer text is cut to 1,022.
constexpr size_t kMaxFormattedLength = 1022;

std::wstring StringFormatInts(const std::wstring& format, int a, int b)
{
    // Both integers are passed as format arguments in their given order.
    const platform::FormatArg args[] = {a, b};
    return platform::FormatWideArgs(format, args, 2, nullptr, kMaxFormattedLength);
}

std::wstring StringFormatText(const std::wstring& format, const std::wstring& s)
{
    const platform::FormatArg args[] = {s};
    return platform::FormatWideArgs(format, args, 1, nullptr, kMaxFormattedLength);
}

void DeclareFunctions(quillet::Namespace& hobe)
{
    // Both overloads are registered under the one name "StringFormat", one taking two integers and
    // one taking a text.
    hobe.AddFunction(quillet::Function("StringFormat", &StringFormatInts));
    hobe.AddFunction(quillet::Function("StringFormat", &StringFormatText));
    // StartLevel is bound as it stands, so scripts can start a level in any state they hold.
    hobe.AddFunction(quillet::Function("StartLevel", &StartLevel));
    hobe.AddFunction(quillet::Function("LoadSceneChild_", &LoadSceneChild, NewCounted()));
    hobe.AddFunction(quillet::Function(
        "OnClose", +[](vorn::lua::CLua* lua) { return lua && lua->CallLuaFunction<bool>("quest.OnClose"); }));
    hobe.AddFunction(quillet::Function(
        "FindObjectInventCondition",
        +[](CBaseSceneObject* object) { return dynamic_cast<CSceneObject*>(FindObjectInventCondition(object).get()); },
        Counted()));
    hobe.AddFunction(quillet::Function("GetClipTime", &GetClipTime));
    hobe.AddFunction(
        quillet::Function("Clip_GetObjectById", &GetClipObjectById, KeepsFirstArgument()));
    hobe.AddFunction(quillet::Function("TreeNodeToInt", &CTreeNodeTable::TreeNodeToInt));
    // The node comes from the table by pointer, so it is counted like the other lookups.
    hobe.AddFunction(quillet::Function("IntToIntTreeNode", &CTreeNodeTable::IntToTreeNode, Counted()));
    hobe.AddFunction(quillet::Function("SincSelection", &SincSelection));
    hobe.AddFunction(quillet::Function("SincGroupSelection", &SincGroupSelection));
}

}  // namespace

// Classes enter the batch after their bases.
void DeclareModelForLua(quillet::Namespace& hobe)
{
    // CTreeNode is declared first with CRefCountedObj as its base, because every model class below
    // derives from it.
    hobe.AddClass(quillet::Class<CTreeNode>("CTreeNode").Base<vorn::misc::CRefCountedObj>());
    DeclareQuest(hobe);
    DeclareLevel(hobe);
    DeclareScene(hobe);
    DeclareBaseSceneObject(hobe);
    DeclareSceneGroup(hobe);
    DeclareSceneObjects(hobe);
    DeclareAreas(hobe);
    DeclareHolders(hobe);
    DeclarePairs(hobe);
    DeclareCursorBatches(hobe);
    // The functions come last, after every class they take or return has been declared.
    DeclareFunctions(hobe);
}

}  // namespace hobe
