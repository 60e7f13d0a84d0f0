#pragma once

// GPIO lines through the kernel's character-device interface (v2 ioctls): open a
// chip, request lines as inputs with edge events or as outputs, read the events and
// set values. The classes have the shapes of the libgpiod 2 C++ binding, which the
// boards' Debian does not ship, so that moving to it is a change of this file alone.
// Failures throw std::system_error, whose what() names the chip or the call.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace gpio {

namespace line {

using offset = unsigned int;

enum class direction { AS_IS, INPUT, OUTPUT };
enum class bias { AS_IS, DISABLED, PULL_UP, PULL_DOWN };
enum class edge { NONE, RISING, FALLING, BOTH };
enum class value { INACTIVE = 0, ACTIVE = 1 };

} // namespace line

class line_settings
{
public:
    line_settings &set_direction(line::direction direction);
    line_settings &set_bias(line::bias bias);
    line_settings &set_edge_detection(line::edge edge);
    line_settings &set_output_value(line::value value);

    [[nodiscard]] line::direction direction() const { return m_direction; }
    [[nodiscard]] line::bias bias() const { return m_bias; }
    [[nodiscard]] line::edge edge_detection() const { return m_edge; }
    [[nodiscard]] line::value output_value() const { return m_output; }

private:
    line::direction m_direction = line::direction::AS_IS;
    line::bias m_bias = line::bias::AS_IS;
    line::edge m_edge = line::edge::NONE;
    line::value m_output = line::value::INACTIVE;
};

class edge_event
{
public:
    enum class event_type { RISING_EDGE, FALLING_EDGE };

    [[nodiscard]] event_type type() const { return m_type; }
    [[nodiscard]] std::uint64_t timestamp_ns() const { return m_timestampNs; }
    [[nodiscard]] line::offset line_offset() const { return m_offset; }
    [[nodiscard]] unsigned long global_seqno() const { return m_globalSeqno; }
    [[nodiscard]] unsigned long line_seqno() const { return m_lineSeqno; }

private:
    friend class line_request;
    event_type m_type = event_type::RISING_EDGE;
    std::uint64_t m_timestampNs = 0;
    line::offset m_offset = 0;
    unsigned long m_globalSeqno = 0;
    unsigned long m_lineSeqno = 0;
};

class edge_event_buffer
{
public:
    explicit edge_event_buffer(std::size_t capacity = 64);

    [[nodiscard]] const edge_event &get_event(unsigned int index) const;
    [[nodiscard]] std::size_t num_events() const { return m_count; }
    [[nodiscard]] std::size_t capacity() const { return m_events.size(); }
    [[nodiscard]] std::vector<edge_event>::const_iterator begin() const { return m_events.begin(); }
    [[nodiscard]] std::vector<edge_event>::const_iterator end() const
    {
        return m_events.begin() + static_cast<std::ptrdiff_t>(m_count);
    }

private:
    friend class line_request;
    std::vector<edge_event> m_events;
    std::size_t m_count = 0;
};

class line_request
{
public:
    line_request(const line_request &) = delete;
    line_request &operator=(const line_request &) = delete;
    line_request(line_request &&other) noexcept;
    line_request &operator=(line_request &&other) noexcept;
    ~line_request();

    [[nodiscard]] explicit operator bool() const { return m_fd >= 0; }
    // Gives the lines back to the kernel; the request is unusable afterwards.
    void release();

    [[nodiscard]] int fd() const { return m_fd; }
    [[nodiscard]] const std::vector<line::offset> &offsets() const { return m_offsets; }

    [[nodiscard]] line::value get_value(line::offset offset);
    line_request &set_value(line::offset offset, line::value value);
    // Reads at most max_events pending events (and no more than the buffer holds);
    // blocks when none is pending, like the kernel's read.
    std::size_t read_edge_events(edge_event_buffer &buffer, std::size_t max_events);
    std::size_t read_edge_events(edge_event_buffer &buffer)
    {
        return read_edge_events(buffer, buffer.capacity());
    }

private:
    friend class request_builder;
    line_request(int fd, std::vector<line::offset> offsets);
    [[nodiscard]] std::size_t indexOf(line::offset offset) const;

    int m_fd = -1;
    std::vector<line::offset> m_offsets;
};

class chip;

class request_builder
{
public:
    request_builder &set_consumer(const std::string &consumer);
    request_builder &add_line_settings(line::offset offset, const line_settings &settings);
    // Asks the kernel for the lines; throws when the chip refuses them.
    [[nodiscard]] line_request do_request();

private:
    friend class chip;
    explicit request_builder(chip &owner)
        : m_chip(owner)
    {
    }

    chip &m_chip;
    std::string m_consumer;
    std::map<line::offset, line_settings> m_lines;
};

class chip
{
public:
    // Opens the chip's character device; throws when it is missing or not a GPIO chip.
    explicit chip(const std::filesystem::path &path);
    chip(const chip &) = delete;
    chip &operator=(const chip &) = delete;
    chip(chip &&other) noexcept;
    chip &operator=(chip &&other) noexcept;
    ~chip();

    [[nodiscard]] explicit operator bool() const { return m_fd >= 0; }
    void close();
    [[nodiscard]] const std::filesystem::path &path() const { return m_path; }
    [[nodiscard]] int fd() const { return m_fd; }
    [[nodiscard]] std::size_t num_lines() const { return m_lines; }

    [[nodiscard]] request_builder prepare_request() { return request_builder(*this); }

private:
    std::filesystem::path m_path;
    int m_fd = -1;
    std::size_t m_lines = 0;
};

} // namespace gpio
