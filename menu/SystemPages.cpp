#include "menu/SystemPages.h"

namespace SystemPages {

MenuPagePtr manOverboard()
{
    return makePage({ QStringLiteral("MOB") });
}

MenuPagePtr timer()
{
    return makePage({ QStringLiteral("Timer") });
}

MenuPagePtr eventLogs()
{
    return makePage({ QStringLiteral("Event Logs"), EventLogPage });
}

MenuPagePtr statistics()
{
    PageFields fields { QStringLiteral("Statistics") };
    fields.noTimeout = true;
    return makePage(fields);
}

MenuPagePtr aboutDevice()
{
    PageFields fields { QStringLiteral("About Device") };
    fields.noTimeout = true;
    return makePage(fields);
}

MenuPagePtr reset()
{
    return makePage({ QStringLiteral("Reset") });
}

MenuPagePtr networkStatistics()
{
    PageFields fields { QStringLiteral("Network Statistics") };
    fields.noTimeout = true;
    return makePage(fields);
}

void populateRemoteDisplays(DataStore *, MenuHandler *, Backend *)
{
}

} // namespace SystemPages
