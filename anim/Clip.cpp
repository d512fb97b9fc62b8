/*
 * Builds a clip from a library settings group and then runs it. Load reads the source rectangle,
 * loads the "path" children into a vector sized once, and makes the other children into clip
 * objects through the factory, resolving their "path" attributes against the paths loaded before
 * them. A stack of the clips being loaded stops a clip from nesting itself, and a depth counter
 * lets only the outermost Update ask the library to reload changed files. Copies clone every
 * object and rebind its path by id. Draw maps the source rectangle onto the placement, and the
 * playback calls are passed on to each object.
 */
#include "anim/Clip.h"

#include <algorithm>
#include <memory>

#include "anim/ClipLibrary.h"
#include "anim/ClipObject.h"
#include "anim/ClipObjectFactory.h"
#include "anim/ClipValueReader.h"
#include "core/ApplicationInstance.h"
#include "core/Matrix.h"
#include "core/SettingsGroup.h"
#include "core/StringConversion.h"
#include "core/SubSystemLogClient.h"
#include "graphics/Renderer.h"

namespace vorn::misc::anim {

namespace {

// The clips being loaded, outermost first: a nested clip naming one of them
// would load forever.
struct Loading {
    // Compared by address, so the very element being loaded is caught even when it has no id.
    const core::CSettingsGroup* group;
    // Compared only when the asked id is not empty, so two clips without ids are not taken for
    // each other.
    std::wstring id;
};
std::vector<Loading> g_Loading;

// Pushes on construction and pops on destruction, so the stack stays balanced on every way out of
// Load.
class LoadingScope {
public:
    LoadingScope(const core::CSettingsGroup& group, const std::wstring& id) { g_Loading.push_back({&group, id}); }
    ~LoadingScope() { g_Loading.pop_back(); }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;
};

// True when the group is one being loaded, or when its non-empty id is. Example: clip "a" holds an
// object that nests "a", so the second Load of "a" finds it already on the stack.
bool IsEnclosing(const core::CSettingsGroup& group, const std::wstring& id)
{
    return std::any_of(g_Loading.begin(), g_Loading.end(), [&](const Loading& loading) {
        return loading.group == &group || (!id.empty() && loading.id == id);
    });
}

// How deep clip updates are nested: only the outermost one may reload, since
// a reload deletes the objects every enclosing update is walking.
int g_UpdateDepth = 0;

// Counts nesting: clips updated from inside an enclosing clip's update see a depth above 0 and
// skip the reload check.
class UpdateScope {
public:
    UpdateScope() { ++g_UpdateDepth; }
    ~UpdateScope() { --g_UpdateDepth; }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;
};

// Resolves "path" attributes against the path objects loaded so far.
class PathResolver : public CClipObject::LoadPathHelper {
public:
    // Holds references, not copies: m_Loaded follows the caller's counter, so the set of visible
    // paths grows as Load loads them.
    PathResolver(CClip::PathObjects& paths, const size_t& loaded) : m_Paths(paths), m_Loaded(loaded) {}

