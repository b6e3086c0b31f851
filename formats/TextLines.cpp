/*
 * Splits a byte stream into lines while holding a bounded part of it. Unread bytes lie in buffer_
 * from begin_ to end_: Next and NextPiece consume them from the front, and Fill appends a chunk
 * when they run out, which can move the bytes and so invalidate earlier views. A line longer than
 * MaxHeld sets cut_, and its remainder has to be consumed before another line can start.
 */
#include "TextLines.h"

#include <cstring>

namespace Patterns::Detail {

bool TextLines::Fill()
{
    if (ended_)
        return false;
    const qsizetype held = end_ - begin_;
    if (qsizetype(buffer_.size()) - end_ < Chunk) {
        // Room is made by dropping what was read already, then by growing to at most a held
        // line and a chunk.
        if (held > 0)
            std::memmove(buffer_.data(), buffer_.data() + begin_, std::size_t(held));
        begin_ = 0;
        end_ = held;
        // From an empty buffer this gives 131072 bytes, then doubles up to 1114112, which leaves a
        // whole chunk free even after a held line of 1048576.
        if (qsizetype(buffer_.size()) - end_ < Chunk)
            buffer_.resize(std::size_t(std::min(std::max<qsizetype>(2 * qsizetype(buffer_.size()),
                                                    2 * Chunk),
                MaxHeld + Chunk)));
    }
    const std::ptrdiff_t got = source_.Read(buffer_.data() + end_, Chunk);
    if (got <= 0) {
        ended_ = true;
        return false;
    }
    end_ += qsizetype(got);
    return true;
}

bool TextLines::Available()
{
    return begin_ < end_ || Fill();
}

bool TextLines::Next(QByteArrayView &line)
{
    if (cut_)
        RestIsBlank();
    if (!started_) {
        started_ = true;
        // A byte-order mark, as some editors save, is not part of the first line.
        while (end_ - begin_ < 3 && Fill()) { }
        if (end_ - begin_ >= 3 && std::memcmp(buffer_.data() + begin_, "\xEF\xBB\xBF", 3) == 0)
            begin_ += 3;
    }
    // The LF may arrive in a later chunk than its CR, so it is dropped here: "a\r\nb" gives two
    // lines, with no empty one between.
    if (afterCr_) {
        afterCr_ = false;
        if (Available() && buffer_[std::size_t(begin_)] == '\n')
            ++begin_;
    }
    if (!Available())
        return false;
    qsizetype length = 0; // of the line scanned so far, from begin_
    for (;;) {
        while (begin_ + length < end_ && !IsLineEnd(begin_ + length))
            ++length;
        // length counts from begin_, so it stays right when Fill moves the bytes. One byte past
        // MaxHeld is needed to call a line too long; a line of exactly MaxHeld is returned whole.
        if (begin_ + length < end_ || length > MaxHeld || !Fill())
            break;
    }
    ++number_;
    const bool ended = begin_ + length < end_;
    if (length > MaxHeld) {
        line = View(begin_, MaxHeld);
        begin_ += MaxHeld;
        cut_ = true;
    } else if (ended) {
        line = View(begin_, length);
        afterCr_ = buffer_[std::size_t(begin_ + length)] == '\r';
        begin_ += length + 1;
    } else {
        line = View(begin_, length); // the last line, with no line end
        begin_ += length;
    }
    return true;
}

bool TextLines::NextPiece(QByteArrayView &piece)
{
    if (!cut_)
        return false;
    if (!Available()) {
        cut_ = false;
        return false;
    }
    qsizetype length = 0;
    while (begin_ + length < end_ && !IsLineEnd(begin_ + length))
        ++length;
    piece = View(begin_, length);
    if (begin_ + length < end_) {
        afterCr_ = buffer_[std::size_t(begin_ + length)] == '\r';
        begin_ += length + 1;
        cut_ = false;
    } else {
        // No line end yet: cut_ stays set, so the next call carries on with a new chunk.
        begin_ += length;
    }
    return true;
}

bool TextLines::RestIsBlank()
{
    bool blank = true;
    QByteArrayView piece;
    // Goes on after a non-blank byte, since the line must be consumed to its end.
    while (NextPiece(piece))
        for (const char c : piece)
            blank = blank && (c == ' ' || c == '\t');
    return blank;
}

} // namespace Patterns::Detail
