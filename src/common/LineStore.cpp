/*
 * Holds lines as small spans, each an offset, a chunk number and a length, over chunks of bytes
 * kept alive by shared owners. Add copies a line into a chunk of the store's own, while
 * SplitLineStore adopts a whole text and records views into it without copying the lines. The span
 * array comes from malloc, from a mapping of its own or from a part of a mapping shared by several
 * stores; sharedSpans_ and mapped_ tell which, and Grow and FreeSpans rely on them.
 */
#include "common/LineStore.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include <sys/mman.h>

#include "common/ByteMask.h"
#include "common/TextFile.h"


namespace orvo {

namespace {

// A span keeps its chunk number in 16 bits, so a store can tell 65536 chunks apart.
constexpr std::size_t kChunkIds = 1u << 16;
constexpr std::size_t kFirstOwnChunk = 4096;
constexpr std::size_t kLargestOwnChunk = 1u << 20;
constexpr std::size_t kMappedSpans = 1u << 20;

// Bit i stands for byte p[i] being CR, LF or NUL; past end the bytes read as NUL.
inline std::uint64_t StopMask(const char* p, const char* end) { return ByteMask64<'\r', '\n', '\0'>(p, end); }

}  // namespace

SharedBytes SharedBytes::Adopt(std::string text) {
    auto owner = std::make_shared<const std::string>(std::move(text));
    // The view is taken only after the move: a short string keeps its bytes inside the object, and
    // a view of the old one would point at the wrong place.
    const std::string_view bytes(*owner);
    return SharedBytes{std::move(owner), bytes};
}

void* MapHugePages(std::size_t size, std::size_t* mapped) {
    constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
    const std::size_t length = (size + kHuge - 1) & ~(kHuge - 1);
    if (length < size) throw std::bad_alloc();
    void* raw = ::mmap(nullptr, length + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(raw);
    // The mapping has one huge page to spare, so an aligned start lies within it, and both ends
    // are then trimmed. For 2 MiB mapped at 3 MiB the range is 3 to 7 MiB: 3 to 4 and 6 to 7 go
    // back, and 4 to 6 stays.
    const std::uintptr_t aligned = (from + kHuge - 1) & ~(kHuge - 1);
    if (aligned > from) ::munmap(raw, aligned - from);
    if (from + kHuge > aligned) ::munmap(reinterpret_cast<void*>(aligned + length), from + kHuge - aligned);
#if defined(MADV_HUGEPAGE)
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
#endif
    *mapped = length;
    return reinterpret_cast<void*>(aligned);
}

void UnmapHugePages(void* block, std::size_t size) {
    constexpr std::size_t kHuge = std::size_t(2) << 20;
    ::munmap(block, (size + kHuge - 1) & ~(kHuge - 1));
}

SharedBytes SharedBytes::Allocate(std::size_t size, char** writable) {
    if (size >= kHugeBlock) {
        std::size_t length = 0;
        void* block = MapHugePages(size, &length);
        *writable = static_cast<char*>(block);
        return SharedBytes{std::shared_ptr<void>(block, [length](void* p) { ::munmap(p, length); }),
                           std::string_view(static_cast<char*>(block), size)};
    }
    // These bytes start uninitialised, unlike freshly mapped pages, which read as zero; the caller
    // has to fill them before reading.
    std::shared_ptr<char[]> bytes(new char[std::max<std::size_t>(size, 1)]);
    *writable = bytes.get();
    return SharedBytes{bytes, std::string_view(bytes.get(), size)};
}

// Copies the spans but shares the chunks' bytes through their owners, so chunk numbers and offsets
// mean the same in both stores.
LineStore::LineStore(const LineStore& other) : chunks_(other.chunks_) {
    Reserve(other.count_);
    if (other.count_) std::memcpy(spans_, other.spans_, other.count_ * sizeof(Span));
    count_ = other.count_;
    // The free tail of the own chunk stays the other store's: both writing
    // there would overwrite each other's entries.
    ownNextSize_ = other.ownNextSize_;
}

LineStore& LineStore::operator=(const LineStore& other) {
    // The copy is finished before this store is touched, so a failed allocation leaves it as it
    // was.
    if (this != &other) *this = LineStore(other);
    return *this;
}

LineStore::LineStore(LineStore&& other) noexcept
    : spans_(std::exchange(other.spans_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)),
      sharedSpans_(std::move(other.sharedSpans_)),
      count_(std::exchange(other.count_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      chunks_(std::move(other.chunks_)),
      ownFree_(std::exchange(other.ownFree_, nullptr)),
      ownLeft_(std::exchange(other.ownLeft_, 0)),
      ownChunk_(std::exchange(other.ownChunk_, 0)),
      ownNextSize_(std::exchange(other.ownNextSize_, 0)) {
    other.chunks_.clear();
}

LineStore& LineStore::operator=(LineStore&& other) noexcept {
    if (this != &other) {
        // Has to run before the fields are overwritten, since it reads them to tell how the old
        // spans are given back.
        FreeSpans();
        spans_ = std::exchange(other.spans_, nullptr);
        mapped_ = std::exchange(other.mapped_, 0);
        sharedSpans_ = std::move(other.sharedSpans_);
        count_ = std::exchange(other.count_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        chunks_ = std::move(other.chunks_);
        other.chunks_.clear();
        ownFree_ = std::exchange(other.ownFree_, nullptr);
        ownLeft_ = std::exchange(other.ownLeft_, 0);
        ownChunk_ = std::exchange(other.ownChunk_, 0);
        ownNextSize_ = std::exchange(other.ownNextSize_, 0);
    }
    return *this;
}

LineStore::~LineStore() { FreeSpans(); }

std::string_view LineStore::At(std::size_t i) const {
    if (i >= count_) throw std::out_of_range("LineStore index out of range");
    return (*this)[i];
}

void LineStore::Clear() {
    FreeSpans();
    count_ = capacity_ = 0;
    chunks_.clear();
    chunks_.shrink_to_fit();
    ownFree_ = nullptr;
    ownLeft_ = ownChunk_ = ownNextSize_ = 0;
}

void LineStore::Reserve(std::size_t entries) {
    if (entries > capacity_) Grow(entries);
}

void LineStore::Grow(std::size_t atLeast) {
    std::size_t capacity = std::max<std::size_t>({atLeast, capacity_ * 2, 16});
    if (capacity > SIZE_MAX / sizeof(Span) / 2) throw std::bad_alloc();
    const std::size_t bytes = capacity * sizeof(Span);
    // A part of a shared mapping did not come from malloc and must not reach realloc, so the spans
    // are copied out; FreeSpans then drops only this store's hold on the mapping.
    if (bytes < kMappedSpans && sharedSpans_) {
        void* grown = std::malloc(bytes);
        if (!grown) throw std::bad_alloc();
        if (count_) std::memcpy(grown, spans_, count_ * sizeof(Span));
        FreeSpans();
        spans_ = static_cast<Span*>(grown);
    } else if (bytes < kMappedSpans) {
        // spans_ is null or from malloc here: a store with its own mapping already has 2 MiB of
        // spans and grows past this branch. The result goes to grown first because a failed
        // realloc leaves the old block in place.
        void* grown = std::realloc(spans_, bytes);
        if (!grown) throw std::bad_alloc();
        spans_ = static_cast<Span*>(grown);
    } else {
        // Whole huge pages: faulting fresh 4 KiB pages in one by one costs
        // several times the writing of them. Moving to the new block copies
        // the spans once, which doubling keeps to one copy an entry.
        std::size_t length = 0;
        void* grown = MapHugePages(bytes, &length);
        if (count_) std::memcpy(grown, spans_, count_ * sizeof(Span));
        FreeSpans();
        spans_ = static_cast<Span*>(grown);
        // Set after FreeSpans, which zeroes mapped_.
        mapped_ = length;
        capacity = length / sizeof(Span);
    }
    capacity_ = capacity;
}

void LineStore::ReserveTogether(std::initializer_list<LineStore*> stores, std::size_t entries) {
    if (stores.size() == 0) return;
    const std::size_t each = entries * sizeof(Span);
    bool allEmpty = true;
    for (const LineStore* s : stores) allEmpty = allEmpty && s->count_ == 0;
    // One shared mapping pays only when the parts reach the threshold together but not singly:
    // three stores of 512 KiB share one, while three of 300 KiB, 900 KiB in all, reserve
    // separately. Stores with entries also go that way, as the sharing path copies no spans.
    if (!allEmpty || entries > SIZE_MAX / sizeof(Span) / 2 / stores.size() || each * stores.size() < kMappedSpans ||
        each >= kMappedSpans) {
        for (LineStore* s : stores) s->Reserve(entries);
        return;
    }
    std::size_t length = 0;
    void* block = MapHugePages(each * stores.size(), &length);
    const std::shared_ptr<void> owner(block, [length](void* p) { ::munmap(p, length); });
    char* part = static_cast<char*>(block);
    for (LineStore* s : stores) {
        s->FreeSpans();
        s->spans_ = reinterpret_cast<Span*>(part);
        // Exactly this store's part: one entry more would land in the next store's spans, so a
        // full store has to move out through Grow.
        s->capacity_ = entries;
        s->sharedSpans_ = owner;
        part += each;
    }
}

void LineStore::FreeSpans() {
    if (sharedSpans_)
        sharedSpans_.reset();
    else if (mapped_)
        ::munmap(spans_, mapped_);
    else
        std::free(spans_);
    // count_ and capacity_ are left alone, and the callers that need them changed set them; Grow
    // still needs count_.
    spans_ = nullptr;
    mapped_ = 0;
}

std::size_t LineStore::AddChunk(const char* base, std::size_t size, std::shared_ptr<const void> owner) {
    if (chunks_.size() >= kChunkIds) throw std::length_error("LineStore has too many chunks");
    chunks_.push_back(Chunk{base, size, std::move(owner)});
    return chunks_.size() - 1;
}

LineStore::Source LineStore::AdoptChunk(const SharedBytes& bytes) {
    const char* base = bytes.bytes.data();
    const std::size_t size = bytes.bytes.size();
    // Offsets in a span have 32 bits, so a chunk covers at most 4 GiB. A text of 5 GiB makes two,
    // of 4 and 1 GiB, with the same owner; an empty text still gets one, so that Source names a
    // real chunk.
    const std::size_t pieces = size == 0 ? 1 : (size - 1) / (std::size_t(1) << 32) + 1;
    if (chunks_.size() + pieces > kChunkIds) throw std::length_error("LineStore has too many chunks");
    const std::size_t first = chunks_.size();
    for (std::size_t k = 0; k < pieces; ++k) {
        const std::size_t from = k << 32;
        AddChunk(base + from, std::min(size - std::min(size, from), std::size_t(1) << 32), bytes.owner);
    }
    return Source{base, size, first};
}

void LineStore::RejectView() { throw std::invalid_argument("LineStore view outside the adopted bytes"); }

void LineStore::Add(std::string_view line) {
    // Clipping comes first because the length has to fit the 16 bits of a span.
    line = ClipLineListEntry(line);
    if (!ownFree_ || line.size() > ownLeft_) {
        // Own chunks double from 4 KiB to 1 MiB. The old chunk stays listed, since earlier spans
        // point into it, and its unused tail is given up.
        ownNextSize_ = std::min(std::max(ownNextSize_ * 2, kFirstOwnChunk), kLargestOwnChunk);
        const std::size_t size = std::max(ownNextSize_, line.size());
        std::shared_ptr<char[]> bytes(new char[size]);
        ownFree_ = bytes.get();
        ownLeft_ = size;
        ownChunk_ = AddChunk(ownFree_, size, std::move(bytes));
    }
    if (count_ == capacity_) Grow(count_ + 1);
    const char* base = chunks_[ownChunk_].base;
    // An empty view may have a null pointer, which memcpy does not accept even for zero bytes.
    if (!line.empty()) std::memcpy(ownFree_, line.data(), line.size());
    spans_[count_++] = Span{static_cast<std::uint32_t>(ownFree_ - base), static_cast<std::uint16_t>(ownChunk_),
                            static_cast<std::uint16_t>(line.size())};
    ownFree_ += line.size();
    ownLeft_ -= line.size();
}

std::size_t LineStore::ChunkBytes() const {
    std::size_t bytes = 0;
    for (const Chunk& c : chunks_) bytes += c.size;
    return bytes;
}

std::vector<std::string> LineStore::ToStrings() const { return {begin(), end()}; }

// One look at each block of 64 bytes; the stops in it are taken in order.
LineStore SplitLineStore(const SharedBytes& text) {
    LineStore lines;
    const LineStore::Source from = lines.AdoptChunk(text);
    // One line in 32 bytes, as the cue loader guesses, so the spans are seldom moved.
    lines.Reserve(text.bytes.size() / 32 + 16);
    const char* const begin = text.bytes.data();
    const char* const end = begin + text.bytes.size();
    const char* line = begin;
    const char* skip = nullptr;  // the LF of a CR LF, which ends no line
    for (const char* block = begin; block < end; block += 64) {
        for (std::uint64_t m = StopMask(block, end); m; m &= m - 1) {
            const char* at = block + std::countr_zero(m);
            // In "a\r\nb" the CR adds "a" and sets skip to the LF; the LF then only moves line on
            // to "b". As skip outlives the block, a CR LF split between two blocks is still one
            // break.
            if (at == skip) {
                line = at + 1;
                continue;
            }
            // A short last block is padded with NUL bits, so the end of the text stops here just
            // as a real NUL does; a break right before it leaves at equal to line and adds
            // nothing.
            if (at >= end || *at == '\0') {
                if (at > line) lines.AddView(from, ClipLineListEntry(std::string_view(line, at - line)));
                return lines;
            }
            lines.AddView(from, ClipLineListEntry(std::string_view(line, at - line)));
            line = at + 1;
            skip = *at == '\r' && line < end && *line == '\n' ? line : nullptr;
        }
    }
    // Reached with a line left over only when the text fills its last block exactly, as no padding
    // then marks the end.
    if (line < end) lines.AddView(from, ClipLineListEntry(std::string_view(line, end - line)));
    return lines;
}

std::string JoinLineList(const LineStore& lines) {
    std::size_t size = 0;
    for (const std::string_view line : lines) size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string_view line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

LineStore ReadLineStoreFile(const std::string& path) { return SplitLineStore(SharedBytes::Adopt(ReadFileForLoad(path, 1))); }

void WriteLineListFile(const std::string& path, const LineStore& lines) { WriteWholeFile(path, JoinLineList(lines)); }

}  // namespace orvo
