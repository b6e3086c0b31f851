#pragma once

// gzip, as pattern collections ship their larger files: recognised by its first bytes, never by
// the file's name.

#include "ByteRange.h"
#include "ByteSink.h"
#include "ByteSource.h"

#include <QByteArray>
#include <QByteArrayView>
#include <memory>

namespace Patterns {

bool IsGzip(QByteArrayView bytes);
// The decompressed bytes, every member of a multi-member file in turn. Throws PatternError for
// damaged or truncated data and for output beyond limit, before holding more than limit bytes.
QByteArray Gunzip(QByteArrayView bytes, qsizetype limit);
QByteArray Gzip(QByteArrayView bytes);

// Compresses what is put into it as one gzip member, handing the compressed bytes on to out a
// chunk at a time; its Finish ends the member (out is the caller's to finish after it).
class GzipSink final : public MdlGame::ByteSink
{
public:
    explicit GzipSink(MdlGame::ByteSink &out);
    ~GzipSink() override;

protected:
    void Take(const char *data, std::size_t size) override;
    void Finished() override;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// The bytes of file as they are, or decompressed a chunk at a time when its first bytes are
// gzip's (every member in turn). Reads throw PatternError as Gunzip does, as soon as the
// damage or the truncation is reached. No limit on the length: a few kilobytes of gzip can
// stand for gigabytes, so what a reader takes from it is bounded by the reader, by what the
// terrain can hold, never by holding the expanded text.
class Decompressed final : public MdlGame::ByteSource
{
public:
    explicit Decompressed(MdlGame::ByteSource &file);
    ~Decompressed() override;
    std::ptrdiff_t Read(char *data, std::ptrdiff_t size) override;
    bool CanRewind() const override;
    void Rewind() override;
    bool Compressed() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// A file whose first bytes bound its length (a save file, a BMP), whole, decompressed when it is
// gzip: its first headBytes bytes, then as many more as extent(head).maximum allows in all.
// Plain bytes past the maximum are not read, and a plain file of knownSize bytes (-1: not
// known, as for a pipe) shorter than the minimum gives its head only, for its reader to refuse
// with the format's own message. For compressed bytes, compressedExtent (if given) takes the
// place of extent; they are refused (PatternError) as soon as they expand past the maximum,
// without holding more than the maximum, unless the head allows nothing beyond itself: the
// head then goes to its reader, which refuses it.
using ExtentOfHead = Codec::ByteRange (*)(QByteArrayView head);
QByteArray ReadByHeader(MdlGame::ByteSource &file, qsizetype headBytes, ExtentOfHead extent,
    qint64 knownSize = -1, ExtentOfHead compressedExtent = nullptr);

} // namespace Patterns
