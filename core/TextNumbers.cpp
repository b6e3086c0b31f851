#include "TextNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace TextNumbers {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Walks the text, skipping blanks, and hands out the characters that follow.
class Reader
{
public:
    explicit Reader(std::string_view text)
        : text_(text)
    { }
    char Peek()
    {
        while (pos_ < text_.size() && IsBlank(text_[pos_]))
            ++pos_;
        return pos_ < text_.size() ? text_[pos_] : '\0';
    }
    void Take() { ++pos_; }
    std::size_t Mark() const { return pos_; }
    void Reset(std::size_t mark) { pos_ = mark; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Appends the digits that follow; returns how many.
std::size_t TakeDigits(Reader &in, std::string &out)
{
    std::size_t count = 0;
    while (IsDigit(in.Peek())) {
        out += in.Peek();
        in.Take();
        ++count;
    }
    return count;
}

// Where the first significant digit stands relative to the point (1 for "5", 0 for "0.5",
// -2 for "0.005"), exponent included: only its sign matters, to tell an overflow (positive)
// from an underflow.
long long Magnitude(const std::string &number)
{
    const std::size_t e = number.find('e');
    const std::string mantissa = number.substr(0, e);
    long long exponent = 0;
    if (e != std::string::npos) {
        const bool negative = number[e + 1] == '-';
        for (std::size_t i = e + 1; i < number.size(); ++i) {
            if (IsDigit(number[i]) && exponent < 1'000'000'000)
                exponent = exponent * 10 + (number[i] - '0');
        }
        if (negative)
            exponent = -exponent;
    }
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string::npos)
        return -1;
    const long long position
        = first < point ? (long long)(point - first) : -(long long)(first - point - 1);
    return position + exponent;
}

} // namespace

double LeadingNumber(std::string_view text)
{
    Reader in(text);
    bool negative = false;
    if (in.Peek() == '+' || in.Peek() == '-') {
        negative = in.Peek() == '-';
        in.Take();
    }
    // The number without blanks or sign, in the form from_chars reads.
    std::string number;
    std::size_t digits = TakeDigits(in, number);
    if (in.Peek() == '.') {
        in.Take();
        number += '.';
        digits += TakeDigits(in, number);
    }
    if (digits == 0)
        return 0.0;
    if (in.Peek() == 'e' || in.Peek() == 'E') {
        const std::size_t mark = in.Mark();
        std::string exponent = "e";
        in.Take();
        if (in.Peek() == '+' || in.Peek() == '-') {
            exponent += in.Peek();
            in.Take();
        }
        if (TakeDigits(in, exponent) > 0)
            number += exponent;
        else
            in.Reset(mark); // "12e" is 12: the e could not continue the number
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range)
        value = Magnitude(number) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

std::optional<std::int32_t> PeriodMilliseconds(std::string_view text)
{
    // nearbyint in the default rounding mode is round half to even.
    const double rounded = std::nearbyint(std::fabs(LeadingNumber(text)));
    if (!(rounded <= double(std::numeric_limits<std::int32_t>::max())))
        return std::nullopt;
    return std::int32_t(rounded);
}

std::optional<int> ParseDimension(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    if (begin == end)
        return std::nullopt;
    int value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (!IsDigit(text[i]))
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
        if (value > MaxDimension)
            return std::nullopt;
    }
    if (value < 1)
        return std::nullopt;
    return value;
}

} // namespace TextNumbers
