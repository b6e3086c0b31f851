#pragma once

// Files of any length, pipes and gzip streams are read a chunk at a time, so that what a reader
// holds follows what the file describes, not how long it is.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

namespace MdlGame {

class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Up to size bytes into data; 0 only once the source has ended. Throws when a read fails.
    virtual std::ptrdiff_t Read(char *data, std::ptrdiff_t size) = 0;
    // Whether Rewind can bring the first byte back (a file can, a pipe cannot).
    virtual bool CanRewind() const { return false; }
    // Back to the first byte; only when CanRewind.
    virtual void Rewind() { }
};

// Bytes already in memory, handed over maxChunk at most at a time.
class ViewSource final : public ByteSource
{
public:
    explicit ViewSource(std::string_view bytes, std::ptrdiff_t maxChunk = PTRDIFF_MAX)
        : bytes_(bytes)
        , maxChunk_(std::max<std::ptrdiff_t>(maxChunk, 1))
    { }
    std::ptrdiff_t Read(char *data, std::ptrdiff_t size) override
    {
        const std::ptrdiff_t count = std::min(
            { size, maxChunk_, std::ptrdiff_t(bytes_.size()) - std::ptrdiff_t(pos_) });
        if (count <= 0)
            return 0;
        std::memcpy(data, bytes_.data() + pos_, std::size_t(count));
        pos_ += std::size_t(count);
        return count;
    }
    bool CanRewind() const override { return true; }
    void Rewind() override { pos_ = 0; }

private:
    std::string_view bytes_;
    std::ptrdiff_t maxChunk_;
    std::size_t pos_ = 0;
};

// Up to count bytes from source; fewer only at its end.
inline std::string ReadUpTo(ByteSource &source, std::ptrdiff_t count)
{
    std::string bytes(std::size_t(count), '\0');
    std::ptrdiff_t got = 0;
    for (std::ptrdiff_t n = 1; got < count && n > 0; got += n)
        n = source.Read(bytes.data() + got, count - got);
    bytes.resize(std::size_t(got));
    return bytes;
}

// Thrown by a read once its stop flag is raised: the user cancelled.
class ReadCancelled : public std::exception
{
public:
    const char *what() const noexcept override { return "read cancelled"; }
};

// Another source that stops, between two chunks, as soon as stop is raised.
class StoppableSource final : public ByteSource
{
public:
    StoppableSource(ByteSource &inner, const std::atomic<bool> &stop)
        : inner_(inner)
        , stop_(stop)
    { }
    std::ptrdiff_t Read(char *data, std::ptrdiff_t size) override
    {
        if (stop_)
            throw ReadCancelled();
        return inner_.Read(data, size);
    }
    bool CanRewind() const override { return inner_.CanRewind(); }
    void Rewind() override { inner_.Rewind(); }

private:
    ByteSource &inner_;
    const std::atomic<bool> &stop_;
};

// A source read twice from its start: by the inner source's own rewind where it has one, else (a
// pipe) by keeping what the first reading took, to give it again once.
class Rereadable final : public ByteSource
{
public:
    explicit Rereadable(ByteSource &inner)
        : inner_(inner)
        , innerRewinds_(inner.CanRewind())
        , recording_(!innerRewinds_)
    { }
    std::ptrdiff_t Read(char *data, std::ptrdiff_t size) override
    {
        if (!recording_ && replayAt_ < record_.size()) {
            const std::ptrdiff_t count
                = std::min(size, std::ptrdiff_t(record_.size() - replayAt_));
            std::memcpy(data, record_.data() + replayAt_, std::size_t(count));
            replayAt_ += std::size_t(count);
            if (replayAt_ == record_.size())
                record_ = std::string();
            return count;
        }
        const std::ptrdiff_t got = inner_.Read(data, size);
        if (recording_)
            record_.append(data, std::size_t(got));
        return got;
    }
    bool CanRewind() const override { return innerRewinds_ || recording_; }
    void Rewind() override
    {
        if (innerRewinds_) {
            inner_.Rewind();
            return;
        }
        recording_ = false;
        replayAt_ = 0;
    }

private:
    ByteSource &inner_;
    bool innerRewinds_;
    bool recording_;
    std::string record_;
    std::size_t replayAt_ = 0;
};

} // namespace MdlGame
