// The head of a chain for each 64-bit key, by open addressing: the entries
// filed under one key (the points of a cell, the boxes of a cell) are chained
// through an array of the caller's own, so that filing makes no allocation a
// key.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class ChainHeads {
public:
    // The head filed under `key`, or -1.
    int Head(uint64_t key) const {
        if (heads_.empty()) return -1;
        for (size_t i = Slot(key);; i = (i + 1) & mask_) {
            if (heads_[i] < 0) return -1;
            if (keys_[i] == key) return heads_[i];
        }
    }
    // Room for `keys` keys without growing.
    void Reserve(size_t keys) {
        size_t n = 64;
        while (n < 2 * keys) n *= 2;
        if (used_ == 0 && n > heads_.size()) Empty(n);
    }
    // Files `head` (>= 0) under `key`, in place of the one before.
    void Set(uint64_t key, int head) {
        if (2 * (used_ + 1) > heads_.size()) Grow();
        for (size_t i = Slot(key);; i = (i + 1) & mask_) {
            if (heads_[i] < 0) {
                keys_[i] = key, heads_[i] = head, ++used_;
                return;
            }
            if (keys_[i] == key) {
                heads_[i] = head;
                return;
            }
        }
    }

private:
    size_t Slot(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> shift_); }
    // n free slots (a power of two).
    void Empty(size_t n) {
        keys_.assign(n, 0);
        heads_.assign(n, -1);
        mask_ = n - 1;
        shift_ = 64;
        for (size_t k = n; k > 1; k /= 2) --shift_;
        used_ = 0;
    }
    void Grow() {
        const std::vector<uint64_t> keys = std::move(keys_);
        const std::vector<int> heads = std::move(heads_);
        Empty(std::max<size_t>(64, 2 * heads.size()));
        for (size_t i = 0; i < heads.size(); ++i)
            if (heads[i] >= 0) Set(keys[i], heads[i]);
    }

    std::vector<uint64_t> keys_;
    std::vector<int> heads_;  // -1: a free slot
    size_t mask_ = 0, used_ = 0;
    int shift_ = 64;
};
