#pragma once
#include <loki/Factory.h>
#include <string>

#include "gui/Effect.h"

namespace vorn::gui {

using EffectCreator = CEffect* (*)();

// The process-wide map from an effect name (the "show_effect" and
// "hide_effect" of windows) to a creator of a new effect. The toolkit
// registers no names; the game adds its own. Creating an unregistered name
// raises the factory's "Unknown Type" error.
class EffectFactory {
public:
    using UnknownName = Loki::DefaultFactoryError<std::wstring, CEffect>::Exception;

    static EffectFactory& Instance();

    // False when the name was registered already (the first registration stays).
    bool Register(const std::wstring& name, EffectCreator creator);
    EffectPtr Create(const std::wstring& name);

private:
    EffectFactory() = default;

    Loki::Factory<CEffect, std::wstring> m_Factory;
};

}  // namespace vorn::gui
