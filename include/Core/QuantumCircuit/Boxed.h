#pragma once
// An optional value kept on the heap and copied deeply with its owner. Circuits
// and programs keep their rarely present or rarely touched parts (branch
// conditions, the loop condition, the qubit cache) in boxes, so that every
// element of a program list stays small: a program of a million gates holds a
// million elements sized by the largest alternative.
#include <memory>
#include <utility>

namespace Zorvex3 {

template <typename T> class Boxed {
public:
    Boxed() = default;
    explicit Boxed(T value) : m_value(std::make_unique<T>(std::move(value))) {}
    Boxed(const Boxed& other) : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr) {}
    Boxed(Boxed&& other) noexcept = default;
    Boxed& operator=(const Boxed& other)
    {
        if (this != &other)
            m_value = other.m_value ? std::make_unique<T>(*other.m_value) : nullptr;
        return *this;
    }
    Boxed& operator=(Boxed&& other) noexcept = default;
    ~Boxed() = default;

    template <typename... Args> T& emplace(Args&&... args)
    {
        m_value = std::make_unique<T>(std::forward<Args>(args)...);
        return *m_value;
    }
    void reset() { m_value.reset(); }

    explicit operator bool() const { return m_value != nullptr; }
    T& operator*() { return *m_value; }
    const T& operator*() const { return *m_value; }
    T* operator->() { return m_value.get(); }
    const T* operator->() const { return m_value.get(); }

private:
    std::unique_ptr<T> m_value;
};

} // namespace Zorvex3
