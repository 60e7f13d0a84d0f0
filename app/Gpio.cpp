/*
 * Implements a small GPIO layer over the kernel's v2 line interface, with every system call going
 * through GpioKernel::current(). A chip opens the device and checks that it is a GPIO chip. A
 * request_builder bound to that chip collects per-line settings and turns them into one kernel
 * line request, whose descriptor the returned line_request owns and closes. The line_request reads
 * and writes line values by each line's position in the request, and decodes edge events into a
 * caller's edge_event_buffer. Failures throw std::system_error carrying errno or a fixed code.
 */
#include "app/Gpio.h"

#include "app/GpioKernel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace gpio {

namespace {

[[noreturn]] void fail(int error, const std::string &what)
{
    // The generic category lets errno values compare to the standard error conditions.
    throw std::system_error(error, std::generic_category(), what);
}

// Maps one line's settings to kernel flag bits; AS_IS and NONE add no bits.
std::uint64_t kernelFlags(const line_settings &settings)
{
    std::uint64_t flags = 0;
    switch (settings.direction()) {
    case line::direction::INPUT:
        flags |= GPIO_V2_LINE_FLAG_INPUT;
        break;
    case line::direction::OUTPUT:
        flags |= GPIO_V2_LINE_FLAG_OUTPUT;
        break;
    case line::direction::AS_IS:
        break;
    }
    switch (settings.bias()) {
    case line::bias::DISABLED:
        flags |= GPIO_V2_LINE_FLAG_BIAS_DISABLED;
        break;
    case line::bias::PULL_UP:
        flags |= GPIO_V2_LINE_FLAG_BIAS_PULL_UP;
        break;
    case line::bias::PULL_DOWN:
        flags |= GPIO_V2_LINE_FLAG_BIAS_PULL_DOWN;
        break;
    case line::bias::AS_IS:
        break;
    }
    switch (settings.edge_detection()) {
    case line::edge::RISING:
        flags |= GPIO_V2_LINE_FLAG_EDGE_RISING;
        break;
    case line::edge::FALLING:
        flags |= GPIO_V2_LINE_FLAG_EDGE_FALLING;
        break;
    case line::edge::BOTH:
        flags |= GPIO_V2_LINE_FLAG_EDGE_RISING | GPIO_V2_LINE_FLAG_EDGE_FALLING;
        break;
    case line::edge::NONE:
        break;
    }
    return flags;
}

gpio_v2_line_attribute &addAttribute(gpio_v2_line_config &config, std::uint64_t mask)
{
    // The kernel config has a fixed number of attribute slots, and running out throws before any
    // slot past the array is touched.
    if (config.num_attrs >= GPIO_V2_LINE_NUM_ATTRS_MAX)
        fail(EINVAL, "too many different line settings in one request");
    // The slot's mask selects lines by their index in the request, not by offset.
    gpio_v2_line_config_attribute &slot = config.attrs[config.num_attrs++];
    slot.mask = mask;
    return slot.attr;
}

} // namespace

line_settings &line_settings::set_direction(line::direction direction)
{
    m_direction = direction;
    return *this;
}

line_settings &line_settings::set_bias(line::bias bias)
{
    m_bias = bias;
    return *this;
}

line_settings &line_settings::set_edge_detection(line::edge edge)
{
    m_edge = edge;
    return *this;
}

line_settings &line_settings::set_output_value(line::value value)
{
    m_output = value;
    return *this;
}

edge_event_buffer::edge_event_buffer(std::size_t capacity)
    : m_events(capacity)
{
}

const edge_event &edge_event_buffer::get_event(unsigned int index) const
{
    // Only events filled by the last read are valid; an index at or past m_count throws even when
    // it is within capacity.
    if (index >= m_count)
        throw std::out_of_range("edge event index out of range");
    return m_events[index];
}

line_request::line_request(int fd, std::vector<line::offset> offsets)
    : m_fd(fd)
    , m_offsets(std::move(offsets))
{
}

