// Native messages (service texts, field records, status, registration, splash toggle,
// serial request) and the downloads they start are not built yet. These bodies keep
// the program whole until then; each moves to its own file when it is built.

#include "network/MulticastSender.h"
#include "network/ProtocolCompiler.h"
#include "network/ProtocolHandler.h"

#include <QTimer>

void ProtocolHandler::HandleKVMessage(const KV_Protocol_Header &, QByteArrayView) {}

bool ProtocolHandler::ProcessFieldData(int count, int length, unsigned char *, QList<Element> &)
{
    return count > 0 && length > 0;
}

void ProtocolHandler::HandleFields(QList<Element>) {}
void ProtocolHandler::HandleToggleSplash(QByteArray) {}
void ProtocolHandler::HandleLighting(QByteArray) {}

QUrl ProtocolHandler::GetDownloadURL(QByteArray)
{
    return {};
}

void ProtocolHandler::HandleUpdate(QByteArray) {}
void ProtocolHandler::HandleSplash(QByteArray) {}
void ProtocolHandler::downloadError(QNetworkReply::NetworkError) {}

void ProtocolHandler::TimerExpired()
{
    m_startupTimer->stop();
    Q_UNUSED(m_sender);
    Q_UNUSED(m_statusTimer);
}

void ProtocolHandler::StatusTimerExpired() {}

bool ProtocolCompiler::BuildStatusMessage(QByteArray &)
{
    Q_UNUSED(m_statistics);
    return false;
}

void ProtocolCompiler::AddField_uint8(QByteArray &, eFieldId, unsigned char, unsigned char) {}
void ProtocolCompiler::AddField_uint16(QByteArray &, eFieldId, unsigned char, unsigned short) {}
void ProtocolCompiler::AddField_uint32(QByteArray &, eFieldId, unsigned char, unsigned int) {}
void ProtocolCompiler::AddField_int8(QByteArray &, eFieldId, unsigned char, signed char) {}
void ProtocolCompiler::AddField_int16(QByteArray &, eFieldId, unsigned char, short) {}
void ProtocolCompiler::AddField_int32(QByteArray &, eFieldId, unsigned char, int) {}
void ProtocolCompiler::AddTextField(QByteArray &, char const *, unsigned char) {}

unsigned char ProtocolCompiler::MakeFormatByte(unsigned char decimals, bool isSigned,
                                               unsigned char size)
{
    return decimals | (isSigned << 3) | (size << 4);
}

bool MulticastSender::SendRegistration()
{
    return false;
}

bool MulticastSender::SendStatusMessage()
{
    return false;
}

bool MulticastSender::SendSerialRequest(eSenderId, unsigned char)
{
    return false;
}

bool MulticastSender::SendSplashMessage(bool)
{
    return false;
}
