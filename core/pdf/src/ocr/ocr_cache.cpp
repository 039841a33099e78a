/*
 * Keeps recognised pages in a list ordered by last use, with a hash index of iterators into it, so
 * that lookup, promotion and eviction need no search. The list, the index, the byte total and the
 * store counter change together under one mutex. Storing replaces an older entry for the same
 * page, then evicts from the tail until the new one fits. Characters taken out are collected in a
 * local list that outlives the lock.
 */
#include "ocr/ocr_cache.h"

#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace vq::pdf {
namespace {

struct CacheKey {
  std::uint64_t document;
  std::uint16_t page;
  bool operator==(const CacheKey&) const = default;
};

struct CacheKeyHash {
  std::size_t operator()(const CacheKey& key) const noexcept {
    // The multiplication spreads small page numbers over the 64 bits, so that neighbouring pages
    // of one document hash apart. A collision costs only time, as equality compares both fields.
    return std::hash<std::uint64_t>{}(key.document ^ (std::uint64_t{key.page} * 0x9E3779B97F4A7C15ull));
  }
};

// What a page's list holds on the heap, near enough for a budget.
std::size_t weight(const std::vector<PageChar>& chars) {
  std::size_t bytes = sizeof(std::vector<PageChar>) + chars.capacity() * sizeof(PageChar);
  for (const PageChar& c : chars) {
    // An empty string's capacity is what fits inside the object itself; only a longer text has a
    // heap block, counted with its terminator.
    if (c.text.capacity() > std::string().capacity()) bytes += c.text.capacity() + 1;
  }
  return bytes;
}

struct Page {
  CacheKey key;
  std::uint64_t stored;  // the number of its store
  // The weight measured at the store, kept so that removal subtracts exactly what was added.
  std::size_t bytes;
  std::vector<PageChar> chars;
};

}  // namespace

struct OcrCache::Map {
  explicit Map(std::size_t byte_budget) : budget(byte_budget) {}

  // Unlinks the page and hands its characters back, to be freed outside the
  // lock.
  std::vector<PageChar> remove(std::list<Page>::iterator page) {
    std::vector<PageChar> chars = std::move(page->chars);
    bytes -= page->bytes;
    // The index goes first, since the key it is erased by lives in the list node.
    index.erase(page->key);
    recency.erase(page);
    return chars;
  }

  mutable std::mutex mutex;
  const std::size_t budget;
  // The sum of the bytes of the pages in the list.
  std::size_t bytes = 0;
  std::uint64_t stores = 0;
  // Most recently used first; finding a page moves it to the front.
  mutable std::list<Page> recency;
  // List iterators stay valid while other nodes come and go and when their own node is spliced, so
  // promotion leaves the index untouched.
  std::unordered_map<CacheKey, std::list<Page>::iterator, CacheKeyHash> index;
};

OcrCache::OcrCache(std::size_t byte_budget) : map_(std::make_unique<Map>(byte_budget)) {}
OcrCache::~OcrCache() = default;

std::optional<std::vector<PageChar>> OcrCache::find(std::uint64_t document, std::uint16_t page) const {
  std::lock_guard lock(map_->mutex);
  const auto it = map_->index.find(CacheKey{document, page});
  if (it == map_->index.end()) return std::nullopt;
  // Even a lookup changes the order, so readers need the mutex exclusively. The characters are
  // then copied out under it.
  map_->recency.splice(map_->recency.begin(), map_->recency, it->second);
  return it->second->chars;
}

void OcrCache::store(std::uint64_t document, std::uint16_t page, std::vector<PageChar> chars) {
  std::vector<std::vector<PageChar>> dropped;
  {
    std::lock_guard lock(map_->mutex);
    Map& map = *map_;
    const CacheKey key{document, page};
    // Done before the size check, so that a new version too large to keep still removes the old
    // one, and the old weight does not count against the new.
    if (const auto it = map.index.find(key); it != map.index.end()) dropped.push_back(map.remove(it->second));
    const std::uint64_t number = ++map.stores;
    const std::size_t bytes = weight(chars);
    // Without this test the loop below would empty the cache for a page that cannot fit. With it
    // the loop ends at the latest on an empty list.
    if (bytes > map.budget) {
      dropped.push_back(std::move(chars));
    } else {
      // With a budget of 100, 90 held and 30 coming, dropping a last page of 25 leaves 65, and 95
      // fits.
      while (!map.recency.empty() && map.bytes + bytes > map.budget) {
        dropped.push_back(map.remove(std::prev(map.recency.end())));
      }
      map.recency.push_front(Page{key, number, bytes, std::move(chars)});
      map.index.emplace(key, map.recency.begin());
      map.bytes += bytes;
    }
  }
  // The lists given up are freed here, outside the lock.
}

std::uint64_t OcrCache::mark() const {
  std::lock_guard lock(map_->mutex);
  return map_->stores;
}

void OcrCache::forget_since(std::uint64_t mark) {
  std::vector<std::vector<PageChar>> dropped;
  {
    std::lock_guard lock(map_->mutex);
    // The whole list is walked because lookups reorder it, so its order says nothing about store
    // numbers. With a mark of 5, pages numbered 6 and 7 go and 5 stays. Pages evicted or replaced
    // since the mark do not come back.
    for (auto it = map_->recency.begin(); it != map_->recency.end();) {
      // The iterator steps on before the removal, which destroys the node it stood on.
      const auto page = it++;
      if (page->stored > mark) dropped.push_back(map_->remove(page));
    }
  }
}

std::size_t OcrCache::bytes() const {
  std::lock_guard lock(map_->mutex);
  return map_->bytes;
}

std::size_t OcrCache::pages() const {
  std::lock_guard lock(map_->mutex);
  return map_->index.size();
}

}  // namespace vq::pdf
