#pragma once
// A short list of plain values kept inside its owner: up to N values live in
// the list itself, more move to one heap block. A gate holds its qubits and
// parameters in such lists, so that a program of a million gates makes no
// heap block per gate and copying a gate allocates nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace Utils {

template <typename T, std::size_t N> class InlineList {
    static_assert(std::is_trivially_copyable_v<T>, "values are copied as bytes");
    static_assert(N > 0, "an inline list holds at least one value in place");

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    InlineList() noexcept = default;
    InlineList(const T* first, std::size_t count) { assign(first, count); }
    InlineList(const std::vector<T>& values) : InlineList(values.data(), values.size()) {}
    InlineList(std::initializer_list<T> values) : InlineList(values.begin(), values.size()) {}
    InlineList(const InlineList& other) : InlineList(other.data(), other.size()) {}
    InlineList(InlineList&& other) noexcept { take_over(other); }
    InlineList& operator=(const InlineList& other)
    {
        if (this != &other)
            assign(other.data(), other.size());
        return *this;
    }
    InlineList& operator=(InlineList&& other) noexcept
    {
        if (this != &other) {
            release();
            take_over(other);
        }
        return *this;
    }
    ~InlineList() { release(); }

    /// Replaces the values by the `count` values at `first`.
    void assign(const T* first, std::size_t count)
    {
        if (count > m_capacity) {
            move_to_heap(first, count, count);
            return;
        }
        if (count > 0)
            std::memmove(data(), first, count * sizeof(T));
        m_size = static_cast<std::uint32_t>(count);
    }

    void push_back(T value)
    {
        if (m_size == m_capacity)
            move_to_heap(data(), m_size, std::max<std::size_t>(2 * std::size_t{m_capacity}, std::size_t{m_size} + 1));
        data()[m_size++] = value;
    }
    void clear() noexcept { m_size = 0; }

    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    T* data() noexcept { return on_heap() ? m_storage.heap : m_storage.values; }
    const T* data() const noexcept { return on_heap() ? m_storage.heap : m_storage.values; }
    T* begin() noexcept { return data(); }
    T* end() noexcept { return data() + m_size; }
    const T* begin() const noexcept { return data(); }
    const T* end() const noexcept { return data() + m_size; }
    T& operator[](std::size_t i) noexcept { return data()[i]; }
    const T& operator[](std::size_t i) const noexcept { return data()[i]; }
    const T& front() const noexcept { return data()[0]; }

    std::vector<T> to_vector() const
    {
        std::vector<T> values(m_size);
        std::copy_n(data(), m_size, values.data());
        return values;
    }

private:
    bool on_heap() const noexcept { return m_capacity > N; }

    static std::unique_ptr<T[]> allocate(std::size_t count)
    {
        // The size is kept in 32 bits, which keeps the list small; no gate
        // comes near that many qubits or parameters.
        if (count > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("InlineList: more values than a list can hold");
        return std::unique_ptr<T[]>(new T[count]);
    }

    /// The `count` values at `first` in a new heap block of `capacity` values,
    /// which replaces the list's storage.
    void move_to_heap(const T* first, std::size_t count, std::size_t capacity)
    {
        std::unique_ptr<T[]> block = allocate(capacity);
        std::copy_n(first, count, block.get());
        release();
        m_storage.heap = block.release();
        m_capacity = static_cast<std::uint32_t>(capacity);
        m_size = static_cast<std::uint32_t>(count);
    }

    /// Takes the values of `other` and leaves it empty, as a moved-from vector is.
    void take_over(InlineList& other) noexcept
    {
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        // The whole storage, a fixed size: the heap pointer or every inline value.
        m_storage = other.m_storage;
        other.m_size = 0;
        other.m_capacity = N;
    }

    /// Frees the heap block, if any; the list is then empty and inline.
    void release() noexcept
    {
        if (on_heap())
            delete[] m_storage.heap;
        m_size = 0;
        m_capacity = N;
    }

    union Storage {
        T values[N];
        T* heap;
    };

    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = N; ///< above N: the values are in m_storage.heap
    Storage m_storage{};
};

} // namespace Utils
