#pragma once
#include <map>
#include <string>
#include <vector>

#include "anim/AnimatedObject.h"
#include "anim/ClipObjectState.h"
#include "core/LifeLink.h"
#include "core/LifeToken.h"
#include "core/Location.h"
#include "core/Poly.h"
#include "core/Vector.h"
#include "graphics/Color.h"

namespace vorn::core {
class CSettingsGroup;
}
namespace vorn::graphics {
class CRenderer;
}
namespace vorn::misc {
class CXmlElement;
}

namespace vorn::misc::anim {

class CPathObject;

// The base of everything inside a clip (image, nested clip, path, text,
// particle emitter): an id, visibility, user flags, an optional path of the
// same clip to move along, and key sounds that start when the animation time
// passes their key times. It reads and writes the part of an object's clip
// file element that every kind shares. Its clip deletes it at a reload: those
// who hold it by pointer watch its life token, and its own path is such a
// link, which reads null once the path object is gone.
class CClipObject : public CAnimatedObject<CClipObjectState>, public misc::CLifeToken {
public:
    // Turns a "path" attribute into one of the clip's path objects.
    class LoadPathHelper {
    public:
        virtual ~LoadPathHelper() = default;
        // Null when the text names no path object.
        virtual CPathObject* operator()(const std::wstring& id) const = 0;
    };

    using KeySounds = std::map<int, std::string>;

    CClipObject();
    // Copies every member, the path reference and the playing key sounds
    // included; the copy gets a clone of the timer.
    CClipObject(const CClipObject& other);
    CClipObject& operator=(const CClipObject& other);

    // Stops the key sounds this object started.
    ~CClipObject() override;
    void Interpolate(float coef, CClipObjectState& out) override;
    void ApplyState(const CClipObjectState& state) override;
    virtual void Draw(graphics::CRenderer& renderer) = 0;
    // Once per frame, before the state update.
    virtual void Update() {}
    virtual void SetId(const std::string& id) { m_Id = id; }
    // The id of what the object shows.
    virtual std::string GetResourceId() const { return std::string(); }
    virtual Vector<float> GetPos() const = 0;
    // The contour relative to the position.
    virtual void SetPoly(const Poly<4>& poly) = 0;
    virtual Poly<4> GetPoly() const = 0;
    // The contour of the natural size of what the object shows.
    virtual void ResetPoly() = 0;
    virtual void SetAngle(float angle) = 0;
    virtual float GetAngle() const = 0;
    virtual void SetColor(const graphics::Color& color) = 0;
    virtual graphics::Color GetColor() const = 0;
    virtual void SetAdditiveBlend(bool additive) = 0;
    virtual bool IsAdditiveBlend() const = 0;
    virtual int GetFlipFlags() const = 0;
    virtual void SetFlipFlags(int flags) = 0;
    virtual void AddFlipFlags(int flags);
    virtual void RemFlipFlags(int flags);
    // Snapping (or a new path) recomputes every key's Coef from its Pos.
    virtual void SnapToPath(bool snap);
    virtual void SetPath(CPathObject* path);
    virtual Location GetLocation() const;
    // Within the turned contour around the position.
    virtual bool IsContains(const Vector<float>& point) const;
    // Re-resolves what the object shows.
    virtual void Reload() {}
    // Bad values are logged and count as absent; nothing throws.
    virtual void Load(const core::CSettingsGroup& group, const LoadPathHelper& helper);
    // Writes the object as a child element of parent.
    virtual void Save(CXmlElement& parent) const;
    // The element name of the kind: "image", "clip", "text", "particle", "path".
    virtual const char* GetType() const = 0;
    // A new copy of the same kind, owned by the caller.
    virtual CClipObject* Clone() const = 0;
    // While disabled, key sounds start silent and running ones are silenced.
    virtual void DisableSounds(bool disable);
    virtual void SetTime(int time, bool update);
    virtual void Play();
    virtual void Pause();
    virtual void Stop();
    // Stores the position without snapping it to the path.
    virtual void SetPosition(const Vector<float>& pos) = 0;
    // The attributes of the object's element; kinds add their own.
    virtual void SaveAttributes(CXmlElement& element) const;

    const std::string& GetId() const { return m_Id; }
    // Onto the nearest point of the path when snapped to one.
    void SetPos(const Vector<float>& pos);
    // The object as it looks now, as a key would store it.
    CClipObjectState GetState() const;
    bool IsSnapToPath() const { return m_SnapToPath; }
    CPathObject* GetPath() const { return m_Path.Get(); }
    void SetUserFlags(int flags) { m_UserFlags = flags; }
    int GetUserFlags() const { return m_UserFlags; }
    void SetVisible(bool visible) { m_Visible = visible; }
    bool IsVisible() const { return m_Visible; }

    void SetSound(int time, const std::string& name) { m_Sounds[time] = name; }
    void UnsetSound(int time) { m_Sounds.erase(time); }
    // Empty when the time has no sound.
    std::string GetSound(int time) const;
    const KeySounds& GetSounds() const { return m_Sounds; }
    bool IsSoundsDisabled() const { return m_SoundsDisabled; }
    // The audio ids of the key sounds started and not yet seen ending.
    const std::vector<unsigned>& GetPlayingSounds() const { return m_PlayingSounds; }

    // The coefficient between two key coefficients by the path rule: straight
    // on an open path, else the shorter way round, passing the end.
    float InterpolateCoef(float from, float to, float coef) const;

protected:
    // The "kp" and "sd" children of the object's element.
    void SaveKeyStates(CXmlElement& element) const;

private:
    void PlayKeySounds(bool restarted);
    void StartSound(const std::string& name);
    void PruneSounds();
    void StopSounds();
    void RecomputeCoefs();

    std::string m_Id;
    bool m_SnapToPath = false;
    CLifeLink<CPathObject> m_Path;
    int m_UserFlags = 0;
    bool m_Visible = true;
    KeySounds m_Sounds;
    std::vector<unsigned> m_PlayingSounds;
    bool m_SoundsDisabled = false;
    bool m_RunningForward = true;
    // Set by Stop: the next key-sound check starts from time 0, as after a load.
    bool m_Restarted = false;
};

}  // namespace vorn::misc::anim
