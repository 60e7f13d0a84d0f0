/*
 * Routes the GPIO layer's system calls through one replaceable object: a process-wide instance
 * passes each call straight to open, ioctl, read and close. An atomic pointer lets a test put its
 * own implementation in front of it, and current() reads that pointer on every call, so an install
 * affects only calls made after it.
 */
#include "app/GpioKernel.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

class SystemGpioKernel final : public GpioKernel
{
public:
    int openChip(const char *path) override { return ::open(path, O_RDWR | O_CLOEXEC); }
    int chipInfo(int chipFd, gpiochip_info *info) override
    {
        return ::ioctl(chipFd, GPIO_GET_CHIPINFO_IOCTL, info);
    }
    int requestLines(int chipFd, gpio_v2_line_request *request) override
    {
        return ::ioctl(chipFd, GPIO_V2_GET_LINE_IOCTL, request);
    }
    int setValues(int requestFd, gpio_v2_line_values *values) override
    {
        return ::ioctl(requestFd, GPIO_V2_LINE_SET_VALUES_IOCTL, values);
    }
    int getValues(int requestFd, gpio_v2_line_values *values) override
    {
        return ::ioctl(requestFd, GPIO_V2_LINE_GET_VALUES_IOCTL, values);
    }
    ssize_t read(int fd, void *buffer, std::size_t size) override
    {
        ssize_t result;
        // A read that a signal interrupts (EINTR) is retried, so callers see only real failures;
        // other errors and short counts pass through unchanged.
        do {
            result = ::read(fd, buffer, size);
        } while (result < 0 && errno == EINTR);
        return result;
    }
    int close(int fd) override { return ::close(fd); }
};

SystemGpioKernel systemKernel;
std::atomic<GpioKernel *> installedKernel { nullptr };

} // namespace

GpioKernel &GpioKernel::current()
{
    GpioKernel *installed = installedKernel.load(std::memory_order_acquire);
    return installed ? *installed : systemKernel;
}

void GpioKernel::install(GpioKernel *kernel)
{
    installedKernel.store(kernel, std::memory_order_release);
}
