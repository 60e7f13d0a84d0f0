/*
 * Runs one I2C command-and-answer exchange on the kernel's character device, with a fresh
 * descriptor for each exchange. Tests can swap in another implementation through an atomic pointer
 * that current() reads. Each failing step returns a Result naming that step and the errno text,
 * with an empty reply.
 */
#include "app/I2CTransfer.h"

#include <QThread>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

QString systemError()
{
    return qt_error_string(errno);
}

// Closes the descriptor whenever the exchange returns, by any path. Copying is deleted so that no
// two owners close the same number.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    [[nodiscard]] int get() const { return m_fd; }

private:
    int m_fd;
};

// The kernel's I2C character device (/dev/i2c-N).
class KernelI2CTransfer final : public I2CTransfer
{
public:
    Result exchange(const QString &bus, quint16 address, const QByteArray &command, int waitMs,
                    int replyLength) override
    {
        Result result;
        const FileDescriptor fd(::open(bus.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC));
        if (fd.get() < 0)
            return failure(Stage::Open);
        if (::ioctl(fd.get(), I2C_SLAVE, static_cast<unsigned long>(address)) < 0)
            return failure(Stage::Address);
        if (::write(fd.get(), command.constData(), size_t(command.size())) != command.size())
            return failure(Stage::Write);
        QThread::msleep(static_cast<unsigned long>(waitMs));
        result.reply.resize(replyLength);
        // The reply is sized before the read. On a short read the failure Result carries no reply,
        // not the partial bytes.
        if (::read(fd.get(), result.reply.data(), size_t(replyLength)) != replyLength)
            return failure(Stage::Read);
        return result;
    }

private:
    // This is evaluated inside the return expression, before the descriptor's destructor calls
    // close, so errno still holds the failed call's code.
    static Result failure(Stage stage) { return Result { stage, systemError(), {} }; }
};

KernelI2CTransfer &kernelTransfer()
{
    static KernelI2CTransfer transfer;
    return transfer;
}

std::atomic<I2CTransfer *> &installed()
{
    static std::atomic<I2CTransfer *> transfer { nullptr };
    return transfer;
}

} // namespace

I2CTransfer &I2CTransfer::current()
{
    I2CTransfer *transfer = installed().load(std::memory_order_acquire);
    return transfer ? *transfer : kernelTransfer();
}

void I2CTransfer::install(I2CTransfer *transfer)
{
    installed().store(transfer, std::memory_order_release);
}
