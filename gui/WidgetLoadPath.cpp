#include "gui/WidgetLoadPath.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/BadCast.h"
#include "core/LogClient.h"
#include "core/SettingsGroup.h"
#include "core/SubSystemLogClient.h"
#include "gui/BaseWidget.h"
#include "platform/system/Format.h"

namespace vorn::gui {
namespace {

struct Entry {
    const core::CSettingsGroup* element;
    const CBaseWidget* widget;
};

struct Path {
    std::vector<Entry> entries;
    int widgets = 0;
};

// Loading runs on the main thread only.
Path& ThePath()
{
    static Path* path = new Path;
    return *path;
}

// The error once it has been logged, so outer handlers pass it on silently,
// with the line that reported it.
class LoggedBadCast : public core::BadCast {
public:
    LoggedBadCast(const core::BadCast& error, std::wstring line)
        : core::BadCast(error.source_type(), error.target_type()),
          m_Line(std::make_shared<const std::wstring>(std::move(line)))
    {
    }
    const std::wstring& GetLine() const { return *m_Line; }

private:
    // Shared, so that copying the error never throws.
    std::shared_ptr<const std::wstring> m_Line;
};

// The innermost widget on the path below the given entry count, other than
// the one excluded; null when there is none.
const CBaseWidget* InnermostWidget(const Path& path, size_t below, const CBaseWidget* excluded)
{
    for (size_t i = below; i-- > 0;)
        if (path.entries[i].widget && path.entries[i].widget != excluded) return path.entries[i].widget;
    return nullptr;
}

}  // namespace

bool CWidgetLoadPath::Admits(const core::CSettingsGroup& element, bool widget)
{
    const Path& path = ThePath();
    const wchar_t* reason = nullptr;
    if (std::any_of(path.entries.begin(), path.entries.end(), [&](const Entry& e) { return e.element == &element; }))
        reason = L"it is already being loaded";
    else if (widget && path.widgets >= kMaxWidgetDepth) reason = L"widgets nest deeper than 64 levels";
    else if (static_cast<int>(path.entries.size()) >= kMaxElementDepth)
        reason = L"elements nest deeper than 256 levels";
    if (!reason) return true;
    // The element would have been loaded into the innermost widget being loaded.
    if (const CBaseWidget* parent = InnermostWidget(path, path.entries.size(), nullptr))
        core::GetGuiLog().LogFormat(core::CLogClient::Error,
                                    L"Element \"%s\" (id \"%s\") skipped while loading widget \"%s\": %s",
                                    element.GetId().c_str(), element.GetValue(L"id").c_str(),
                                    parent->GetId().c_str(), reason);
    else
        core::GetGuiLog().LogFormat(core::CLogClient::Error, L"Element \"%s\" (id \"%s\") skipped: %s",
                                    element.GetId().c_str(), element.GetValue(L"id").c_str(), reason);
    return false;
}

CWidgetLoadPath::CWidgetLoadPath(const core::CSettingsGroup& element, const CBaseWidget* widget)
{
    Path& path = ThePath();
    if (widget && !path.entries.empty() && path.entries.back().element == &element &&
        path.entries.back().widget == widget)
        return;
    if (!Admits(element, widget != nullptr)) {
        m_Refused = true;
        return;
    }
    path.entries.push_back({&element, widget});
    if (widget) ++path.widgets;
    m_Entered = true;
    m_Widget = widget != nullptr;
}

CWidgetLoadPath::~CWidgetLoadPath()
{
    if (!m_Entered) return;
    Path& path = ThePath();
    path.entries.pop_back();
    if (m_Widget) --path.widgets;
}

void CWidgetLoadPath::RethrowBadCast(const core::BadCast& error, const core::CSettingsGroup& element,
                                     const CBaseWidget& widget)
{
    if (dynamic_cast<const LoggedBadCast*>(&error)) throw;
    // A widget's own element was being loaded into its parent, the innermost
    // other widget on the path; a widget at the top of the tree is named itself.
    const Path& path = ThePath();
    const CBaseWidget* into = &widget;
    for (size_t i = path.entries.size(); i-- > 0;)
        if (path.entries[i].element == &element && path.entries[i].widget == &widget) {
            if (const CBaseWidget* parent = InnermostWidget(path, i, &widget)) into = parent;
            break;
        }
    std::wstring line =
        platform::FormatWide(L"Element \"%s\" (id \"%s\") loading into widget \"%s\": %s (bad cast)",
                             element.GetId().c_str(), element.GetValue(L"id").c_str(), into->GetId().c_str(),
                             core::BadCast::Describe(error, element.GetId(), element.GetValue(L"id")).c_str());
    core::GetGuiLog().LogString(core::CLogClient::Error, line);
    throw LoggedBadCast(error, std::move(line));
}

std::wstring CWidgetLoadPath::LoggedLine(const std::exception& error)
{
    const auto* logged = dynamic_cast<const LoggedBadCast*>(&error);
    return logged ? logged->GetLine() : std::wstring();
}

}  // namespace vorn::gui
