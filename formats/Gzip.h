#pragma once

// gzip, as pattern collections ship their larger files: recognised by its first bytes, never by
// the file's name.

#include "ByteSink.h"
#include "ByteSource.h"

#include <QByteArray>
#include <QByteArrayView>
#include <memory>

namespace Patterns {

// What a compressed file may expand to. A few kilobytes of gzip can stand for gigabytes; a
// pattern that a 32767 x 32767 terrain holds stays well below this in any of the text formats'
// usual forms.
inline constexpr qsizetype MaxExpandedSize = qsizetype(256) << 20;

bool IsGzip(QByteArrayView bytes);
// The decompressed bytes, every member of a multi-member file in turn. Throws PatternError for
// damaged or truncated data and for output beyond limit, before holding more than limit bytes.
QByteArray Gunzip(QByteArrayView bytes, qsizetype limit = MaxExpandedSize);
// bytes unchanged unless they are gzip data.
QByteArray GunzipIfCompressed(QByteArrayView bytes, qsizetype limit = MaxExpandedSize);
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
// damage, the truncation or the limit is reached.
class Decompressed final : public MdlGame::ByteSource
{
public:
    explicit Decompressed(MdlGame::ByteSource &file, qsizetype limit = MaxExpandedSize);
    ~Decompressed() override;
    std::ptrdiff_t Read(char *data, std::ptrdiff_t size) override;
    bool CanRewind() const override;
    void Rewind() override;
    bool Compressed() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace Patterns
