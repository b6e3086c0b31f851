#pragma once

// Files of any length are written a chunk at a time: a writer puts its bytes into a sink's
// buffer, and the sink hands each full buffer on (to a file, to a compressor, to memory), so
// that what a writer holds follows one chunk, not the whole file.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

namespace MdlGame {

class ByteSink
{
public:
    static constexpr std::size_t DefaultChunk = std::size_t(1) << 20;

    explicit ByteSink(std::size_t chunk = DefaultChunk)
        : buffer_(std::max<std::size_t>(chunk, 1))
        , next_(buffer_.data())
        , end_(buffer_.data() + buffer_.size())
    { }
    virtual ~ByteSink() = default;
    ByteSink(const ByteSink &) = delete;
    ByteSink &operator=(const ByteSink &) = delete;

    void Put(char c)
    {
        if (next_ == end_)
            Drain();
        *next_++ = c;
    }
    void Put(const char *data, std::size_t size)
    {
        while (size > 0) {
            if (next_ == end_)
                Drain();
            const std::size_t count = std::min(size, std::size_t(end_ - next_));
            std::memcpy(next_, data, count);
            next_ += count;
            data += count;
            size -= count;
        }
    }
    void Put(std::string_view text) { Put(text.data(), text.size()); }

    // At least size bytes of room at the returned place, for a writer that stores in place (and
    // may store past what it means to keep); Advance then keeps the first count of them. The
    // room is the chunk's size at least, so size may go up to it.
    char *Room(std::size_t size)
    {
        if (std::size_t(end_ - next_) < size) {
            Drain();
            if (buffer_.size() < size) {
                buffer_.resize(size);
                next_ = buffer_.data();
                end_ = next_ + buffer_.size();
            }
        }
        return next_;
    }
    void Advance(std::size_t count) { next_ += count; }

    // Hands on what is still buffered; call once the writer is done. Bytes written so far.
    void Finish()
    {
        Drain();
        Finished();
    }
    std::size_t Written() const { return written_ + std::size_t(next_ - buffer_.data()); }

protected:
    // Takes the next bytes in order; throws when they cannot be taken.
    virtual void Take(const char *data, std::size_t size) = 0;
    // After the last Take.
    virtual void Finished() { }

private:
    void Drain()
    {
        const std::size_t size = std::size_t(next_ - buffer_.data());
        next_ = buffer_.data();
        if (size == 0)
            return;
        written_ += size;
        Take(buffer_.data(), size);
    }

    std::vector<char> buffer_;
    char *next_;
    char *end_;
    std::size_t written_ = 0;
};

} // namespace MdlGame
