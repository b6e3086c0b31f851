#pragma once

#include "ByteSource.h"

#include <QByteArrayView>
#include <QString>
#include <string_view>
#include <vector>

namespace Patterns::Detail {

// Walks the lines of a text, LF, CR LF or CR ended (old Mac editors still write some pattern
// files with CR alone), numbering them from 1 for messages. The text comes a chunk at a time
// and no more than one line's first MaxHeld bytes are ever held: a line that no format needs
// that long is mostly blanks or garbage, and its reader refuses it or skips it piece by piece.
class TextLines
{
public:
    static constexpr qsizetype MaxHeld = qsizetype(1) << 20;
    static constexpr qsizetype Chunk = qsizetype(1) << 16;

    explicit TextLines(MdlGame::ByteSource &source)
        : source_(source)
    { }

    // The next line, or only its first MaxHeld bytes when it is longer (then Cut()). The view
    // lasts until the next call. What a caller leaves of a cut line is skipped.
    bool Next(QByteArrayView &line);
    bool Cut() const { return cut_; }
    // The next piece of the cut line; false once it has ended.
    bool NextPiece(QByteArrayView &piece);
    // Skips what is left of the cut line; true when that was blanks (spaces, tabs) only.
    bool RestIsBlank();

    qint64 Number() const { return number_; }

private:
    // One more chunk after what is held; false at the end of the text.
    bool Fill();
    bool Available();
    bool IsLineEnd(qsizetype at) const { return buffer_[std::size_t(at)] == '\n'
            || buffer_[std::size_t(at)] == '\r'; }
    QByteArrayView View(qsizetype from, qsizetype length) const
    {
        return QByteArrayView(buffer_.data() + from, length);
    }

    MdlGame::ByteSource &source_;
    std::vector<char> buffer_;
    qsizetype begin_ = 0;
    qsizetype end_ = 0;
    bool ended_ = false;
    bool started_ = false;
    bool afterCr_ = false; // a CR ended the last line: a LF just after it belongs to it
    bool cut_ = false;
    qint64 number_ = 0;
};

// The readers' byte-array forms read through this.
inline MdlGame::ViewSource SourceOf(QByteArrayView bytes)
{
    return MdlGame::ViewSource(std::string_view(bytes.data(), std::size_t(bytes.size())));
}

// A line whose content goes on past the first MaxHeld bytes, where no format has any.
inline QString TooLongLine(qint64 number)
{
    return QStringLiteral("ligne %1 trop longue : plus de %2 octets avant sa fin.")
        .arg(number)
        .arg(TextLines::MaxHeld);
}

} // namespace Patterns::Detail
