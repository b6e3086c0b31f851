/*
 * Decompresses and compresses gzip data as streams, through zlib. On the reading side the first
 * two bytes decide whether the input is inflated or passed on unchanged, so callers read both
 * kinds alike. Those two bytes are then replayed ahead of the rest, which lets input that cannot
 * rewind, such as a pipe, be recognised too. Reading by header builds on this: it takes a head,
 * asks a callback how long the content can be, and stops there. On the writing side a sink
 * deflates what it is given straight into another sink, and must be finished for the output to be
 * complete.
 */
#include "Gzip.h"

#include "Collect.h"
#include "Pattern.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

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

namespace {

constexpr qsizetype Chunk = qsizetype(1) << 16;

// inflate over a source, member after member, never holding more than a chunk of either side.
class GunzipSource final : public MdlGame::ByteSource
{
public:
    GunzipSource(MdlGame::ByteSource &in, qsizetype limit)
        : in_(in)
        , limit_(limit)
        , input_(std::size_t(Chunk))
    {
        // 16 + MAX_WBITS: gzip wrapper only, so a zlib or raw stream is not mistaken for one.
        if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK)
            throw std::bad_alloc();
    }
    ~GunzipSource() override { inflateEnd(&stream_); }
    // The zlib state behind stream_ has one owner: a copy would share it and release it a second
    // time.
    GunzipSource(const GunzipSource &) = delete;
    GunzipSource &operator=(const GunzipSource &) = delete;

    std::ptrdiff_t Read(char *data, std::ptrdiff_t size) override
    {
        // The previous call returned the good bytes that came before the damage, so the error is
        // raised now. It is raised again on each further read until a rewind clears it.
        if (!damage_.isEmpty())
            Fail(damage_);
        while (!ended_) {
            if (stream_.avail_in == 0 && !inEnded_)
                Refill();
            // One byte beyond the limit tells a file of exactly the limit from a larger one.
            const qsizetype room = std::min<qsizetype>({ size, limit_ + 1 - produced_, 1 << 30 });
            stream_.next_out = reinterpret_cast<Bytef *>(data);
            stream_.avail_out = uInt(room);
            const int status = inflate(&stream_, Z_NO_FLUSH);
            const qsizetype got = room - qsizetype(stream_.avail_out);
            // The total runs on across members, so the limit bounds the whole output and not each
            // member.
            produced_ += got;
            if (produced_ > limit_)
                Fail(QStringLiteral("le fichier décompressé dépasse %1 Mo : refusé.")
                         .arg(limit_ >> 20));
            // The end of a member ends the data only when no other member follows. Otherwise the
            // loop goes on, and the caller sees one continuous stream.
            if (status == Z_STREAM_END)
                ended_ = !NextMember();
            else if (status == Z_NEED_DICT || status == Z_DATA_ERROR) {
                damage_ = QStringLiteral("données compressées abîmées%1.")
                              .arg(stream_.msg ? QStringLiteral(" (%1)").arg(
                                                     QLatin1StringView(stream_.msg))
                                               : QString());
                // What came out before the damage is handed on first: the reader then meets
                // the same bytes however the input arrived, whole or a few bytes at a time.
                if (got == 0)
                    Fail(damage_);
                return got;
            }
            else if (status == Z_MEM_ERROR)
                throw std::bad_alloc();
            else if (got == 0 && stream_.avail_in == 0 && inEnded_)
                Fail(QStringLiteral("fichier compressé tronqué : il se termine avant la fin des "
                                    "données."));
            // A pass can yield nothing, for instance while only a header has been consumed.
            // Returning 0 then would tell the caller that the data had ended, so the loop tries
            // again.
            if (got > 0)
                return got;
        }
        return 0;
    }
    bool CanRewind() const override { return in_.CanRewind(); }
    void Rewind() override
    {
        in_.Rewind();
        if (inflateReset(&stream_) != Z_OK)
            throw std::bad_alloc();
        // Input still buffered belongs to the old position; emptying it makes the next read refill
        // from the start.
        stream_.avail_in = 0;
        inEnded_ = ended_ = false;
        produced_ = 0;
        damage_.clear();
    }

private:
    void Refill()
    {
        const std::ptrdiff_t got = in_.Read(input_.data(), Chunk);
        inEnded_ = got <= 0;
        stream_.next_in = reinterpret_cast<Bytef *>(input_.data());
        stream_.avail_in = uInt(std::max<std::ptrdiff_t>(got, 0));
    }

