/*
 * Installs ZelvoInternalLog as the handler, then resets the writer and sets the Running phase. The
 * destructor restores the saved handler before resetting the writer again.
 */
#include "tests/support/LogWriterInUse.h"

#include "data/Logger.h"

LogWriterInUse::LogWriterInUse()
    : m_previous(qInstallMessageHandler(ZelvoInternalLog))
{
    ResetLogWriter();
    SetLogPhase(LogPhase::Running);
}

LogWriterInUse::~LogWriterInUse()
{
    qInstallMessageHandler(m_previous);
    ResetLogWriter();
}
