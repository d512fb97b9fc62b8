#pragma once
// Shared by the layout and loading tests: widget classes registered under
// test names, XML text parsed into a settings tree, and a log recorder.
#include <string>
#include <vector>

#include "core/LogClient.h"
#include "core/Settings.h"
#include "gui/BaseWindow.h"
#include "gui/LayoutBox.h"
#include "gui/Widget.h"
#include "gui/WidgetFactory.h"

namespace vorn::gui::testing {

// A plain widget with a preferred size the test may set.
struct TestWidget : CWidget {
    TestWidget() : CWidget(L"", 0, 0) {}
    misc::Vector<float> GetPreferredSize() const override { return preferred; }
    misc::Vector<float> preferred;
};

// Loads an inner widget from its template, as a button loads its label:
// the template group itself is the inner widget's element.
struct TemplatedWidget : CWidget {
    TemplatedWidget() : CWidget(L"", 0, 0), inner(new TestWidget) {}
    void Load(const core::CSettingsGroup& element, const core::CSettingsGroup& templates) override
    {
        CWidget::Load(element, templates);
        inner->Load(*GetTemplate(element, templates, L"templated_template"), templates);
        AddWidget(inner);
    }
    boost::intrusive_ptr<TestWidget> inner;
};

inline void RegisterTestWidgets()
{
    WidgetFactory::Instance().Register(L"test_widget", [] { return static_cast<CWidget*>(new TestWidget); });
    WidgetFactory::Instance().Register(L"templated_widget", [] { return static_cast<CWidget*>(new TemplatedWidget); });
}

// The first top element of the XML text (declaration added).
inline core::SettingsGroupPtr ParseXml(core::CSettings& settings, const std::string& xml)
{
    const std::string text = "<?xml version=\"1.0\"?>" + xml;
    settings.ParseXml(text.data(), text.size());
    return settings.GetFirstChild();
}

struct LogRecord {
    std::wstring channel;
    int level;
    std::wstring text;
};

// Records everything logged while it lives.
class LogCapture {
public:
    LogCapture()
    {
        core::CLogClient::Instance().SetObserver(
            [this](const std::wstring& channel, int level, const std::wstring& text) {
                m_Records.push_back({channel, level, text});
            });
    }
    ~LogCapture() { core::CLogClient::Instance().SetObserver(nullptr); }
    const std::vector<LogRecord>& Records() const { return m_Records; }

private:
    std::vector<LogRecord> m_Records;
};

}  // namespace vorn::gui::testing
