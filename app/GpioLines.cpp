/*
 * Resolves each board GPIO line to a chip path and line offset. It starts from the variant's
 * defaults and lets a setting for each line replace either part.
 */
#include "app/GpioLines.h"

#include "Variant.h"
#include "data/Seams.h"

#include <QDebug>

namespace {

GpioLineAddress address(const char *chipVariable, const char *chipDefault, const char *lineVariable,
                        gpio::line::offset lineDefault)
{
    GpioLineAddress result { SystemPaths::get(chipVariable, QString::fromLatin1(chipDefault)),
                             lineDefault };
    const QString line = SystemPaths::get(lineVariable, QString());
    // An unset or empty line setting keeps the default offset. Text that is not an unsigned
    // number, such as "12a", is warned about and also keeps it.
    if (!line.isEmpty()) {
        bool ok = false;
        const uint offset = line.toUInt(&ok);
        if (ok)
            result.offset = offset;
        else
            qWarning() << "Ignoring" << lineVariable << "=" << line << ": not a line offset";
    }
    return result;
}

} // namespace

GpioLineAddress GpioLines::key()
{
    return address("ZELVO_KEY_GPIO_CHIP", Variant::cKeyGpioChip, "ZELVO_KEY_GPIO_LINE",
                   Variant::cKeyGpioLine);
}

GpioLineAddress GpioLines::alarm()
{
    return address("ZELVO_ALARM_GPIO_CHIP", Variant::cAlarmGpioChip, "ZELVO_ALARM_GPIO_LINE",
                   Variant::cAlarmGpioLine);
}
