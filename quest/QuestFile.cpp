// Reading and writing "properties/quest.xml": the Load and Save of every
// model class. The object classes between the base and the kinds of the file
// (scene object, object) read and write their attributes on the element they
// are given; the kinds make their elements ("object", "group", "area").
#include <algorithm>
#include <vector>

#include "core/Settings.h"
#include "core/XmlElement.h"
#include "core/XmlWriter.h"
#include "quest/Area.h"
#include "quest/ClipObject.h"
#include "quest/ImageObject.h"
#include "quest/Level.h"
#include "quest/Quest.h"
#include "quest/QuestReader.h"
#include "quest/QuestWriter.h"
#include "quest/Scene.h"
#include "quest/SceneGroup.h"
#include "quest/SceneObjectFactory.h"

namespace hobe {

using vorn::core::CSettingsGroup;
using vorn::core::SettingsGroupPtr;
using vorn::misc::CXmlElement;

namespace {

// Relative path handed to the settings loader; the same string names the file in the log lines of
// the load.
const wchar_t kQuestFile[] = L"properties/quest.xml";

// Attribute and element names as the settings tree is searched for them.
const std::wstring kId = L"id";
const std::wstring kObjectFlags = L"object_flags";
const std::wstring kHint = L"hint";
const std::wstring kEditorFlags = L"editor_flags";
// Indexed by script slot and read in slot order, so these names stay in step with
// kObjectScriptNames.
const std::wstring kObjectScripts[CBaseSceneObject::ScriptCount] = {L"s1", L"s2", L"s3", L"s4"};
const std::wstring kSound = L"sound";
const std::wstring kOffset = L"offset";
const std::wstring kAngle = L"angle";
const std::wstring kSize = L"size";
const std::wstring kImageId = L"image_id";
const std::wstring kClipId = L"clip_id";
const std::wstring kColor = L"color";
const std::wstring kUseAlpha = L"use_alpha";
// The level's slots as read by index; the writer names ScriptLevel as s1 and ScriptStart as s2
// explicitly.
const std::wstring kLevelScripts[CLevel::ScriptCount] = {L"s1", L"s2"};
const std::wstring kLevelSounds[CLevel::SoundCount] = {L"sound1", L"sound2"};
const std::wstring kFlags = L"flags";
const std::wstring kScript = L"script";
const std::wstring kLevel = L"level";
const std::wstring kScene = L"scene";
const std::wstring kObjects = L"objects";
const std::wstring kObject = L"object";
const std::wstring kGroup = L"group";
const std::wstring kAreas = L"areas";
const std::wstring kArea = L"area";
const std::wstring kPoint = L"point";

// Narrow twins of kObjectScripts, because the writer takes char names while the reader searches
// with wide strings.
const char* const kObjectScriptNames[CBaseSceneObject::ScriptCount] = {"s1", "s2", "s3", "s4"};

}  // namespace

void CBaseSceneObject::Save(CXmlElement& element, bool structureOnly) const
{
    // Object flags, id and hint are the structure part, so they are written even when
    // structureOnly is set.
    element.Attr("object_flags", m_ObjectFlags);
    CQuestWriter::WriteText(element, "id", m_Id);
    CQuestWriter::WriteText(element, "hint", m_Hint);
    if (structureOnly) return;
    // The selection bit is never stored: flags of FlagSelected plus other bits are written as just
    // the other bits.
    element.Attr("editor_flags", m_Flags & ~FlagSelected);
    for (int i = 0; i < ScriptCount; ++i) CQuestWriter::WriteScript(element, kObjectScriptNames[i], m_Scripts[i]);
}

void CBaseSceneObject::Load(const CSettingsGroup& element, bool structureOnly)
{
    // Reset before reading, so an absent attribute gives 0 rather than the previous value; the id,
    // by contrast, keeps its old value when absent.
    m_ObjectFlags = 0;
    CQuestReader::ReadInt(element, kObjectFlags, m_ObjectFlags);
    CQuestReader::ReadText(element, kId, m_Id);
    m_Hint.clear();
    CQuestReader::ReadText(element, kHint, m_Hint);
    if (structureOnly) return;
    int flags = 0;
    CQuestReader::ReadInt(element, kEditorFlags, flags);
    // Cleared on load too, so a file cannot bring an object back already selected.
    m_Flags = flags & ~FlagSelected;
    for (int i = 0; i < ScriptCount; ++i) CQuestReader::ReadScript(element, kObjectScripts[i], m_Scripts[i]);
}

void CSceneGroup::Save(CXmlElement& parent, bool structureOnly) const
{
    // The group makes its own element; each state then adds its element inside it, after the
    // group's attributes.
    CXmlElement element(parent, "group");
    CBaseSceneObject::Save(element, structureOnly);
    for (const Ptr& state : m_States) state->Save(element, structureOnly);
}

void CSceneGroup::Load(const CSettingsGroup& element, bool structureOnly)
{
    CBaseSceneObject::Load(element, structureOnly);
    // The walk starts at the first object child and follows every later sibling; a null result
    // from the factory is skipped.
    for (SettingsGroupPtr child = element.GetChildRef(kObject, true); child; child = child->GetNextSiblingRef()) {
        if (Ptr state = CSceneObjectFactory::Create(*child, structureOnly)) {
            // The back link to the group is set before the state joins the list.
            state->SetParentGroup(this);
            m_States.push_back(state);
        }
    }
}

void CSceneObject::Save(CXmlElement& element, bool structureOnly) const
{
    CBaseSceneObject::Save(element, structureOnly);
    // The sound is not part of the structure.
    if (!structureOnly) CQuestWriter::WriteText(element, "sound", m_Sound);
}

void CSceneObject::Load(const CSettingsGroup& element, bool structureOnly)
{
    CBaseSceneObject::Load(element, structureOnly);
    if (structureOnly) return;
    m_Sound.clear();
    CQuestReader::ReadText(element, kSound, m_Sound);
}

void CObject::Save(CXmlElement& element, bool structureOnly) const
{
    CSceneObject::Save(element, structureOnly);
    if (structureOnly) return;
    // Geometry is written only on full saves; the loader likewise leaves it untouched on structure
    // loads.
    CQuestWriter::WriteVector(element, "offset", m_Offset);
    CQuestWriter::WriteFloat(element, "angle", m_Angle);
    CQuestWriter::WriteVector(element, "size", m_Size);
}

void CObject::Load(const CSettingsGroup& element, bool structureOnly)
{
    CSceneObject::Load(element, structureOnly);
    if (structureOnly) return;
    // Absent attributes keep the current offset, angle and size.
    CQuestReader::ReadVector(element, kOffset, m_Offset);
    CQuestReader::ReadFloat(element, kAngle, m_Angle);
    CQuestReader::ReadVector(element, kSize, m_Size);
}

void CImageObject::Save(CXmlElement& parent, bool structureOnly) const
{
    CXmlElement element(parent, "object");
    CObject::Save(element, structureOnly);
    // Written after the shared attributes; "image" here, "clip" for clip objects.
    element.Attr("type", "image");
    if (structureOnly) return;
    CQuestWriter::WriteText(element, "image_id", m_ImageId);
    element.Attr("color", vorn::misc::XmlFormatColor(m_Color));
}

void CImageObject::Load(const CSettingsGroup& element, bool structureOnly)
{
    CObject::Load(element, structureOnly);
    if (structureOnly) return;
    SetTextureId(element.GetValue(kImageId));
    // An absent colour reads as transparent, since ReadColor treats absence like an empty value.
    CQuestReader::ReadColor(element, kColor, m_Color);
}

void CClipObject::Save(CXmlElement& parent, bool structureOnly) const
{
    CXmlElement element(parent, "object");
    CObject::Save(element, structureOnly);
    element.Attr("type", "clip");
    if (structureOnly) return;
    CQuestWriter::WriteText(element, "clip_id", m_ClipId);
    element.Attr("color", vorn::misc::XmlFormatColor(GetColor()));
    element.Attr("use_alpha", m_UseAlpha);
}

void CClipObject::Load(const CSettingsGroup& element, bool structureOnly)
{
    CObject::Load(element, structureOnly);
    if (structureOnly) return;
    SetClipId(element.GetValue(kClipId));
    // After the clip, which brings a colour of its own.
    vorn::graphics::Color color;
    // Read into a local and passed to SetColor; an absent attribute gives transparent, which
    // replaces the clip's own colour.
    CQuestReader::ReadColor(element, kColor, color);
    SetColor(color);
    // Absent, or anything but exactly "true", turns alpha off.
    m_UseAlpha = CQuestReader::ReadBool(element, kUseAlpha);
}

void CArea::Save(CXmlElement& parent, bool structureOnly) const
{
    CXmlElement element(parent, "area");
    CSceneObject::Save(element, structureOnly);
    if (structureOnly) return;
    for (const PointPtr& point : m_Points) {
        // Each point becomes its own element holding just its position as offset.
        CXmlElement pointElement(element, "point");
        CQuestWriter::WriteVector(pointElement, "offset", point->GetPos());
    }
}

void CArea::Load(const CSettingsGroup& element, bool structureOnly)
{
    CSceneObject::Load(element, structureOnly);
    if (structureOnly) return;
    // Cleared first, so a reload replaces the outline instead of appending to it.
    m_Points.clear();
    for (SettingsGroupPtr child = element.GetChildRef(kPoint, true); child; child = child->GetNextSiblingRef()) {
        // Siblings with any other name are skipped.
        if (child->GetId() != kPoint) continue;
        vorn::misc::Vector<float> pos;
        // A point without an offset keeps pos as constructed.
        CQuestReader::ReadVector(*child, kOffset, pos);
        m_Points.push_back(new CAreaPoint(pos));
    }
}

void CScene::Save(CXmlElement& element, bool structureOnly) const
{
    // These attributes are written on every save, structure-only saves included.
    CQuestWriter::WriteText(element, "id", m_Id);
    CQuestWriter::WriteVector(element, "size", m_Size);
    CQuestWriter::WriteVector(element, "offset", m_Offset);
    element.Attr("flags", m_Flags);
    CQuestWriter::WriteScript(element, "script", m_Script);
    {
        // The block closes the objects element before areas opens, so both are children of the
        // scene element.
        CXmlElement objects(element, "objects");
        for (const CBaseSceneObject::Ptr& object : m_Objects) object->Save(objects, structureOnly);
    }
    CXmlElement areas(element, "areas");
    for (const AreaPtr& area : m_Areas) area->Save(areas, structureOnly);
}

void CScene::Load(const CSettingsGroup& element, bool structureOnly)
{
    CQuestReader::ReadText(element, kId, m_Id);
    // Id and flags are read on every load; script, size and offset only on full loads.
    CQuestReader::ReadInt(element, kFlags, m_Flags);
    if (!structureOnly) {
        CQuestReader::ReadScript(element, kScript, m_Script);
        CQuestReader::ReadVector(element, kSize, m_Size);
        CQuestReader::ReadVector(element, kOffset, m_Offset);
    }
    // Only object and group children are used; any other child of objects is ignored.
    if (const SettingsGroupPtr objects = element.GetChildRef(kObjects, false)) {
        for (const SettingsGroupPtr& child : objects->GetChildren()) {
            CBaseSceneObject::Ptr object;
            if (child->GetId() == kObject) {
                // A null from the factory is dropped by the check below.
                object = CSceneObjectFactory::Create(*child, structureOnly);
            } else if (child->GetId() == kGroup) {
                // Groups are built here directly; their Load then reads the nested states.
                object = new CSceneGroup;
                object->Load(*child, structureOnly);
            }
            if (object) m_Objects.push_back(object);
        }
    }
    if (const SettingsGroupPtr areas = element.GetChildRef(kAreas, true)) {
        // Each area element becomes a new area appended to the scene's list.
        for (SettingsGroupPtr child = areas->GetChildRef(kArea, true); child; child = child->GetNextSiblingRef()) {
            AreaPtr area = new CArea;
            area->Load(*child, structureOnly);
            m_Areas.push_back(area);
        }
    }
    // The combined child list is rebuilt only after a full load.
    if (!structureOnly) UpdateTotalChildList();
}

void CLevel::Save(CXmlElement& parent, bool structureOnly) const
{
    CXmlElement element(parent, "level");
    // The id is the only level attribute of a structure-only save; scenes follow in either mode.
    CQuestWriter::WriteText(element, "id", m_Id);
    if (!structureOnly) {
        CQuestWriter::WriteScript(element, "s1", m_Scripts[ScriptLevel]);
        CQuestWriter::WriteScript(element, "s2", m_Scripts[ScriptStart]);
        CQuestWriter::WriteText(element, "sound1", m_Sounds[SoundMovingToABox]);
        CQuestWriter::WriteText(element, "sound2", m_Sounds[SoundOpenScene]);
    }
    for (const CScene::Ptr& scene : m_Scenes) {
        CXmlElement sceneElement(element, "scene");
        scene->Save(sceneElement, structureOnly);
    }
}

void CLevel::Load(const CSettingsGroup& element, bool structureOnly)
{
    CQuestReader::ReadText(element, kId, m_Id);
    if (!structureOnly) {
        // Absent scripts and sounds keep their current text.
        for (int i = 0; i < ScriptCount; ++i) CQuestReader::ReadScript(element, kLevelScripts[i], m_Scripts[i]);
        for (int i = 0; i < SoundCount; ++i) CQuestReader::ReadText(element, kLevelSounds[i], m_Sounds[i]);
    }
    for (SettingsGroupPtr child = element.GetChildRef(kScene, true); child; child = child->GetNextSiblingRef()) {
        CScene::Ptr scene = new CScene;
        // The parent level is attached before the scene loads.
        scene->SetParentLevel(this);
        scene->Load(*child, structureOnly);
        m_Scenes.push_back(scene);
    }
}

void CQuest::Load()
{
    // The old levels are dropped before anything is read.
    m_Levels.clear();
    const std::wstring fileName = kQuestFile;
    // fileName is declared before the scope, so the string the scope points to outlives it.
    const CQuestReader::FileScope scope(fileName);
    // A missing or unreadable file is logged by the settings loader and leaves the quest empty.
    vorn::core::CSettings settings;
    settings.LoadXml(fileName);
    // Only the first level element is looked up; the rest are reached through its parent.
    SettingsGroupPtr first = settings.GetChildRef(kLevel, true);
    if (!first) return;
    // The first level and the elements after it are levels. Each level's part
    // of the tree goes once the level is built: the next level's objects take
    // the memory it held, which is already the process's, instead of new
    // pages at the top of the heap.
    std::vector<SettingsGroupPtr> elements = first->GetParent()->TakeChildren();
    // Children before the first level are not loaded and are freed with the vector on return.
    auto element = std::find(elements.begin(), elements.end(), first);
    // The local handle is released so that resetting its slot in the loop can free the first
    // level's subtree.
    first.reset();
    for (; element != elements.end(); ++element) {
        CLevel::Ptr level = new CLevel;
        // Always a full load.
        level->Load(**element, false);
        m_Levels.push_back(level);
        element->reset();
    }
}

bool CQuest::Save(const std::wstring& fileName) const
{
    vorn::misc::CXmlWriter writer(true);
    {
        // The root element is closed at the end of the block, before the file is written.
        CXmlElement root(writer, "Quest");
        for (const CLevel::Ptr& level : m_Levels) level->Save(root, false);
    }
    return writer.SaveToFile(fileName);
}

}  // namespace hobe
