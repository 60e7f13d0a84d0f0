// MulticastSender: the display's own native messages (registration, status message,
// splash toggle and serial request).

#include "network/MulticastSender.h"

#include "data/DataStore.h"
#include "network/KVProtocol.h"
#include "network/ProtocolCompiler.h"

namespace {

// The registration has always gone out as at most 39 characters; the hub reads no more.
constexpr int kMaxRegistrationLength = 39;
constexpr quint8 kSubtypeToggleSplash = 20;
constexpr quint8 kSubtypeSerialRequest = 4;

const char kServiceNotBound[] = "MulticastSender: Unable to send service message (no socket).";

} // namespace

bool MulticastSender::SendRegistration()
{
    // The text reads {RE~serial,address,instance}. Truncating to 39 bytes cuts off the tail,
    // closing brace included, when the serial and address are long.
    QByteArray text = "{RE~" + m_store->GetSerialNumber().toLocal8Bit() + ','
        + m_ownAddress.toLocal8Bit() + ',' + QByteArray::number(m_store->GetInstance()) + '}';
    text.truncate(kMaxRegistrationLength);
    return SendServiceMessage(text, KVProtocol::cPortStatus);
}

bool MulticastSender::SendStatusMessage()
{
    if (!m_bound) {
        qWarning("MulticastSender: Unable to send message (no socket).");
        return false;
    }
    QByteArray datagram;
    // The compiler builds the whole status datagram, header included, so it is sent through
    // SendMessage without another header.
    m_compiler->BuildStatusMessage(datagram);
    return SendMessage(datagram, KVProtocol::cPortStatus);
}

bool MulticastSender::SendSplashMessage(bool show)
{
    QByteArray text = QByteArrayLiteral("{TS~") + (show ? "1" : "0") + '}';
    // The message is addressed to every sender ID on the splash port, with payload {TS~1} to show
    // and {TS~0} to hide.
    return sendWithHeader(KVProtocol::cClassNative, SENDER_ID_ALL, KVProtocol::cTypeService,
                          kSubtypeToggleSplash, text, KVProtocol::cPortSplash, kServiceNotBound);
}

bool MulticastSender::SendSerialRequest(eSenderId id, unsigned char instance)
{
    if (!m_bound) {
        qWarning("%s", kServiceNotBound);
        return false;
    }
    // A serial request is a header only: record count and payload length are 0, then the recipient
    // is set to id and instance.
    QByteArray datagram(KVProtocol::cHeaderSize, '\0');
    auto *header = reinterpret_cast<unsigned char *>(datagram.data());
    m_compiler->BuildHeader(KVProtocol::cClassNative, header, 0, 0, SENDER_ID_DISPLAY,
                            KVProtocol::cTypeRequest, kSubtypeSerialRequest);
    m_compiler->AddRecipient(header, uchar(id), instance);
    // It is written directly to the Fastnet port; the bound check above takes the place of the one
    // in SendMessage.
    return write(datagram, KVProtocol::cPortFastnet);
}
