// GUI XML: any bytes read as a property file, the first window element (or
// the top element) loaded into a window with the test's widget classes
// registered, templates taken from the same file, then laid out, updated and
// hit-tested.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/BadCast.h"
#include "core/Settings.h"
#include "gui/BaseWindow.h"
#include "gui/Widget.h"
#include "gui/WidgetFactory.h"

using namespace vorn;

namespace {

struct FuzzWidget : gui::CWidget {
    FuzzWidget() : gui::CWidget(L"", 0, CWidget::BroadcastOnMouseMove) {}
    misc::Vector<float> GetPreferredSize() const override { return misc::Vector<float>(7, 3); }
};

// Loads an inner widget from its template, as buttons load their labels.
struct FuzzTemplatedWidget : gui::CWidget {
    FuzzTemplatedWidget() : gui::CWidget(L"", 0, 0), inner(new FuzzWidget) {}
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates) override
    {
        CWidget::Load(element, templates);
        inner->Load(*GetTemplate(element, templates, L"fuzz_template"), templates);
        AddWidget(inner);
    }
    gui::WidgetPtr inner;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gui::RegisterWidgetCreators();
    gui::WidgetFactory::Instance().Register(L"test_widget", [] { return static_cast<gui::CWidget*>(new FuzzWidget); });
    gui::WidgetFactory::Instance().Register(L"templated_widget",
                                            [] { return static_cast<gui::CWidget*>(new FuzzTemplatedWidget); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    core::CSettings settings;
    settings.ParseXml(reinterpret_cast<const char*>(data), size);
    core::SettingsGroupPtr element = settings.GetChildRef(L"window", true);
    if (!element) element = settings.GetFirstChild();
    const core::SettingsGroupPtr templates = settings.GetChild(L"templates", true);
    gui::BaseWindowPtr window(new gui::CBaseWindow(L"fuzz"));
    try {
        window->Load(*element, *templates);
    } catch (const core::BadCast&) {
    }
    window->SetSize(640, 480);
    window->UpdateLayout();
    window->Update();
    window->OnMouseMove(misc::Vector<int>(100, 100), 0, false);
    window->OnMouseMove(misc::Vector<int>(100, 100), 0, true);
    if (const gui::WidgetPtr first = window->GetChildWidgets().empty() ? nullptr : window->GetChildWidgets().front())
        first->RemoveWidget(first->GetChildWidgets().empty() ? nullptr : first->GetChildWidgets().back().get());
    window->RemoveAllWidgets();
    window->Update();
    return 0;
}
