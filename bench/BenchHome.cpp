#include "bench/BenchHome.h"

#include <QDir>
#include <QFile>

BenchHome::BenchHome()
{
    qputenv("ZELVO_HOME", QFile::encodeName(m_dir.path()));
    QDir::setCurrent(m_dir.path());
    for (const char *name : { "ZELVO_SERIAL_DEVICE", "ZELVO_KEY_GPIO_CHIP", "ZELVO_ALARM_GPIO_CHIP",
                              "ZELVO_I2C_DEVICE" })
        qputenv(name,
                QFile::encodeName(m_dir.filePath(QStringLiteral("dev/") + QLatin1String(name))));
    // The HTTP interface of a start-up run here takes a free port, not the display's.
    qputenv("ZELVO_HTTP_PORT", "0");
    CommandRunner::install(&m_commands);
    DiskSync::install(&m_sync);
}

BenchHome::~BenchHome()
{
    DiskSync::install(nullptr);
    CommandRunner::install(nullptr);
}
