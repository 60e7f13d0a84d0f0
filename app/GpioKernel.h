#pragma once

#include <linux/gpio.h>

#include <cstddef>
#include <sys/types.h>

// The system calls of the GPIO layer: the chip's character device and its requests.
// Each returns what the system call returns (-1 with errno set on failure). Tests
// install a fake chip here, so they never touch the board's lines.
class GpioKernel
{
public:
    virtual ~GpioKernel() = default;

    virtual int openChip(const char *path) = 0;
    virtual int chipInfo(int chipFd, gpiochip_info *info) = 0;
    virtual int requestLines(int chipFd, gpio_v2_line_request *request) = 0;
    virtual int setValues(int requestFd, gpio_v2_line_values *values) = 0;
    virtual int getValues(int requestFd, gpio_v2_line_values *values) = 0;
    virtual ssize_t read(int fd, void *buffer, std::size_t size) = 0;
    virtual int close(int fd) = 0;

    [[nodiscard]] static GpioKernel &current();
    // Not owned; nullptr restores the real calls.
    static void install(GpioKernel *kernel);
};
