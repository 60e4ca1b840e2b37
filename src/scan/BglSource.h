// Positioned reads of a scenery file for the two readers of BglReader.cpp
// and NewerBglReader.cpp; not for use elsewhere.
#pragma once

#include "BglReader.h"
#include "Platform.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>

namespace pilvane::bgl {

// Navaids take a few kilobytes of files that can be tens of megabytes, so
// the reader keeps one window of the file instead of loading it whole.
constexpr size_t kWindowSize = 32 * 1024;
constexpr uint64_t kWindowAlign = 4096;
constexpr size_t kWindowCount = 4;

// Positioned reads through a window; bytes past the end of the file read as
// zero, which ends any list or run of the old format since no tag, kind or
// presence byte is 0. The newer walk checks each position against the size.
class Source {
public:
    explicit Source(const RandomAccessFile& file) : file_(&file), size_(file.size()) {}
    explicit Source(std::span<const uint8_t> bytes) : bytes_(bytes), size_(bytes.size()) {}

    uint64_t size() const { return size_; }

    void read(int64_t pos, void* out, size_t n)
    {
        if (pos < 0)
            throw BglError("read at negative offset " + std::to_string(pos));
        auto* dst = static_cast<uint8_t*>(out);
        const auto upos = static_cast<uint64_t>(pos);
        if (upos >= size_ || n == 0) {
            std::memset(dst, 0, n);
            return;
        }
        const size_t inFile = static_cast<size_t>(std::min<uint64_t>(n, size_ - upos));
        if (inFile > kWindowSize) {
            direct(upos, dst, inFile);
        } else {
            const Window& w = windowFor(upos, inFile);
            std::memcpy(dst, w.data.get() + (upos - w.start), inFile);
        }
        std::memset(dst + inFile, 0, n - inFile);
    }

    uint8_t u8(int64_t pos)
    {
        uint8_t b;
        read(pos, &b, 1);
        return b;
    }
    int16_t i16(int64_t pos)
    {
        uint8_t b[2];
        read(pos, b, 2);
        return static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
    }
    uint32_t u32(int64_t pos)
    {
        uint8_t b[4];
        read(pos, b, 4);
        return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
    }
    int32_t i32(int64_t pos) { return static_cast<int32_t>(u32(pos)); }

private:
    struct Window {
        std::unique_ptr<uint8_t[]> data;
        uint64_t start = 0;
        uint64_t len = 0;
        uint64_t lastUse = 0;
    };

    bool holds(const Window& w, uint64_t pos, size_t n) const { return pos >= w.start && pos + n <= w.start + w.len; }

    // A walk follows up to three streams at once (a VOR slot list, an index
    // list and the runs it points to; or the section table, a subsection
    // table and its records), each keeping a window of its own.
    const Window& windowFor(uint64_t pos, size_t n)
    {
        if (holds(windows_[current_], pos, n))
            return windows_[current_];
        size_t oldest = 0;
        for (size_t i = 0; i < kWindowCount; ++i) {
            if (holds(windows_[i], pos, n)) {
                current_ = i;
                windows_[i].lastUse = ++clock_;
                return windows_[i];
            }
            if (windows_[i].lastUse < windows_[oldest].lastUse)
                oldest = i;
        }
        fill(windows_[oldest], pos, n);
        current_ = oldest;
        windows_[oldest].lastUse = ++clock_;
        return windows_[oldest];
    }

    void fill(Window& w, uint64_t pos, size_t n)
    {
        // Real files read each stretch once or twice. Offsets that jump to
        // and fro across the file on every record would refill the windows
        // for ever: far past that, the file is reported as damaged.
        if (refillsLeft_ < kWindowSize)
            throw BglError("records scattered all over the file", static_cast<int64_t>(pos));
        refillsLeft_ -= kWindowSize;
        uint64_t start = pos - pos % kWindowAlign;
        if (pos + n > start + kWindowSize)
            start = pos;
        if (!w.data) // most files need one or two windows
            w.data = std::make_unique_for_overwrite<uint8_t[]>(kWindowSize);
        const int64_t got = readAt(start, w.data.get(), kWindowSize);
        if (got < 0)
            throw BglError("the file could not be read at offset " + std::to_string(start));
        w.start = start;
        w.len = static_cast<uint64_t>(got);
        if (pos + n > w.start + w.len) // the file shrank under us
            throw BglError("the file could not be read at offset " + std::to_string(pos));
    }

    void direct(uint64_t pos, uint8_t* dst, size_t n)
    {
        const int64_t got = readAt(pos, dst, n);
        if (got < 0 || static_cast<size_t>(got) != n)
            throw BglError("the file could not be read at offset " + std::to_string(pos));
    }

    int64_t readAt(uint64_t pos, uint8_t* dst, size_t n) const
    {
        if (file_)
            return file_->readAt(pos, dst, n);
        if (pos >= bytes_.size())
            return 0;
        const size_t got = std::min<size_t>(n, bytes_.size() - static_cast<size_t>(pos));
        std::memcpy(dst, bytes_.data() + pos, got);
        return static_cast<int64_t>(got);
    }

    const RandomAccessFile* file_ = nullptr;
    std::span<const uint8_t> bytes_;
    uint64_t size_;
    std::array<Window, kWindowCount> windows_{};
    size_t current_ = 0;
    uint64_t clock_ = 0;
    uint64_t refillsLeft_ = 32 * size_ + 8 * 1024 * 1024;
};

// A valid file walks each record once, so a section never walks more bytes
// than the file holds. Index entries pointing into the same run again and
// again would, and would make the walk quadratic: far past anything a real
// file does, the file is reported as damaged rather than cut short quietly.
// Subsections of the newer format that share their records are treated the
// same way.
class Budget {
public:
    explicit Budget(uint64_t fileSize, const char* fault = "index entries walk the same records again and again")
        : left_(16 * fileSize + 64 * 1024), fault_(fault)
    {
    }
    void spend(int64_t bytes, int64_t at)
    {
        const auto cost = static_cast<uint64_t>(bytes > 0 ? bytes : 1);
        if (cost > left_)
            throw BglError(fault_, at);
        left_ -= cost;
    }

private:
    uint64_t left_;
    const char* fault_;
};

} // namespace pilvane::bgl
