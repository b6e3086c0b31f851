#pragma once

#include "ByteSink.h"

#include <QByteArray>
#include <QByteArrayView>
#include <utility>

namespace Codec {

inline void Put(MdlGame::ByteSink &sink, QByteArrayView bytes)
{
    sink.Put(bytes.data(), std::size_t(bytes.size()));
}

// A writer's bytes gathered in memory, for outputs that are small or wanted whole.
class ArraySink final : public MdlGame::ByteSink
{
public:
    explicit ArraySink(std::size_t chunk = std::size_t(1) << 16)
        : ByteSink(chunk)
    { }
    QByteArray &Bytes() { return bytes_; }

protected:
    void Take(const char *data, std::size_t size) override { bytes_.append(data, qsizetype(size)); }

private:
    QByteArray bytes_;
};

// What write(sink) puts into a sink, as one array.
template <typename Write>
QByteArray Collect(Write &&write)
{
    ArraySink sink;
    std::forward<Write>(write)(static_cast<MdlGame::ByteSink &>(sink));
    sink.Finish();
    return std::move(sink.Bytes());
}

} // namespace Codec
