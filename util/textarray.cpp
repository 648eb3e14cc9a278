#include "util/textarray.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace mivo {

void TextArray::resize(size_t n) {
    slots_ = n;
    if (ends_.size() > n) {
        ends_.resize(n);
        chars_.resize(n ? ends_.back() : 0);
    }
}

void TextArray::assign(size_t i, std::u16string_view s) {
    // A text viewing this array's own storage is copied first: storing moves it.
    if (!s.empty() && !chars_.empty() && !std::less<const char16_t*>()(s.data(), chars_.data()) &&
        std::less<const char16_t*>()(s.data(), chars_.data() + chars_.size()))
        return assign(i, std::u16string(s));
    if (i >= slots_) slots_ = i + 1;
    if (i == ends_.size()) {  // the usual case: the next slot
        chars_.insert(chars_.end(), s.begin(), s.end());
        ends_.push_back(chars_.size());
        return;
    }
    if (i > ends_.size()) {  // empty texts up to the slot
        ends_.resize(i, chars_.size());
        return assign(i, s);
    }
    // Overwriting a stored text: rebuild from it on.
    std::vector<std::u16string> tail;
    for (size_t k = i + 1; k < ends_.size(); ++k) tail.emplace_back((*this)[k]);
    size_t keep = ends_.size();
    ends_.resize(i);
    chars_.resize(i ? ends_.back() : 0);
    assign(i, s);
    for (size_t k = i + 1; k < keep; ++k) assign(k, tail[k - i - 1]);
}

void TextArray::assign(size_t i, const TextArray& from, size_t first, size_t count) {
    if (i != ends_.size() || &from == this) {
        for (size_t k = 0; k < count; ++k) assign(i + k, from[first + k]);
        return;
    }
    // The texts `from` stores, back to back there; the slots past them are empty.
    const size_t stored =
        first < from.ends_.size() ? std::min(count, from.ends_.size() - first) : 0;
    const size_t begin = first && stored ? from.ends_[first - 1] : 0;
    const size_t base = chars_.size();
    if (stored) {
        chars_.insert(chars_.end(), from.chars_.begin() + std::ptrdiff_t(begin),
                      from.chars_.begin() + std::ptrdiff_t(from.ends_[first + stored - 1]));
    }
    for (size_t k = 0; k < stored; ++k) ends_.push_back(base + (from.ends_[first + k] - begin));
    ends_.resize(ends_.size() + (count - stored), chars_.size());
    slots_ = std::max(slots_, i + count);
}

void TextArray::clear() {
    decltype(chars_)().swap(chars_);
    decltype(ends_)().swap(ends_);
    slots_ = 0;
}

}  // namespace mivo