    // Searches in load order over only the paths loaded so far. The first path with the id wins,
    // and an empty id or a path further down gives null.
    CPathObject* operator()(const std::wstring& id) const override
    {
        if (id.empty()) return nullptr;
        const std::string narrow = ToNarrow(id, kSystemCodePage);
        for (size_t i = 0; i < m_Loaded; ++i) {
            if (m_Paths[i].GetId() == narrow) return &m_Paths[i];
        }
        return nullptr;
    }

private:
    CClip::PathObjects& m_Paths;
    const size_t& m_Loaded;
};

// Null once the library has been destroyed at exit, so clips that outlive it touch no registry.
CClipLibrary* Library()
{
    return CClipLibrary::IsAlive() ? &CClipLibrary::Instance() : nullptr;
}

}  // namespace

CClip::CClip()
{
    // Registered with an empty id until a load records one.
    if (CClipLibrary* library = Library()) library->AddClip(*this);
}

CClip::CClip(const CClip& other)
{
    // Registered under the source's id before the copy, so a library reload loads the copy from
    // the same element.
    if (CClipLibrary* library = Library()) library->AddClip(*this, library->GetClipId(other));
    CopyFrom(other);
}

CClip& CClip::operator=(const CClip& other)
{
    // Self-assignment must return here, because the clears below would empty the source before it
    // is copied.
    if (this == &other) return *this;
    // Objects go before paths, since objects point into the path vector.
    ClearObjects();
    ClearPathObjects();
    if (CClipLibrary* library = Library()) library->SetClipId(*this, library->GetClipId(other));
    CopyFrom(other);
    return *this;
}

CClip::~CClip()
{
    // Deletes the objects while the paths they point at still exist; the path vector is destroyed
    // only after this body.
    ClearObjects();
    if (CClipLibrary* library = Library()) library->RemoveClip(*this);
}

// Expects this clip to hold no objects, since the constructor starts empty and operator= clears
// first; cloned objects are only appended.
void CClip::CopyFrom(const CClip& other)
{
    m_PathObjects = other.m_PathObjects;
    m_Objects.reserve(other.m_Objects.size());
    for (const CClipObject* source : other.m_Objects) {
        // Held by unique_ptr until it is in the vector, so it is freed if anything throws before
        // then.
        std::unique_ptr<CClipObject> object(source->Clone());
        if (CPathObject* path = object->GetPath()) {
            // By id onto the copy's own path objects, so the copy does not
            // depend on its source living on. The key coefficients stay as
            // they were: the copied path is the same curve.
            CPathObject* own = nullptr;
            for (CPathObject& candidate : m_PathObjects) {
                if (candidate.GetId() == path->GetId()) {
                    own = &candidate;
                    break;
                }
            }
            // When the copy has no path with that id, the clone keeps the path it was cloned with.
            if (own) {
                // When the object snaps, SetPath recomputes each key's coefficient from its
                // position, so the coefficients are saved here and written back after it.
                std::vector<float> coefs;
                for (const auto& key : object->GetKeyStateList()) coefs.push_back(key.State.Coef);
                object->SetPath(own);
                auto coef = coefs.begin();
                // It is the same list, in the same order and of the same length, so the saved
                // coefficients go back one for one.
                for (auto& key : object->GetKeyStateList()) key.State.Coef = *coef++;
            }
        }
        m_Objects.push_back(object.release());
    }
    m_X = other.m_X;
    m_Y = other.m_Y;
    m_Width = other.m_Width;
    m_Height = other.m_Height;
    m_Pos = other.m_Pos;
    m_Size = other.m_Size;
    m_Angle = other.m_Angle;
    m_Color = other.m_Color;
    m_AdditiveBlend = other.m_AdditiveBlend;
    m_FlipFlags = other.m_FlipFlags;
    m_SoundsOff = other.m_SoundsOff;
}

void CClip::Load(const std::string& id, bool reset)
{
    core::SettingsGroupPtr group = core::CSettingsGroup::Empty();
    if (CClipLibrary* library = Library()) group = library->FindClip(id);
    Load(*group, reset);
}

void CClip::Load(const core::CSettingsGroup& group, bool reset)
{
    // Objects are cleared before the paths they point into, and both before the nesting check, so
    // a clip that nests itself is left empty.
    ClearObjects();
    ClearPathObjects();
    const std::wstring& id = group.GetValue(L"id");
    CClipLibrary* library = Library();
    // Example: clip "a" has an object that nests "a". The inner Load finds "a" on the stack, logs
    // the error and keeps no objects.
    if (IsEnclosing(group, id)) {
        core::GetMiscLog().LogFormat(core::CLogClient::Error,
                                     L"Clip \"%s\" encloses itself through its nested clips; the inner one stays empty",
                                     id);
        // With an empty registered id, a later library reload looks up the empty id, which
        // FindClip answers with the empty group and no warning.
        if (library) library->SetClipId(*this, std::wstring());
        return;
    }
    // Stays pushed while the objects below load, so their nested clips see this clip as enclosing.
    LoadingScope loading(group, id);
    // Reload finds the clip's element again by this id.
    if (library) library->SetClipId(*this, id);
    const CClipValueReader::Place place(id, library ? library->GetClipFile(group) : std::wstring());

    const CClipValueReader reader(L"clip \"" + id + L"\"");
    reader.GetFloat(group, L"x", m_X);
    reader.GetFloat(group, L"y", m_Y);
    reader.GetFloat(group, L"w", m_Width);
    reader.GetFloat(group, L"h", m_Height);

    const auto& children = group.GetChildren();
    // Counted first so the vector is sized once: the resolver hands out pointers into it, and
    // growing the vector later would leave them dangling. Three children of which two are "path"
    // give 2.
    const size_t pathCount = static_cast<size_t>(
        std::count_if(children.begin(), children.end(), [](const auto& child) { return child->GetId() == L"path"; }));
    m_PathObjects = PathObjects(pathCount);
    size_t pathsLoaded = 0;
    const PathResolver resolver(m_PathObjects, pathsLoaded);
    const bool loadHidden = core::GetLoadHiddenClipElements();
    // File order matters: an object, or a path, sees only the paths above it, and one naming a
    // path further down gets null.
    for (const core::SettingsGroupPtr& child : children) {
        if (child->GetId() == L"path") {
            m_PathObjects[pathsLoaded].Load(*child, resolver);
            ++pathsLoaded;
            continue;
        }
        // Unless hidden elements are asked for, only a "vis" equal to "true" is loaded; paths load
        // either way.
        if (!loadHidden && child->GetValue(L"vis") != L"true") continue;
        std::unique_ptr<CClipObject> object(CreateClipObject(child->GetId()));
        // The factory gives null for an element name it does not know, and such a child is
        // dropped.
        if (!object) continue;
        object->Load(*child, resolver);
        m_Objects.push_back(object.release());
    }

    // A reset makes the size equal to the view size, so Draw scales by 1 until SetSize changes it.
    if (reset) {
        m_Pos = Vector<float>();
        m_Size = Vector<float>(m_Width, m_Height);
        m_Angle = 0;
        m_Color = graphics::Color(255, 255, 255, 255);
        m_AdditiveBlend = false;
        m_FlipFlags = 0;
        m_SoundsOff = false;
    } else if (m_SoundsOff) {
        // A muted clip stays muted through a reload.
        for (CClipObject* object : m_Objects) object->DisableSounds(true);
    }
    // A load always leaves the objects playing.
    Play();
}

void CClip::Update()
{
    // Only the outermost update reloads, because nested updates run inside an object's Update, and
    // a reload would destroy those objects.
    if (g_UpdateDepth == 0) {
        CClipLibrary* library = Library();
        if (library && library->IsFilesChanged()) {
            // Serials are never reused, and an unregistered clip reads 0. So a changed serial
            // means this clip was destroyed, even if a new clip took its address.
            const uint64_t serial = library->GetClipSerial(*this);
            library->Reload();
            // The reload may have destroyed this very clip (one nested in a
            // clip that was reloaded): then there is nothing left to update.
            if (library->GetClipSerial(*this) != serial) return;
        }
    }
    // Counted for the whole loop, so every nested clip updated from here skips the reload check.
    UpdateScope scope;
    for (CClipObject* object : m_Objects) {
        object->Update();
        const int time = object->GetTime();
        // The state is recomputed only when the object's time has moved since the last time it
        // applied.
        if (time != object->GetLastTime()) object->UpdateStateAtTime(time);
    }
}

void CClip::Draw(graphics::CRenderer& renderer) const
{
    // The scale of an empty view is undefined: such a clip shows nothing.
    if (m_Width == 0 || m_Height == 0) return;
    graphics::CRenderer::StateGuard state(renderer);
    const float fx = (m_FlipFlags & FlipHorizontal) ? -1.0f : 1.0f;
    const float fy = (m_FlipFlags & FlipVertical) ? -1.0f : 1.0f;
    // Moves the source rectangle's centre to the origin, scales the view size to m_Size with flips
    // as negative factors, rotates by m_Angle and moves to m_Pos. Example: a 200 by 100 view with
    // m_Size 100 by 50 scales by 0.5 on both axes, and a horizontal flip makes the x factor -0.5.
    const Matrix<float> matrix = MatrixTranslation(-(m_X + m_Width / 2), -(m_Y + m_Height / 2)) *
                                 MatrixScale(m_Size.X / m_Width * fx, m_Size.Y / m_Height * fy) *
                                 MatrixRotation(m_Angle) * MatrixTranslation(m_Pos.X, m_Pos.Y);
    renderer.ApplyMatrix(matrix);
    renderer.SetClipPoly(Poly4FromPoints(Vector<float>(m_X, m_Y), Vector<float>(m_X + m_Width, m_Y),
                                         Vector<float>(m_X + m_Width, m_Y + m_Height),
                                         Vector<float>(m_X, m_Y + m_Height)));
    // Multiplied into the current colour, so a tint set by an enclosing clip carries into this
    // one.
    renderer.SetColor(renderer.GetColor() * m_Color);
    if (m_AdditiveBlend) renderer.SetBlendMode(graphics::CRenderer::BlendAdditive);
    for (CClipObject* object : m_Objects) object->Draw(renderer);
}

void CClip::Play()
{
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) (*it)->Play();
}

void CClip::Pause()
{
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) (*it)->Pause();
}

void CClip::Stop()
{
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) (*it)->Stop();
}

void CClip::SetTime(int time)
{
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) (*it)->SetTime(time, true);
}

void CClip::DisableSounds(bool disable)
{
    // Kept so that a load without reset mutes the new objects too.
    m_SoundsOff = disable;
    for (CClipObject* object : m_Objects) object->DisableSounds(disable);
}

void CClip::ReloadObjects()
{
    for (CClipObject* object : m_Objects) object->Reload();
    for (CPathObject& path : m_PathObjects) path.Reload();
}

void CClip::ClearObjects()
{
    // Swapped out first, so m_Objects is already empty while each object's destructor runs.
    Objects objects;
    objects.swap(m_Objects);
    for (CClipObject* object : objects) delete object;
}

void CClip::ClearPathObjects()
{
    // The objects referring to them are gone first.
    m_PathObjects.clear();
}

}  // namespace vorn::misc::anim
