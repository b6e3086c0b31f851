#pragma once

#include <QByteArrayView>

namespace Patterns::Detail {

// Walks the lines of a text, LF or CR LF ended, numbering them from 1 for messages.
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
        qsizetype end = text_.indexOf('\n', pos_);
        if (end < 0)
            end = text_.size();
        line = text_.sliced(pos_, end - pos_);
        if (line.endsWith('\r'))
            line.chop(1);
        pos_ = end + 1;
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
