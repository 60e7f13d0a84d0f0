#include "menu/DevicePages.h"

namespace DevicePages {

MenuPagePtr colourPage(const QString &title, MenuPageType type)
{
    return makePage({ title, type });
}

MenuPagePtr alarm()
{
    return makePage({ QStringLiteral("Alarm") });
}

MenuPagePtr lighting()
{
    return makePage({ QStringLiteral("Lighting") });
}

MenuPagePtr screensaver()
{
    return makePage({ QStringLiteral("Screensaver") });
}

MenuPagePtr themeAndOrientation()
{
    return makePage({ QStringLiteral("Theme & Orientation") });
}

} // namespace DevicePages
