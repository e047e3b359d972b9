#pragma once
// A list of byte strings held as views into shared, immutable chunks: a
// whole file's bytes are adopted as one chunk and its lines point into it,
// so a load costs one small span per entry instead of one heap string. Several
// stores may share one file's bytes (the raw lines and the cue fields of a
// subtitle file do).
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "common/LineList.h"

namespace orvo {

// Bytes that never change once shared; the owner keeps them alive.
struct SharedBytes {
    std::shared_ptr<const void> owner;
    std::string_view bytes;

    static SharedBytes Adopt(std::string text);
    // size bytes, uninitialised, for a loader to fill through *writable
    // before the buffer is shared.
    static SharedBytes Allocate(std::size_t size, char** writable);
};

// Blocks from this size on are mapped as whole 2 MiB pages, at a 2 MiB
// boundary, with huge pages asked for: written fresh, they are then faulted
// in 512 times less often, and at most half of what is mapped goes unused.
inline constexpr std::size_t kHugeBlock = std::size_t(1) << 20;
void* MapHugePages(std::size_t size, std::size_t* mapped);
void UnmapHugePages(void* block, std::size_t size);  // size as asked of MapHugePages

// For containers that grow to megabytes while a file loads: blocks from
// kHugeBlock on are mapped as huge pages, smaller ones come from the heap.
template <class T>
struct HugePageAllocator {
    using value_type = T;
    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) {}
    T* allocate(std::size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHugeBlock) return std::allocator<T>().allocate(n);
        std::size_t mapped = 0;
        return static_cast<T*>(MapHugePages(bytes, &mapped));
    }
    void deallocate(T* p, std::size_t n) {
        if (n * sizeof(T) < kHugeBlock) std::allocator<T>().deallocate(p, n);
        else UnmapHugePages(p, n * sizeof(T));
    }
    template <class U>
    bool operator==(const HugePageAllocator<U>&) const { return true; }
};

class LineStore {
private:
    // 8 bytes an entry: a chunk of 4 GiB or more is entered as several
    // chunks 4 GiB apart, so 32 bits of offset always reach.
    struct Span {
        std::uint32_t offset;
        std::uint16_t chunk;
        std::uint16_t size;
    };
    struct Chunk {
        const char* base;
        std::size_t size;
        std::shared_ptr<const void> owner;
    };

public:
    LineStore() = default;
    LineStore(const LineStore& other);
    LineStore& operator=(const LineStore& other);
    LineStore(LineStore&& other) noexcept;
    LineStore& operator=(LineStore&& other) noexcept;
    ~LineStore();

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    std::string_view operator[](std::size_t i) const {
        const Span s = spans_[i];
        return {chunks_[s.chunk].base + s.offset, s.size};
    }
    // Throws std::out_of_range past the end.
    std::string_view At(std::size_t i) const;

    // A copy of the bytes, shortened by ClipLineListEntry, goes into a chunk
    // of the store's own.
    void Add(std::string_view line);
    void Clear();
    void Reserve(std::size_t entries);
    // Reserve for empty stores filled side by side (a cue's start, end and
    // text): their spans in one block, so that stores too small each for a
    // huge page of their own share one. A store that outgrows its part moves
    // to spans of its own.
    static void ReserveTogether(std::initializer_list<LineStore*> stores, std::size_t entries);

    // The bulk form for loaders: adopt the bytes, then add views that lie
    // inside them and are already clipped. A view outside the bytes of its
    // source, or longer than kMaxLineListEntry, throws std::invalid_argument.
    struct Source {
        const char* base = nullptr;
        std::size_t size = 0;
        std::size_t chunk = 0;
    };
    Source AdoptChunk(const SharedBytes& bytes);
    void AddView(const Source& from, std::string_view line) {
        const std::size_t offset =
            reinterpret_cast<std::uintptr_t>(line.data()) - reinterpret_cast<std::uintptr_t>(from.base);
        if (offset > from.size || line.size() > from.size - offset || line.size() > kMaxLineListEntry)
            RejectView();
        if (count_ == capacity_) Grow(count_ + 1);
        spans_[count_++] = Span{static_cast<std::uint32_t>(offset),
                                static_cast<std::uint16_t>(from.chunk + (offset >> 32)),
                                static_cast<std::uint16_t>(line.size())};
    }

