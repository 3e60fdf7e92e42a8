// A value shared between an engine thread and the interface thread: every load and store is a
// whole, relaxed atomic access, so readers never see half an update and no lock is needed.
#pragma once
#include <atomic>
#include <cstdint>

template <class T>
class RelaxedAtomic {
public:
    constexpr RelaxedAtomic(T value = T{}) noexcept : m_value(value) {}
    // Copies are field-wise snapshots (display copies of the runtime records).
    RelaxedAtomic(const RelaxedAtomic& other) noexcept : m_value(other.load()) {}
    RelaxedAtomic& operator=(const RelaxedAtomic& other) noexcept {
        store(other.load());
        return *this;
    }
    RelaxedAtomic& operator=(T value) noexcept {
        store(value);
        return *this;
    }
    operator T() const noexcept { return load(); }

    T load() const noexcept { return m_value.load(std::memory_order_relaxed); }
    void store(T value) noexcept { m_value.store(value, std::memory_order_relaxed); }

    // Adds `delta` for a value with one writing thread: a load and a store, no locked
    // instruction, so it costs what a plain add costs on the per-packet path.
    void add(T delta) noexcept { store(static_cast<T>(load() + delta)); }

    // Locked forms for a value that a second thread also resets: a load-and-store add would
    // lose a concurrent exchange. Integer types only.
    T exchange(T value) noexcept { return m_value.exchange(value, std::memory_order_relaxed); }
    T fetch_add(T delta) noexcept { return m_value.fetch_add(delta, std::memory_order_relaxed); }

private:
    std::atomic<T> m_value;
};

static_assert(sizeof(RelaxedAtomic<double>) == 8 && alignof(RelaxedAtomic<double>) == 8);
static_assert(sizeof(RelaxedAtomic<std::uint64_t>) == 8 && alignof(RelaxedAtomic<std::uint64_t>) == 8);
static_assert(sizeof(RelaxedAtomic<std::int32_t>) == 4 && alignof(RelaxedAtomic<std::int32_t>) == 4);
static_assert(sizeof(RelaxedAtomic<std::uint8_t>) == 1);
static_assert(std::atomic<double>::is_always_lock_free && std::atomic<std::uint64_t>::is_always_lock_free);
