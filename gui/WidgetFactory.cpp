#include "gui/WidgetFactory.h"

namespace vorn::gui {

WidgetFactory& WidgetFactory::Instance()
{
    static WidgetFactory* factory = new WidgetFactory;
    return *factory;
}

bool WidgetFactory::Register(const std::wstring& name, WidgetCreator creator)
{
    return m_Factory.Register(name, Loki::Functor<CWidget*>(creator));
}

WidgetPtr WidgetFactory::Create(const std::wstring& name)
{
    return WidgetPtr(m_Factory.CreateObject(name));
}

void RegisterWidgetCreators() {}

}  // namespace vorn::gui