line_request::line_request(line_request &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_offsets(std::move(other.m_offsets))
{
}

line_request &line_request::operator=(line_request &&other) noexcept
{
    if (this != &other) {
        // The old descriptor is closed before the new one is taken over.
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_offsets = std::move(other.m_offsets);
    }
    return *this;
}

line_request::~line_request()
{
    release();
}

void line_request::release()
{
    // The exchange sets m_fd to -1 before closing, so a second release closes nothing.
    if (m_fd >= 0)
        GpioKernel::current().close(std::exchange(m_fd, -1));
}

std::size_t line_request::indexOf(line::offset offset) const
{
    for (std::size_t i = 0; i < m_offsets.size(); ++i) {
        if (m_offsets[i] == offset)
            return i;
    }
    fail(EINVAL, "line " + std::to_string(offset) + " is not part of the request");
}

line::value line_request::get_value(line::offset offset)
{
    if (m_fd < 0)
        fail(EBADF, "the line request has been released");
    const std::size_t index = indexOf(offset);
    gpio_v2_line_values values {};
    values.mask = std::uint64_t(1) << index;
    if (GpioKernel::current().getValues(m_fd, &values) < 0)
        fail(errno, "unable to read the value of line " + std::to_string(offset));
    return (values.bits & values.mask) ? line::value::ACTIVE : line::value::INACTIVE;
}

line_request &line_request::set_value(line::offset offset, line::value value)
{
    if (m_fd < 0)
        fail(EBADF, "the line request has been released");
    const std::size_t index = indexOf(offset);
    gpio_v2_line_values values {};
    values.mask = std::uint64_t(1) << index;
    // The kernel ignores bits outside the mask, so the request's other lines keep their values.
    values.bits = value == line::value::ACTIVE ? values.mask : 0;
    if (GpioKernel::current().setValues(m_fd, &values) < 0)
        fail(errno, "unable to set the value of line " + std::to_string(offset));
    return *this;
}

std::size_t line_request::read_edge_events(edge_event_buffer &buffer, std::size_t max_events)
{
    if (m_fd < 0)
        fail(EBADF, "the line request has been released");
    // The count is cleared first, so a failed or empty read leaves no stale events readable.
    buffer.m_count = 0;
    const std::size_t wanted = std::min(max_events, buffer.capacity());
    if (wanted == 0)
        return 0;

    constexpr std::size_t eventSize = sizeof(gpio_v2_line_event);
    // One read takes several whole events: with a 64-event buffer it asks for 64 *
    // sizeof(gpio_v2_line_event) bytes.
    std::vector<unsigned char> raw(wanted * eventSize);
    const ssize_t got = GpioKernel::current().read(m_fd, raw.data(), raw.size());
    if (got < 0)
        fail(errno, "unable to read edge events");
    // The kernel hands out whole events only; anything else is not an event stream.
    if (static_cast<std::size_t>(got) % eventSize != 0)
        fail(EIO, "incomplete edge event read");

    const std::size_t count = static_cast<std::size_t>(got) / eventSize;
    for (std::size_t i = 0; i < count; ++i) {
        gpio_v2_line_event kernelEvent {};
        std::memcpy(&kernelEvent, raw.data() + i * eventSize, eventSize);
        // An unknown id aborts the whole read; m_count is still 0, so none of the events decoded
        // so far are visible.
        if (kernelEvent.id != GPIO_V2_LINE_EVENT_RISING_EDGE
            && kernelEvent.id != GPIO_V2_LINE_EVENT_FALLING_EDGE)
            fail(EIO, "unknown edge event type " + std::to_string(kernelEvent.id));
        edge_event &event = buffer.m_events[i];
        event.m_type = kernelEvent.id == GPIO_V2_LINE_EVENT_FALLING_EDGE
            ? edge_event::event_type::FALLING_EDGE
            : edge_event::event_type::RISING_EDGE;
        event.m_timestampNs = kernelEvent.timestamp_ns;
        event.m_offset = kernelEvent.offset;
        event.m_globalSeqno = kernelEvent.seqno;
        event.m_lineSeqno = kernelEvent.line_seqno;
    }
    buffer.m_count = count;
    return count;
}

request_builder &request_builder::set_consumer(const std::string &consumer)
{
    m_consumer = consumer;
    return *this;
}

request_builder &request_builder::add_line_settings(line::offset offset,
                                                    const line_settings &settings)
{
    // A second call for the same offset replaces that line's settings.
    m_lines[offset] = settings;
    return *this;
}

line_request request_builder::do_request()
{
    if (!m_chip)
        fail(EBADF, "the GPIO chip is closed");
    // Empty requests are refused before reaching the kernel, and flags.front() below depends on at
    // least one line.
    if (m_lines.empty())
        fail(EINVAL, "no lines to request");
    if (m_lines.size() > GPIO_V2_LINES_MAX)
        fail(EINVAL, "too many lines in one request");

    gpio_v2_line_request request {};
    // At most size-1 bytes are copied into the zeroed struct, so the name is always terminated and
    // a longer one is cut.
    std::strncpy(request.consumer, m_consumer.c_str(), sizeof(request.consumer) - 1);

    std::vector<line::offset> offsets;
    std::vector<std::uint64_t> flags;
    std::uint64_t outputMask = 0;
    std::uint64_t outputBits = 0;
    for (const auto &[offset, settings] : m_lines) {
        // Each line's bit is its position in the request, the same index line_request later uses
        // for values.
        const std::uint64_t bit = std::uint64_t(1) << offsets.size();
        request.offsets[offsets.size()] = offset;
        offsets.push_back(offset);
        flags.push_back(kernelFlags(settings));
        if (settings.direction() == line::direction::OUTPUT) {
            outputMask |= bit;
            if (settings.output_value() == line::value::ACTIVE)
                outputBits |= bit;
        }
    }
    request.num_lines = static_cast<std::uint32_t>(offsets.size());

    // The first line's flags are the request's; lines that differ get a flags attribute.
    request.config.flags = flags.front();
    std::vector<std::uint64_t> attributed;
    // Each distinct flags value other than the first line's gets one attribute whose mask covers
    // every line that has it. Flags A, B, A, B give config flags A and one attribute for B with
    // mask 0b1010.
    for (std::size_t i = 1; i < flags.size(); ++i) {
        if (flags[i] == request.config.flags)
            continue;
        bool seen = false;
        for (std::uint64_t f : attributed)
            seen = seen || f == flags[i];
        if (seen)
            continue;
        attributed.push_back(flags[i]);
        std::uint64_t mask = 0;
        for (std::size_t j = 0; j < flags.size(); ++j) {
            if (flags[j] == flags[i])
                mask |= std::uint64_t(1) << j;
        }
        gpio_v2_line_attribute &attribute = addAttribute(request.config, mask);
        attribute.id = GPIO_V2_LINE_ATTR_ID_FLAGS;
        attribute.flags = flags[i];
    }
    // Initial output values go in one more attribute covering only the output lines; an active
    // line sets its bit in outputBits.
    if (outputMask) {
        gpio_v2_line_attribute &attribute = addAttribute(request.config, outputMask);
        attribute.id = GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES;
        attribute.values = outputBits;
    }

    if (GpioKernel::current().requestLines(m_chip.fd(), &request) < 0)
        fail(errno, "unable to request lines from " + m_chip.path().string());
    // The kernel returns the new line descriptor in request.fd, and line_request takes it over.
    return line_request(request.fd, std::move(offsets));
}

chip::chip(const std::filesystem::path &path)
    : m_path(path)
{
    GpioKernel &kernel = GpioKernel::current();
    const int fd = kernel.openChip(path.c_str());
    if (fd < 0)
        fail(errno, "unable to open GPIO chip " + path.string());
    gpiochip_info info {};
    if (kernel.chipInfo(fd, &info) < 0) {
        // errno is saved before close, which may overwrite it.
        const int error = errno;
        kernel.close(fd);
        // The descriptor is closed here because a constructor that throws leaves no object, so the
        // destructor never runs.
        fail(error, path.string() + " is not a GPIO chip");
    }
    m_fd = fd;
    m_lines = info.lines;
}

chip::chip(chip &&other) noexcept
    : m_path(std::move(other.m_path))
    , m_fd(std::exchange(other.m_fd, -1))
    , m_lines(other.m_lines)
{
}

chip &chip::operator=(chip &&other) noexcept
{
    if (this != &other) {
        close();
        m_path = std::move(other.m_path);
        m_fd = std::exchange(other.m_fd, -1);
        m_lines = other.m_lines;
    }
    return *this;
}

chip::~chip()
{
    close();
}

void chip::close()
{
    // After the first close m_fd is -1, so calling close again does nothing.
    if (m_fd >= 0)
        GpioKernel::current().close(std::exchange(m_fd, -1));
}

} // namespace gpio
