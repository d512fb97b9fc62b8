/*
 * Wraps the platform's monotonic clock as one process-wide source whose time counts from the last
 * Init.
 */
#include "core/TimeSource.h"

#include "core/SubSystemLogClient.h"
#include "platform/system/Clock.h"

namespace vorn::core {

CTimeSource& CTimeSource::Instance()
{
    // A function-local static, made once on first use.
    static CTimeSource source;
    return source;
}

void CTimeSource::Init()
{
    m_Start.store(Now());
    GetCoreLog().LogString(CLogClient::Info, L"Time system choose multimedia timer");
}

double CTimeSource::Now() const
{
    return platform::MonotonicMs();
}

double CTimeSource::Elapsed() const
{
    return Now() - m_Start.load();
}

}  // namespace vorn::core
