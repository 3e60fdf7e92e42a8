// A fixed text field of a runtime record (status text) that a worker writes while the interface
// thread reads it: each character is a relaxed atomic, so a reader may see a text being replaced
// but never a data race; the last byte always stays 0.
#pragma once
#include "engine/base/RelaxedAtomic.h"

#include <cstddef>
#include <string>

template <std::size_t N>
class AtomicText {
public:
    static_assert(N >= 1);

    // Stores `text`, cut to N - 1 characters. Any thread (one writer at a time).
    void set(const char* text) noexcept {
        std::size_t i = 0;
        for (; text != nullptr && text[i] != '\0' && i + 1 < N; ++i) m_chars[i] = text[i];
        m_chars[i] = '\0';
    }
    void clear() noexcept { m_chars[0] = '\0'; }

    // Copies the text into `out` (capacity `size`, always zero-terminated). Any thread.
    void copyTo(char* out, std::size_t size) const noexcept {
        if (size == 0) return;
        std::size_t i = 0;
        for (; i + 1 < size && i + 1 < N; ++i) {
            const char c = m_chars[i];
            if (c == '\0') break;
            out[i] = c;
        }
        out[i] = '\0';
    }
    std::string str() const {
        std::string s;
        for (std::size_t i = 0; i + 1 < N; ++i) {
            const char c = m_chars[i];
            if (c == '\0') break;
            s.push_back(c);
        }
        return s;
    }

private:
    RelaxedAtomic<char> m_chars[N] = {};
};
