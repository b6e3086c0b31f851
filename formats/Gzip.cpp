#include "Gzip.h"

#include "Pattern.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace Patterns {

namespace {

[[noreturn]] void Fail(const QString &reason)
{
    throw PatternError(QStringLiteral("gzip : ") + reason);
}

} // namespace

bool IsGzip(QByteArrayView bytes)
{
    return bytes.size() >= 2 && quint8(bytes[0]) == 0x1f && quint8(bytes[1]) == 0x8b;
}

QByteArray Gunzip(QByteArrayView bytes, qsizetype limit)
{
    z_stream stream = {};
    // 16 + MAX_WBITS: gzip wrapper only, so a zlib or raw stream is not mistaken for one.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        throw std::bad_alloc();
    struct End
    {
        z_stream &stream;
        ~End() { inflateEnd(&stream); }
    } end { stream };

    QByteArray out;
    constexpr qsizetype Chunk = 1 << 16;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    qsizetype remaining = bytes.size();
    for (;;) {
        if (stream.avail_in == 0 && remaining > 0) {
            const uInt take = uInt(std::min<qsizetype>(remaining, 1 << 30));
            stream.avail_in = take;
            remaining -= take;
        }
        // One byte beyond the limit tells a file of exactly the limit from a larger one.
        if (out.size() > limit)
            Fail(QStringLiteral("le fichier décompressé dépasse %1 Mo : refusé.").arg(limit >> 20));
        const qsizetype room = std::min(Chunk, limit + 1 - out.size());
        const qsizetype before = out.size();
        out.resize(before + room);
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + before);
        stream.avail_out = uInt(room);
        const int status = inflate(&stream, Z_NO_FLUSH);
        out.resize(before + room - qsizetype(stream.avail_out));
        if (status == Z_STREAM_END) {
            // Another member may follow (concatenated gzip files); trailing zeros are padding.
            const qsizetype left = qsizetype(stream.avail_in) + remaining;
            const QByteArrayView rest(reinterpret_cast<const char *>(stream.next_in), left);
            if (!IsGzip(rest))
                return out;
            if (inflateReset(&stream) != Z_OK)
                Fail(QStringLiteral("données compressées illisibles."));
            continue;
        }
        if (status == Z_NEED_DICT || status == Z_DATA_ERROR)
            Fail(QStringLiteral("données compressées abîmées%1.")
                     .arg(stream.msg ? QStringLiteral(" (%1)").arg(QLatin1StringView(stream.msg))
                                     : QString()));
        if (status == Z_MEM_ERROR)
            throw std::bad_alloc();
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && remaining == 0)
            Fail(QStringLiteral("fichier compressé tronqué : il se termine avant la fin des "
                                "données."));
    }
}

QByteArray GunzipIfCompressed(QByteArrayView bytes, qsizetype limit)
{
    return IsGzip(bytes) ? Gunzip(bytes, limit) : bytes.toByteArray();
}

QByteArray Gzip(QByteArrayView bytes)
{
    z_stream stream = {};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8,
            Z_DEFAULT_STRATEGY)
        != Z_OK)
        throw std::bad_alloc();
    QByteArray out;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    qsizetype remaining = bytes.size();
    int status = Z_OK;
    do {
        if (stream.avail_in == 0 && remaining > 0) {
            const uInt take = uInt(std::min<qsizetype>(remaining, 1 << 30));
            stream.avail_in = take;
            remaining -= take;
        }
        const qsizetype before = out.size();
        constexpr qsizetype Chunk = 1 << 16;
        out.resize(before + Chunk);
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + before);
        stream.avail_out = uInt(Chunk);
        status = deflate(&stream, remaining > 0 ? Z_NO_FLUSH : Z_FINISH);
        out.resize(before + Chunk - qsizetype(stream.avail_out));
    } while (status != Z_STREAM_END && status != Z_STREAM_ERROR);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw std::bad_alloc();
    return out;
}

} // namespace Patterns
