#include "menu/CellPages.h"

namespace CellPages {

MenuPagePtr addPage()
{
    PageFields fields { QStringLiteral("Add Page"), LayoutPage };
    fields.noTimeout = true;
    return makePage(fields);
}

MenuPagePtr deletePage()
{
    return makePage({ QStringLiteral("Delete Page"), LayoutPage });
}

MenuPagePtr pageLayout()
{
    return makePage({ QStringLiteral("Page Layout"), LayoutPage });
}

MenuPagePtr dataChannel()
{
    PageFields fields { QStringLiteral("Data Channel"), ChannelSelectPage };
    fields.index = &activeIndex;
    return makePage(fields);
}

MenuPagePtr cellType()
{
    return makePage({ QStringLiteral("Type") });
}

MenuPagePtr rules()
{
    return makePage({ QStringLiteral("Rules") });
}

MenuPagePtr clearNightMode()
{
    return makePage({ QStringLiteral("Clear Night Mode") });
}

MenuPagePtr contextSwitching()
{
    return makePage({ QStringLiteral("Context Switching") });
}

} // namespace CellPages
