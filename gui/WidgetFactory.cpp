/*
 * Keeps one process-wide widget factory and fills it from lists of name and creator pairs. Create
 * turns a registered element name into a new widget held by an intrusive pointer.
 */
#include "gui/WidgetFactory.h"

#include "graphics/Image.h"
#include "gui/ButtonWidget.h"
#include "gui/ClipWidget.h"
#include "gui/ImageBoxWidget.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "gui/ProgressBarWidget.h"

namespace vorn::gui {

using graphics::CImage;

WidgetFactory& WidgetFactory::Instance()
{
    // Allocated on first call and never deleted here, so the same instance is returned for the
    // whole run.
    static WidgetFactory* factory = new WidgetFactory;
    return *factory;
}

bool WidgetFactory::Register(const std::wstring& name, WidgetCreator creator)
{
    // The plain function pointer is wrapped in a Loki functor. Registering a name twice returns
    // false and keeps the first creator.
    return m_Factory.Register(name, Loki::Functor<CWidget*>(creator));
}

WidgetPtr WidgetFactory::Create(const std::wstring& name)
{
    // The raw widget from the creator is adopted by the intrusive pointer, which then holds the
    // widget's reference.
    return WidgetPtr(m_Factory.CreateObject(name));
}

const WidgetCreatorList& GuiWidgetCreators()
{
    // Built once on first call. Each creator builds its widget with empty strings, null pointers
    // and zero numbers.
    static const WidgetCreatorList entries = {
        {L"label_widget", [] { return static_cast<CWidget*>(new CLabelWidget); }},
        {L"image_widget", [] { return static_cast<CWidget*>(new CImageWidget(L"", L"", 0, 0)); }},
        {L"button_widget", [] { return static_cast<CWidget*>(new CButtonWidget(CImage(), nullptr, L"", 0, 0)); }},
        {L"image_box_widget", [] { return static_cast<CWidget*>(new CImageBoxWidget(L"", L"", 0, 0)); }},
        {L"progress_bar_widget", [] { return static_cast<CWidget*>(new CProgressBarWidget(L"", 0, 0)); }},
        {L"clip_widget", [] { return static_cast<CWidget*>(new CClipWidget(L"", 0, 0)); }},
    };
    return entries;
}

void RegisterWidgetCreators(const WidgetCreatorList& entries)
{
    WidgetFactory& f = WidgetFactory::Instance();
    // The result of Register is dropped. A name already registered by an earlier list keeps its
    // earlier creator.
    for (const WidgetCreatorEntry& entry : entries) f.Register(entry.name, entry.creator);
}

void RegisterWidgetCreators()
{
    RegisterWidgetCreators(GuiWidgetCreators());
}

}  // namespace vorn::gui