    // AddView for a loader's loop: the span array is held in the appender
    // while it fills, so that writes through char pointers elsewhere in the
    // loop do not make every add reload the store. Nothing else may
    // add to the store until the appender is gone.
    class Appender {
    public:
        explicit Appender(LineStore& store)
            : store_(store), spans_(store.spans_), count_(store.count_), capacity_(store.capacity_) {}
        ~Appender() { store_.count_ = count_; }
        Appender(const Appender&) = delete;
        Appender& operator=(const Appender&) = delete;
        void Add(const Source& from, std::string_view line) {
            const std::size_t offset =
                reinterpret_cast<std::uintptr_t>(line.data()) - reinterpret_cast<std::uintptr_t>(from.base);
            if (offset > from.size || line.size() > from.size - offset || line.size() > kMaxLineListEntry)
                RejectView();
            AddInside(from, line);
        }

        // Add for a view the caller knows to lie inside from's bytes and to be
        // no longer than kMaxLineListEntry: a reader's own lines of the text it adopted.
        void AddInside(const Source& from, std::string_view line) {
            const std::size_t offset =
                reinterpret_cast<std::uintptr_t>(line.data()) - reinterpret_cast<std::uintptr_t>(from.base);
            if (count_ == capacity_) {
                store_.count_ = count_;
                store_.Grow(count_ + 1);
                spans_ = store_.spans_;
                capacity_ = store_.capacity_;
            }
            spans_[count_++] = Span{static_cast<std::uint32_t>(offset),
                                    static_cast<std::uint16_t>(from.chunk + (offset >> 32)),
                                    static_cast<std::uint16_t>(line.size())};
        }

    private:
        LineStore& store_;
        Span* spans_;
        std::size_t count_;
        std::size_t capacity_;
    };

    // Bytes held for the spans and the chunk table, not counting the chunks.
    std::size_t SpanBytes() const { return capacity_ * sizeof(Span) + chunks_.capacity() * sizeof(Chunk); }
    // Bytes of the chunks this store keeps alive, shared ones counted in full.
    std::size_t ChunkBytes() const;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;
        const_iterator() = default;
        const_iterator(const LineStore* store, std::size_t i) : store_(store), i_(i) {}
        std::string_view operator*() const { return (*store_)[i_]; }
        std::string_view operator[](difference_type n) const { return (*store_)[i_ + n]; }
        const_iterator& operator++() { ++i_; return *this; }
        const_iterator operator++(int) { auto t = *this; ++i_; return t; }
        const_iterator& operator--() { --i_; return *this; }
        const_iterator operator--(int) { auto t = *this; --i_; return t; }
        const_iterator& operator+=(difference_type n) { i_ += n; return *this; }
        const_iterator& operator-=(difference_type n) { i_ -= n; return *this; }
        friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
        friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
        friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const_iterator a, const_iterator b) {
            return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
        }
        friend bool operator==(const_iterator a, const_iterator b) { return a.i_ == b.i_; }
        friend auto operator<=>(const_iterator a, const_iterator b) { return a.i_ <=> b.i_; }

    private:
        const LineStore* store_ = nullptr;
        std::size_t i_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count_}; }

    std::vector<std::string> ToStrings() const;

private:
    [[noreturn]] static void RejectView();
    void Grow(std::size_t atLeast);
    void FreeSpans();
    std::size_t AddChunk(const char* base, std::size_t size, std::shared_ptr<const void> owner);

    Span* spans_ = nullptr;
    std::size_t mapped_ = 0;  // bytes mapped for the spans, 0 while they are malloc'd
    std::shared_ptr<void> sharedSpans_;  // the block the spans are a part of, if ReserveTogether made them
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;
    std::vector<Chunk> chunks_;

    // The tail of the store's own chunk that Add fills.
    char* ownFree_ = nullptr;
    std::size_t ownLeft_ = 0;
    std::size_t ownChunk_ = 0;
    std::size_t ownNextSize_ = 0;
};

// The line-list rule of LineList.h, the entries left as views into the bytes.
LineStore SplitLineStore(const SharedBytes& text);

// Each entry followed by CR LF, the last one included.
std::string JoinLineList(const LineStore& lines);

// Whole-file helpers as in LineList.h; the file's bytes become the store's chunk.
LineStore ReadLineStoreFile(const std::string& path);
void WriteLineListFile(const std::string& path, const LineStore& lines);

}  // namespace orvo
