// Items filed under their keys, keys kept in order of first appearance and
// each key's items in the order they were added.
#pragma once

#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora {

template <class Key, class Item>
class OrderedBuckets {
public:
    using Bucket = std::pair<Key, std::vector<Item>>;

    void add(const Key& key, Item item) {
        auto [it, added] = slot_of_key_.try_emplace(key, buckets_.size());
        if (added) buckets_.emplace_back(key, std::vector<Item>{});
        buckets_[it->second].second.push_back(std::move(item));
    }

    const std::vector<Bucket>& buckets() const& { return buckets_; }
    std::vector<Bucket> buckets() && { return std::move(buckets_); }

private:
    std::unordered_map<Key, std::size_t> slot_of_key_;
    std::vector<Bucket> buckets_;
};

}  // namespace velmora
