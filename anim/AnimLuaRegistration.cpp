/*
 * Exposes the animation types to Lua scripts through the quillet binding library.
 * DeclareAnimForLua builds a namespace "anim" and calls one Declare helper per class, with types
 * placed before those that refer to them. Each helper adds a class with its constants,
 * constructors and methods. Where needed, it also builds a nested namespace of the same name and
 * merges it into "anim"; that namespace carries inner types, iterator classes and static functions
 * such as GetClassType. Getters that return text or members by reference are wrapped in lambdas
 * that return by value. Loading from scripts goes through small free functions that fill in
 * arguments a script cannot supply.
 */
#include "anim/AnimLuaRegistration.h"

#include <string>

#include "anim/Clip.h"
#include "anim/ClipLibrary.h"
#include "anim/ClipObject.h"
#include "anim/ClipObjectState.h"
#include "anim/ClipViewObject.h"
#include "anim/ImageObject.h"
#include "anim/ParticleObject.h"
#include "anim/Path.h"
#include "anim/PathObject.h"
#include "anim/TextObject.h"
#include "core/Location.h"
#include "core/Rect.h"
#include "core/Settings.h"
#include "core/SettingsGroup.h"
#include "core/Vector.h"
#include "core/XmlElement.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/Color.h"
#include "graphics/Font.h"
#include "graphics/Renderer.h"
#include "script/IteratorDeclarations.h"
#include "script/Misuse.h"
#include "script/Quillet.h"

