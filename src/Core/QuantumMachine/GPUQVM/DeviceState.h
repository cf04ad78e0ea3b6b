#pragma once
// One device's share of the GPU engine's state: its slice, buffers, stream,
// slice list and bound functors. Everything it holds is released with it.
#include <cstddef>
#include <map>
#include <utility>

#include "Core/QuantumCircuit/QuantumGate/GateType.h"
#include "Core/QuantumMachine/GPUQVM/GateFunctors.h"
#include "Core/QuantumMachine/GPUQVM/GpuPlatform.h"

namespace QCuda {

/// count elements of T in the memory of the device selected when it was made.
template <typename T> class DeviceBuffer {
public:
    DeviceBuffer() = default;
    DeviceBuffer(Platform& platform, size_t count) : m_platform(&platform), m_count(count)
    {
        void* pointer = nullptr;
        check(platform, platform.allocate(pointer, bytes()));
        m_data = static_cast<T*>(pointer);
    }
    ~DeviceBuffer()
    {
        if (m_data != nullptr)
            m_platform->release(m_data);
    }
    DeviceBuffer(DeviceBuffer&& other) noexcept { swap(other); }
    DeviceBuffer& operator=(DeviceBuffer&& other) noexcept
    {
        DeviceBuffer(std::move(other)).swap(*this);
        return *this;
    }
    DeviceBuffer(const DeviceBuffer&) = delete;
    DeviceBuffer& operator=(const DeviceBuffer&) = delete;

    T* data() const { return m_data; }
    size_t size() const { return m_count; }
    size_t bytes() const { return m_count * sizeof(T); }

private:
    void swap(DeviceBuffer& other) noexcept
    {
        std::swap(m_platform, other.m_platform);
        std::swap(m_data, other.m_data);
        std::swap(m_count, other.m_count);
    }

    Platform* m_platform = nullptr;
    T* m_data = nullptr;
    size_t m_count = 0;
};

/// A non-blocking stream of the device selected when it was made.
class DeviceStream {
public:
    explicit DeviceStream(Platform& platform) : m_platform(platform)
    {
        check(platform, platform.stream_create(m_stream));
    }
    ~DeviceStream() { m_platform.stream_destroy(m_stream); }
    DeviceStream(const DeviceStream&) = delete;
    DeviceStream& operator=(const DeviceStream&) = delete;

    Stream get() const { return m_stream; }

private:
    Platform& m_platform;
    Stream m_stream = nullptr;
};

struct device_state {
    device_state(Platform& platform, int id, size_t amplitudes, size_t first)
        : device_id(id), count(amplitudes), offset(first), stream(platform), state(platform, amplitudes),
          matrix(platform, kMatrixBufferSize), qubits(platform, kQubitBufferSize)
    {
    }

    int device_id;
    size_t count;
    size_t offset;
    DeviceStream stream;
    DeviceBuffer<amplitude> state;
    DeviceBuffer<amplitude> matrix;
    DeviceBuffer<size_t> qubits;
    DeviceBuffer<device_data_ptr> slice_list;
    NormlizeFun normalize;
    MeasureFun measure;
    std::map<Zorvex3::GateType, GateFunctor> functors;
    CORACLEFun coracle;
};

} // namespace QCuda
