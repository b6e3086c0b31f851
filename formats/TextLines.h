#pragma once

#include <QByteArrayView>

namespace Patterns::Detail {

// Walks the lines of a text, LF, CR LF or CR ended (old Mac editors still write some pattern
// files with CR alone), numbering them from 1 for messages.
class TextLines
{
public:
    // A byte-order mark, as some editors save, is not part of the first line.
    explicit TextLines(QByteArrayView text)
        : text_(text.startsWith("\xEF\xBB\xBF") ? text.sliced(3) : text)
    { }

    bool Next(QByteArrayView &line)
    {
        if (pos_ >= text_.size())
            return false;
        qsizetype end = pos_;
        while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r')
            ++end;
        line = text_.sliced(pos_, end - pos_);
        pos_ = end + 1;
        if (end + 1 < text_.size() && text_[end] == '\r' && text_[end + 1] == '\n')
            ++pos_;
        ++number_;
        return true;
    }

    qint64 Number() const { return number_; }

private:
    QByteArrayView text_;
    qsizetype pos_ = 0;
    qint64 number_ = 0;
};

} // namespace Patterns::Detail
