#include "gui/WidgetFactory.h"

#include "gui/ClipWidget.h"
#include "gui/ImageBoxWidget.h"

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

void RegisterWidgetCreators()
{
    WidgetFactory& factory = WidgetFactory::Instance();
    factory.Register(L"image_box_widget", [] { return static_cast<CWidget*>(new CImageBoxWidget(L"", L"", 0, 0)); });
    factory.Register(L"clip_widget", [] { return static_cast<CWidget*>(new CClipWidget(L"", 0, 0)); });
}

}  // namespace vorn::gui