    // Another member may follow (concatenated gzip files); anything else after a member, such
    // as zeros of padding, is not read.
    bool NextMember()
    {
        // The two signature bytes can fall across two chunks. With one byte left over, it is moved
        // to the front of the buffer and reading continues behind it until two are held or the
        // input ends.
        if (stream_.avail_in < 2 && !inEnded_) {
            const uInt kept = stream_.avail_in;
            std::memmove(input_.data(), stream_.next_in, kept);
            std::ptrdiff_t got = 0;
            uInt held = kept;
            while (held < 2 && (got = in_.Read(input_.data() + held, Chunk - held)) > 0)
                held += uInt(got);
            inEnded_ = got <= 0 && held < 2;
            stream_.next_in = reinterpret_cast<Bytef *>(input_.data());
            stream_.avail_in = held;
        }
        if (!IsGzip(QByteArrayView(reinterpret_cast<const char *>(stream_.next_in),
                qsizetype(stream_.avail_in))))
            return false;
        // The reset leaves next_in and avail_in alone, so inflating resumes at the header just
        // recognised.
        if (inflateReset(&stream_) != Z_OK)
            Fail(QStringLiteral("données compressées illisibles."));
        return true;
    }

    MdlGame::ByteSource &in_;
    qsizetype limit_;
    std::vector<char> input_;
    z_stream stream_ = {};
    bool inEnded_ = false;
    bool ended_ = false;
    qsizetype produced_ = 0;
    QString damage_;
};

// The first bytes, read to tell gzip, then the rest of the file.
class HeadThen final : public MdlGame::ByteSource
{
public:
    explicit HeadThen(MdlGame::ByteSource &file)
        : file_(file)
    {
        std::ptrdiff_t got = 0;
        // A source may give a single byte per read, so one call is not enough to get both. A
        // shorter file leaves size_ below 2.
        while (size_ < 2 && (got = file_.Read(head_ + size_, 2 - size_)) > 0)
            size_ += got;
    }
    std::ptrdiff_t Read(char *data, std::ptrdiff_t size) override
    {
        if (at_ < size_ && size > 0) {
            // A read that starts in the head returns only what is left of it, even when more was
            // asked for; the next one goes to the file.
            const std::ptrdiff_t count = std::min(size, size_ - at_);
            std::memcpy(data, head_ + at_, std::size_t(count));
            at_ += count;
            return count;
        }
        return file_.Read(data, size);
    }
    bool CanRewind() const override { return file_.CanRewind(); }
    void Rewind() override
    {
        file_.Rewind();
        at_ = size_; // the file gives its head again
    }
    QByteArrayView Head() const { return QByteArrayView(head_, size_); }

private:
    MdlGame::ByteSource &file_;
    char head_[2] = {};
    std::ptrdiff_t size_ = 0;
    std::ptrdiff_t at_ = 0;
};

} // namespace

QByteArray Gunzip(QByteArrayView bytes, qsizetype limit)
{
    MdlGame::ViewSource source(std::string_view(bytes.data(), std::size_t(bytes.size())));
    GunzipSource gunzip(source, limit);
    QByteArray out;
    for (;;) {
        const qsizetype before = out.size();
        // Each pass adds a full chunk of space, then trims it to what was really read; the final
        // read of 0 restores the exact length.
        out.resize(before + Chunk);
        const std::ptrdiff_t got = gunzip.Read(out.data() + before, Chunk);
        out.resize(before + qsizetype(got));
        if (got == 0)
            return out;
    }
}

class Decompressed::Impl
{
public:
    explicit Impl(MdlGame::ByteSource &file)
        : head(file)
    {
        // No practical limit here, but one less than the maximum, because GunzipSource computes
        // limit_ + 1 and that must not overflow.
        if (IsGzip(head.Head()))
            gunzip = std::make_unique<GunzipSource>(head, std::numeric_limits<qsizetype>::max() - 1);
    }
    MdlGame::ByteSource &Source()
    {
        return gunzip ? static_cast<MdlGame::ByteSource &>(*gunzip) : head;
    }

    // Declared before gunzip, which holds a reference to it: members are destroyed in reverse
    // order, so the head outlives its user.
    HeadThen head;
    std::unique_ptr<GunzipSource> gunzip;
};

Decompressed::Decompressed(MdlGame::ByteSource &file)
    : impl_(std::make_unique<Impl>(file))
{ }

Decompressed::~Decompressed() = default;

std::ptrdiff_t Decompressed::Read(char *data, std::ptrdiff_t size)
{
    return impl_->Source().Read(data, size);
}

bool Decompressed::CanRewind() const
{
    return impl_->head.CanRewind();
}

void Decompressed::Rewind()
{
    // For gzip input the call passes down through the inflater and the head to the file, resetting
    // each layer on the way.
    impl_->Source().Rewind();
}

bool Decompressed::Compressed() const
{
    return impl_->gunzip != nullptr;
}

