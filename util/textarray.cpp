#include "util/textarray.h"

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

void TextArray::clear() {
    decltype(chars_)().swap(chars_);
    decltype(ends_)().swap(ends_);
    slots_ = 0;
}

}  // namespace mivo
