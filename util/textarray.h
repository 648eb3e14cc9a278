/// @file
/// A growable array of texts kept back to back in one buffer: appending a text
/// costs a copy of its characters, not an allocation of its own.
#pragma once

#include <string_view>

#include "util/platform.h"

/// Names of mivo's own that the installed headers need; not part of the
/// exchange contract, which is global.
namespace mivo {

/// The texts of the output buffer (TJGdata::t_Mem).
class TextArray {
public:
    /// The array's length; slots past the stored texts are empty.
    size_t size() const { return slots_; }
    /// Sets the length; texts past it are dropped.
    void resize(size_t n);
    /// The text in slot i (empty past the stored texts).
    std::u16string_view operator[](size_t i) const {
        if (i >= ends_.size()) return {};
        size_t begin = i ? ends_[i - 1] : 0;
        return std::u16string_view(chars_.data() + begin, ends_[i] - begin);
    }
    /// Stores a text in slot i (growing the length when needed); the text may
    /// be one of the array's own.
    void assign(size_t i, std::u16string_view s);
    /// Stores `count` texts of another array, from its slot `first` on, in
    /// the slots from i on: as many assigns, the usual case (the slots after
    /// the stored texts) in one copy.
    void assign(size_t i, const TextArray& from, size_t first, size_t count);
    /// Length 0, storage released.
    void clear();
    /// The characters of all stored texts.
    size_t chars() const { return chars_.size(); }
    /// Room for `texts` texts of `chars` characters in all, so that filling
    /// the array up to that makes no copies of what it holds.
    void reserve(size_t texts, size_t chars) {
        ends_.reserve(texts);
        chars_.reserve(chars);
    }

private:
    std::vector<char16_t, BlockAllocator<char16_t>> chars_;
    std::vector<size_t, BlockAllocator<size_t>> ends_;  // end offset of each stored text
    size_t slots_ = 0;
};

}  // namespace mivo