namespace {

// Up to count more bytes of source onto bytes; false once the source has ended.
bool ReadMore(MdlGame::ByteSource &source, QByteArray &bytes, qint64 count)
{
    while (count > 0) {
        const qsizetype at = bytes.size();
        const qsizetype want = qsizetype(std::min<qint64>(count, Chunk));
        bytes.resize(at + want);
        const std::ptrdiff_t got = source.Read(bytes.data() + at, want);
        bytes.resize(at + qsizetype(got));
        if (got <= 0)
            return false;
        count -= got;
    }
    return true;
}

} // namespace

// A negative knownSize means that the length is unknown, as for a pipe. The compressed extent
// replaces the plain one only when the input is gzip and that callback was given.
QByteArray ReadByHeader(MdlGame::ByteSource &file, qsizetype headBytes, ExtentOfHead extent,
    qint64 knownSize, ExtentOfHead compressedExtent)
{
    Decompressed text(file);
    QByteArray bytes;
    ReadMore(text, bytes, headBytes);
    const bool compressed = text.Compressed();
    const Codec::ByteRange range
        = (compressed && compressedExtent ? compressedExtent : extent)(bytes);
    // With a minimum of 1000 and a known size of 600, only the head is returned. The test is
    // skipped for gzip, where knownSize would be compared with the length of the inflated content.
    if (!compressed && knownSize >= 0 && knownSize < range.minimum)
        return bytes;
    // Room for a plain file at once: grown by doubling, the array would briefly need twice the
    // file. Neither a pipe's length nor a compressed file's is known, and a header may lie.
    const qint64 most = std::max<qint64>(range.maximum, bytes.size());
    if (!compressed && knownSize >= 0 && std::min(knownSize, most) > bytes.size())
        bytes.reserve(qsizetype(std::min(knownSize, most)));
    // Since most is at least the bytes already held, the count cannot be negative. An input that
    // ends early is returned short, and a plain file's bytes past most are left unread.
    if (!ReadMore(text, bytes, most - bytes.size()) || !compressed || most <= headBytes)
        return bytes;
    char beyond = 0;
    // Asking for one byte more shows whether the content goes on past its announced length. It
    // also drives inflate through the member's trailer, so a wrong checksum is reported even when
    // the content filled the array exactly.
    if (text.Read(&beyond, 1) > 0)
        Fail(QStringLiteral("le fichier décompressé dépasse les %1 octets que son en-tête annonce "
                            ": refusé.")
                 .arg(most));
    return bytes;
}

class GzipSink::Impl
{
public:
    explicit Impl(MdlGame::ByteSink &out)
        : out_(out)
    {
        // Adding 16 selects the gzip wrapper, the only one that GunzipSource accepts.
        if (deflateInit2(
                &stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY)
            != Z_OK)
            throw std::bad_alloc();
    }
    ~Impl() { deflateEnd(&stream_); }

    void Deflate(const char *data, std::size_t size, int flush)
    {
        stream_.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        stream_.avail_in = uInt(size);
        int status = Z_OK;
        do {
            stream_.next_out = reinterpret_cast<Bytef *>(out_.Room(std::size_t(Chunk)));
            stream_.avail_out = uInt(Chunk);
            status = deflate(&stream_, flush);
            // Z_BUF_ERROR is not a failure: it only says that a repeated call had nothing left to
            // do, which happens when the output had just filled exactly.
            if (status == Z_STREAM_ERROR)
                throw std::bad_alloc();
            // A full output chunk may mean that more is pending, so the loop repeats while
            // avail_out is 0. When finishing, only Z_STREAM_END proves that everything is out.
            out_.Advance(std::size_t(Chunk) - stream_.avail_out);
        } while (flush == Z_FINISH ? status != Z_STREAM_END : stream_.avail_out == 0);
    }

private:
    MdlGame::ByteSink &out_;
    z_stream stream_ = {};
};

GzipSink::GzipSink(MdlGame::ByteSink &out)
    : impl_(std::make_unique<Impl>(out))
{ }

GzipSink::~GzipSink() = default;

void GzipSink::Take(const char *data, std::size_t size)
{
    impl_->Deflate(data, size, Z_NO_FLUSH);
}

void GzipSink::Finished()
{
    // Emits what deflate still holds, then the gzip trailer. Without this step the result would
    // read back as truncated.
    impl_->Deflate(nullptr, 0, Z_FINISH);
}

QByteArray Gzip(QByteArrayView bytes)
{
    return Codec::Collect([&](MdlGame::ByteSink &sink) {
        GzipSink gzip(sink);
        gzip.Put(bytes.data(), std::size_t(bytes.size()));
        // Must come before Collect finishes the outer sink, because it still writes compressed
        // bytes there.
        gzip.Finish();
    });
}

} // namespace Patterns
