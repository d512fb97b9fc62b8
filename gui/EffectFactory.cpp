#include "gui/EffectFactory.h"

namespace vorn::gui {

EffectFactory& EffectFactory::Instance()
{
    // Never destroyed: static initialisers of other files register into it.
    static EffectFactory* factory = new EffectFactory;
    return *factory;
}

bool EffectFactory::Register(const std::wstring& name, EffectCreator creator)
{
    return m_Factory.Register(name, Loki::Functor<CEffect*>(creator));
}

EffectPtr EffectFactory::Create(const std::wstring& name)
{
    return EffectPtr(m_Factory.CreateObject(name));
}

}  // namespace vorn::gui