namespace vorn::misc::anim {
namespace {

using quillet::Overload;
using KeyState = CClipObject::KeyState;
using KeyStates = CClipObject::KeyStates;

// A script loading an object on its own has no clip whose paths could be named.
class NoPathHelper : public CClipObject::LoadPathHelper {
public:
    // The name is ignored, so every lookup yields null.
    CPathObject* operator()(const std::wstring&) const override { return nullptr; }
};

// nil for the helper: no "path" attribute resolves.
void LoadObject(CClipObject& object, const core::CSettingsGroup& group, const CClipObject::LoadPathHelper* helper)
{
    // One function-local static is built on first use and shared by every call. It has no state,
    // and being static it stays alive for the whole Load call that receives a reference to it.
    static const NoPathHelper noPaths;
    // The script-side Load therefore takes the object, the settings group and a helper that may be
    // nil. With nil, loading proceeds as if no path name matched.
    object.Load(group, helper ? *helper : noPaths);
}

// A kind's "GetClassType" lives in its class table, beside its constructors.
template <class K>
void DeclareClassType(quillet::Namespace& anim, const char* name)
{
    // The namespace is named after the class, so the merge below puts GetClassType in the class
    // table that AddClass created. A kind that needs more in that table, as CTextObject does,
    // builds the nested namespace itself instead.
    quillet::Namespace nested(name);
    nested.AddFunction(quillet::Function("GetClassType", &K::GetClassType));
    anim.Merge(nested);
}

// Every field is exposed as a member and the class has a default constructor. A script can
// therefore build a state, fill it and hand it to InsertKeyState.
void DeclareClipObjectState(quillet::Namespace& anim)
{
    using S = CClipObjectState;
    anim.AddClass(quillet::Class<S>("CClipObjectState")
                      .Constructor<>()
                      .Member("Pos", &S::Pos)
                      .Member("Coef", &S::Coef)
                      .Member("Poly", &S::Poly)
                      .Member("Angle", &S::Angle)
                      .Member("Color", &S::Color)
                      .Member("FlipFlags", &S::FlipFlags));
}

void DeclareClipObject(quillet::Namespace& anim)
{
    using O = CClipObject;
    // No constructor is registered, so scripts cannot create a bare clip object; they create one
    // of the derived kinds, which name CClipObject as their base. GetKeyStates and FindKeyState
    // each register a const and a non-const form under one name. Each form is picked out with
    // Overload, since a bare member pointer to an overloaded function is ambiguous. Load is bound
    // to the free LoadObject, whose first parameter takes the object's place.
    anim.AddClass(quillet::Class<O>("CClipObject")
                      .Constant("AnimationStatePlaying", O::AnimationStatePlaying)
                      .Constant("AnimationStatePaused", O::AnimationStatePaused)
                      .Constant("AnimationStateStoped", O::AnimationStateStoped)
                      // The once constant's name has the es of code page 1251 (0xF1)
                      // before its final "e", and no Latin spelling besides.
                      .Constant("AnimationTypeOn\xF1"
                                "e",
                                O::AnimationTypeOnce)
                      .Constant("AnimationTypeLoop", O::AnimationTypeLoop)
                      .Constant("AnimationTypePingPong", O::AnimationTypePingPong)
                      .Constant("AnimationDirectionForward", O::AnimationDirectionForward)
                      .Constant("AnimationDirectionBackward", O::AnimationDirectionBackward)
                      .Constant("FlipHorizontal", FlipHorizontal)
                      .Constant("FlipVertical", FlipVertical)
                      .Method("Play", &O::Play)
                      .Method("Pause", &O::Pause)
                      .Method("Stop", &O::Stop)
                      .Method("SetTime", &O::SetTime)
                      .Method("GetTime", &O::GetTime)
                      .Method("GetPeriodTime", &O::GetPeriodTime)
                      .Method("UpdateState", &O::UpdateState)
                      .Method("GetAnimationState", &O::GetAnimationState)
                      .Method("GetAnimationType", &O::GetAnimationType)
                      .Method("SetAnimationType", &O::SetAnimationType)
                      .Method("GetAnimationDirection", &O::GetAnimationDirection)
                      .Method("SetAnimationDirection", &O::SetAnimationDirection)
                      .Method("GetKeyStates", Overload<O::KeyStateIterator()>(&O::GetKeyStates))
                      .Method("GetKeyStates", Overload<O::ConstKeyStateIterator() const>(&O::GetKeyStates))
                      .Method("EnumKeyStates", &O::EnumKeyStates)
                      .Method("FindKeyState", Overload<KeyState*(int)>(&O::FindKeyState))
                      .Method("FindKeyState", Overload<const KeyState*(int) const>(&O::FindKeyState))
                      .Method("InsertKeyState", &O::InsertKeyState)
                      .Method("DeleteKeyState", &O::DeleteKeyState)
                      .Method("ClearKeyStates", &O::ClearKeyStates)
                      .Method("GetState", &O::GetState)
                      .Method("SetSound", &O::SetSound)
                      .Method("UnsetSound", &O::UnsetSound)
                      .Method("GetSound", &O::GetSound)
                      .Method("DisableSounds", &O::DisableSounds)
                      // A copy: a text held by the script outlives a collected object.
                      .Method(
                          "GetId", +[](const O& o) { return o.GetId(); })
                      .Method("SetId", &O::SetId)
                      .Method("GetResourceId", &O::GetResourceId)
                      .Method("GetType", &O::GetType)
                      .Method("IsVisible", &O::IsVisible)
                      .Method("SetVisible", &O::SetVisible)
                      .Method("GetUserFlags", &O::GetUserFlags)
                      .Method("SetUserFlags", &O::SetUserFlags)
                      .Method("GetPath", &O::GetPath)
                      .Method("SetPath", &O::SetPath)
                      .Method("IsSnapToPath", &O::IsSnapToPath)
                      .Method("SnapToPath", &O::SnapToPath)
                      .Method("GetPos", &O::GetPos)
                      .Method("SetPos", &O::SetPos)
                      .Method("GetPoly", &O::GetPoly)
                      .Method("SetPoly", &O::SetPoly)
                      .Method("ResetPoly", &O::ResetPoly)
                      .Method("GetAngle", &O::GetAngle)
                      .Method("SetAngle", &O::SetAngle)
                      .Method("GetColor", &O::GetColor)
                      .Method("SetColor", &O::SetColor)
                      .Method("IsAdditiveBlend", &O::IsAdditiveBlend)
                      .Method("SetAdditiveBlend", &O::SetAdditiveBlend)
                      .Method("GetFlipFlags", &O::GetFlipFlags)
                      .Method("SetFlipFlags", &O::SetFlipFlags)
                      .Method("AddFlipFlags", &O::AddFlipFlags)
                      .Method("RemFlipFlags", &O::RemFlipFlags)
                      .Method("GetLocation", &O::GetLocation)
                      .Method("IsContains", &O::IsContains)
                      .Method("Update", &O::Update)
                      .Method("Reload", &O::Reload)
                      .Method("Draw", &O::Draw)
                      .Method("Load", &LoadObject)
                      .Method("Save", &O::Save));

    // A second namespace named after the class holds its inner types. Merging it into anim adds
    // them to the CClipObject table declared above.
    quillet::Namespace nested("CClipObject");
    // No constructor is registered for KeyState. Scripts obtain keys from FindKeyState or the
    // key-state iterators, and add new ones through InsertKeyState, which keeps the list sorted by
    // time.
    nested.AddClass(quillet::Class<KeyState>("KeyState")
                        .Member("Time", &KeyState::Time)
                        .Member("Interpolate", &KeyState::Interpolate)
                        .Member("State", &KeyState::State));
    // Declared with no constructor or methods, so that the Load binding has a known type for its
    // helper argument.
    nested.AddClass(quillet::Class<O::LoadPathHelper>("LoadPathHelper"));
    // These are the cursor classes returned by the two GetKeyStates forms, the mutable one first.
    nested.AddClass(quillet::DeclareGenericIterator<KeyStates>("KeyStateIteratorT"));
    nested.AddClass(quillet::DeclareConstGenericIterator<KeyStates>("ConstKeyStateIteratorT"));
    anim.Merge(nested);
}

// A point's two control points: [0] towards the next point, [1] from the previous.
template <class P>
auto& ControlPoint(P& point, int index)
{
    // Indices other than 0 and 1 raise a script error naming Point.ControlPoints instead of
    // indexing outside the pair. P is deduced as const or non-const, so the returned reference
    // keeps the point's constness.
    if (index < 0 || index > 1) quillet::impl::ThrowMisuse("Point", "ControlPoints", "the index is neither 0 nor 1.");
    return point.ControlPoints[index];
}

void DeclarePath(quillet::Namespace& anim)
{
    using P = CPath;
    using V = Vector<float>;
    // The Location constructor is explicit, so a Location is not turned into a path implicitly.
    // Both GetLocation forms and both GetCoefByPos forms are picked out by signature. The two
    // GetCoefByPos forms differ in the extra vector reference, which only the first takes.
    anim.AddClass(quillet::Class<P>("CPath")
                      .Constructor<>()
                      .ExplicitConstructor<const Location&>()
                      .Method("GetSegments", &P::GetSegments)
                      .Method("GetSegment", &P::GetSegment)
                      .Method("GetSegmentNum", &P::GetSegmentNum)
                      .Method("EnumSegments", &P::EnumSegments)
                      .Method("GetPoints", &P::GetPoints)
                      .Method("GetPoint", &P::GetPoint)
                      .Method("GetPointNum", &P::GetPointNum)
                      .Method("EnumPoints", &P::EnumPoints)
                      .Method("GetBoundRect", &P::GetBoundRect)
                      .Method("GetLocation", Overload<Location&()>(&P::GetLocation))
                      .Method("GetLocation", Overload<const Location&() const>(&P::GetLocation))
                      .Method("SetLocation", &P::SetLocation)
                      .Method("GetPointByPos", &P::GetPointByPos)
                      .Method("GetSegmentByPos", &P::GetSegmentByPos)
                      .Method("GetSegmentByCoef", &P::GetSegmentByCoef)
                      .Method("GetCoefByPos", Overload<float(const V&, V&) const>(&P::GetCoefByPos))
                      .Method("GetCoefByPos", Overload<float(const V&) const>(&P::GetCoefByPos))
                      .Method("GetPosByCoef", &P::GetPosByCoef)
                      .Method("DeletePoint", &P::DeletePoint)
                      .Method("InsertPoint", &P::InsertPoint)
                      .Method("AddLocalPoint", &P::AddLocalPoint)
                      .Method("AddAbsPoint", &P::AddAbsPoint)
                      .Method("SetPoint", &P::SetPoint)
                      .Method("IsClosed", &P::IsClosed)
                      .Method("SetClosed", &P::SetClosed)
                      .Method("Draw", &P::Draw));

    quillet::Namespace nested("CPath");
    // Control points are reached through a method taking the index, which applies ControlPoint's
    // range check. One lambda serves mutable points and one serves const points. The unary plus
    // turns each capture-less lambda into a plain function pointer, as at every other lambda here.
    nested.AddClass(quillet::Class<P::Point>("Point")
                        .ExplicitConstructor<const V&>()
                        .Constructor<const V&, const V&, const V&>()
                        .Member("Pos", &P::Point::Pos)
                        .Method(
                            "ControlPoints", +[](P::Point& p, int i) -> V& { return ControlPoint(p, i); })
                        .Method(
                            "ControlPoints", +[](const P::Point& p, int i) -> const V& { return ControlPoint(p, i); }));
    // Segment is declared with no members or constructor, so scripts can hold the segments they
    // are given but cannot read their fields through the binding.
    nested.AddClass(quillet::Class<P::Segment>("Segment"));
    nested.AddClass(quillet::DeclareConstGenericIterator<P::Points>("ConstPointIteratorT"));
    nested.AddClass(quillet::DeclareConstGenericIterator<P::Segments>("ConstSegmentIteratorT"));
    anim.Merge(nested);
}

void DeclarePathObject(quillet::Namespace& anim)
{
    using P = CPathObject;
    // The path constructor is explicit: a path passed to SetPath would
    // otherwise become a temporary path object the clip object keeps after
    // the call has deleted it.
    anim.AddClass(quillet::Class<P>("CPathObject")
                      .Base<CClipObject>()
                      .Constructor<>()
                      .ExplicitConstructor<const CPath&>()
                      .Method("GetPathData", Overload<CPath&()>(&P::GetPathData))
                      .Method("GetPathData", Overload<const CPath&() const>(&P::GetPathData))
                      .Method("SetClosed", &P::SetClosed)
                      .Method("IsClosed", &P::IsClosed));
    // This kind has no other inner type or static function, so the shared helper adds its
    // GetClassType.
    DeclareClassType<P>(anim, "CPathObject");
}

void DeclareImageObject(quillet::Namespace& anim)
{
    using I = CImageObject;
    // The string constructor and SetImage are bound directly. GetImageId goes through a lambda
    // that returns by value, for the same reason as GetId.
    anim.AddClass(quillet::Class<I>("CImageObject")
                      .Base<CClipObject>()
                      .Constructor<>()
                      .Constructor<const std::string&>()
                      .Method(
                          "GetImageId", +[](const I& i) { return i.GetImageId(); })
                      .Method("SetImage", &I::SetImage));
    DeclareClassType<I>(anim, "CImageObject");
}

void DeclareClipViewObject(quillet::Namespace& anim)
{
    using C = CClipViewObject;
    // Same shape as CImageObject: a default and a string constructor, the clip id returned as a
    // copy, and GetClassType added afterwards.
    anim.AddClass(quillet::Class<C>("CClipViewObject")
                      .Base<CClipObject>()
                      .Constructor<>()
                      .Constructor<const std::string&>()
                      .Method(
                          "GetClipId", +[](const C& c) { return c.GetClipId(); })
                      .Method("SetClip", &C::SetClip));
    DeclareClassType<C>(anim, "CClipViewObject");
}

// The flag constants are there for scripts to combine and pass to SetTextFlags, AddTextFlags and
// RemTextFlags. SetFont and SetBackImage each have two forms, taking either a pointer or a name
// string; the font form taking a name also returns a font pointer. GetFont, GetFontId,
// GetBackImage and GetTextFlags are bound directly rather than wrapped.
void DeclareTextObject(quillet::Namespace& anim)
{
    using T = CTextObject;
    using graphics::CAnimatedTexture;
    using graphics::CFont;
    // The getters hand out copies: what a script keeps outlives the object.
    anim.AddClass(quillet::Class<T>("CTextObject")
                      .Base<CClipObject>()
                      .Constructor<>()
                      .Constant("TextFlagJustificationLeft", T::TextFlagJustificationLeft)
                      .Constant("TextFlagJustificationHCenter", T::TextFlagJustificationHCenter)
                      .Constant("TextFlagJustificationRight", T::TextFlagJustificationRight)
                      .Constant("TextFlagJustificationTop", T::TextFlagJustificationTop)
                      .Constant("TextFlagJustificationVCenter", T::TextFlagJustificationVCenter)
                      .Constant("TextFlagJustificationBottom", T::TextFlagJustificationBottom)
                      .Constant("TextFlagAnchorLeft", T::TextFlagAnchorLeft)
                      .Constant("TextFlagAnchorHCenter", T::TextFlagAnchorHCenter)
                      .Constant("TextFlagAnchorRight", T::TextFlagAnchorRight)
                      .Constant("TextFlagAnchorTop", T::TextFlagAnchorTop)
                      .Constant("TextFlagAnchorVCenter", T::TextFlagAnchorVCenter)
                      .Constant("TextFlagAnchorBottom", T::TextFlagAnchorBottom)
                      .Constant("TextFlagWordBreak", T::TextFlagWordBreak)
                      .Method("SetText", &T::SetText)
                      .Method(
                          "GetText", +[](const T& t) { return t.GetText(); })
                      .Method(
                          "GetInitialText", +[](const T& t) { return t.GetInitialText(); })
                      .Method("SetFont", Overload<void(CFont*)>(&T::SetFont))
                      .Method("SetFont", Overload<CFont*(const std::wstring&)>(&T::SetFont))
                      .Method("GetFont", &T::GetFont)
                      .Method("GetFontId", &T::GetFontId)
                      .Method("SetBackImage", Overload<void(CAnimatedTexture*)>(&T::SetBackImage))
                      .Method("SetBackImage", Overload<void(const std::string&)>(&T::SetBackImage))
                      .Method("GetBackImage", &T::GetBackImage)
                      .Method(
                          "GetBackImageId", +[](const T& t) { return t.GetBackImageId(); })
                      .Method("SetBackColor", &T::SetBackColor)
                      .Method(
                          "GetBackColor", +[](const T& t) { return t.GetBackColor(); })
                      .Method("SetBoundRect", &T::SetBoundRect)
                      .Method(
                          "GetBoundRect", +[](const T& t) { return t.GetBoundRect(); })
                      .Method("SetInsets", &T::SetInsets)
                      .Method(
                          "GetInsets", +[](const T& t) { return t.GetInsets(); })
                      .Method("SetTextFlags", &T::SetTextFlags)
                      .Method("GetTextFlags", &T::GetTextFlags)
                      .Method("AddTextFlags", &T::AddTextFlags)
                      .Method("RemTextFlags", &T::RemTextFlags)
                      .Method("UpdateSize", &T::UpdateSize));

    // Insets, GetClassType and Scale share this one nested namespace. GetClassType is therefore
    // added here directly, since DeclareClassType would build a second namespace under the same
    // name.
    quillet::Namespace nested("CTextObject");
    // Insets can be built from a script in three ways: with the default constructor, with four
    // floats, or with the explicit single-float constructor. Because that constructor is explicit,
    // a lone number is not converted to insets implicitly.
    nested.AddClass(quillet::Class<T::Insets>("Insets")
                        .Constructor<>()
                        .Constructor<float, float, float, float>()
                        .ExplicitConstructor<float>()
                        .Member("Left", &T::Insets::Left)
                        .Member("Top", &T::Insets::Top)
                        .Member("Right", &T::Insets::Right)
                        .Member("Bottom", &T::Insets::Bottom));
    nested.AddFunction(quillet::Function("GetClassType", &T::GetClassType));
    nested.AddFunction(quillet::Function("Scale", &T::Scale));
    anim.Merge(nested);
}

void DeclareParticleObject(quillet::Namespace& anim)
{
    using P = CParticleObject;
    // SetParticle, the advance time and the two switches are bound directly. Only the particle id
    // is copied out through a lambda.
    anim.AddClass(quillet::Class<P>("CParticleObject")
                      .Base<CClipObject>()
                      .Constructor<>()
                      .Constructor<const std::string&>()
                      .Method("SetParticle", &P::SetParticle)
                      .Method(
                          "GetParticleId", +[](const P& p) { return p.GetParticleId(); })
                      .Method("SetFixEmitter", &P::SetFixEmitter)
                      .Method("IsFixEmitter", &P::IsFixEmitter)
                      .Method("SetAdvanceTime", &P::SetAdvanceTime)
                      .Method("GetAdvanceTime", &P::GetAdvanceTime)
                      .Method("SetScaleParticles", &P::SetScaleParticles)
                      .Method("IsScaleParticles", &P::IsScaleParticles));
    DeclareClassType<P>(anim, "CParticleObject");
}

// The one-argument forms reset the placement, as a fresh load does.
void LoadClipFromGroup(CClip& clip, const core::CSettingsGroup& group)
{
    // Passing true gives the placement reset described above. Scripts that want to keep the
    // placement call the two-argument forms instead.
    clip.Load(group, true);
}
void LoadClipById(CClip& clip, const std::string& id)
{
    clip.Load(id, true);
}

void DeclareClip(quillet::Namespace& anim)
{
    using C = CClip;
    using V = Vector<float>;
    // Load has four forms: the two one-argument wrappers above and the two member forms that also
    // take the reset flag, the latter picked by signature with Overload. Only the vector form of
    // SetSize is registered.
    anim.AddClass(quillet::Class<C>("CClip")
                      .Constructor<>()
                      .Constant("FlipHorizontal", FlipHorizontal)
                      .Constant("FlipVertical", FlipVertical)
                      .Method("Load", &LoadClipFromGroup)
                      .Method("Load", &LoadClipById)
                      .Method("Load", Overload<void(const core::CSettingsGroup&, bool)>(&C::Load))
                      .Method("Load", Overload<void(const std::string&, bool)>(&C::Load))
                      .Method("Update", &C::Update)
                      .Method("Draw", &C::Draw)
                      .Method("Play", &C::Play)
                      .Method("Stop", &C::Stop)
                      .Method("SetTime", &C::SetTime)
                      .Method("SetPos", &C::SetPos)
                      // Copies: the clip's members would dangle once it is collected.
                      .Method(
                          "GetPos", +[](const C& c) { return c.GetPos(); })
                      .Method("SetSize", Overload<void(const V&)>(&C::SetSize))
                      .Method(
                          "GetSize", +[](const C& c) { return c.GetSize(); })
                      .Method("SetAngle", &C::SetAngle)
                      .Method("GetAngle", &C::GetAngle)
                      .Method("SetColor", &C::SetColor)
                      .Method(
                          "GetColor", +[](const C& c) { return c.GetColor(); })
                      .Method("GetViewSize", &C::GetViewSize));

    // These are static functions on the CClip table that reach the clip library through its
    // Instance accessor. GetClipsInfo hands the script a reference to the library's settings, and
    // ReloadClips reloads the library.
    quillet::Namespace nested("CClip");
    nested.AddFunction(quillet::Function(
        "GetClipsInfo", +[]() -> core::CSettings& { return CClipLibrary::Instance().GetClipsInfo(); }));
    nested.AddFunction(quillet::Function(
        "ReloadClips", +[]() { CClipLibrary::Instance().Reload(); }));
    anim.Merge(nested);
}

}  // namespace

// The state class precedes CClipObject, CClipObject precedes the kinds derived from it, and CPath
// precedes CPathObject, whose explicit constructor takes a path. Everything is collected in a
// local namespace and merged into misc once, at the end.
void DeclareAnimForLua(quillet::Namespace& misc)
{
    quillet::Namespace anim("anim");
    DeclareClipObjectState(anim);
    DeclareClipObject(anim);
    DeclarePath(anim);
    DeclarePathObject(anim);
    DeclareImageObject(anim);
    DeclareClipViewObject(anim);
    DeclareTextObject(anim);
    DeclareParticleObject(anim);
    DeclareClip(anim);
    misc.Merge(anim);
}

}  // namespace vorn::misc::anim
