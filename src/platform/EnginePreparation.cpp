/*
 * Loads the mpv library and its dependencies on a background thread, then makes a core there while
 * the caller carries on. The worker reads dependency names from the ELF files on disk, opens the
 * libraries leaves first and calls the maker it was given. The result passes through core_ and
 * ready_ under mutex_, and changed_ wakes whoever waits. Take hands the core over once, Discard
 * cancels and destroys a core not taken, and both block until the worker reports ready.
 */
#include "platform/EnginePreparation.h"

#include <mpv/client.h>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string_view>
#include <utility>

namespace orvo {

namespace {

// The DT_NEEDED names of a shared object on disk; none when it cannot be read.
std::vector<std::string> NeededBy(const std::string& path) {
    std::vector<std::string> names;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return names;
    struct stat st {};
    // mmap refuses a length of zero, so an empty file counts as unreadable. The mapping stays
    // valid after the descriptor is closed.
    void* map = ::fstat(fd, &st) == 0 && st.st_size > 0
                    ? ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0)
                    : MAP_FAILED;
    ::close(fd);
    if (map == MAP_FAILED)
        return names;
    const auto* base = static_cast<const unsigned char*>(map);
    const std::size_t size = std::size_t(st.st_size);
    const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(base);
    // Subtracting rather than adding keeps a huge offset or length from wrapping round: with size
    // 100, offset 90 and length 20 fail because 20 > 10.
    const auto inside = [&](std::size_t offset, std::size_t length) {
        return offset <= size && length <= size - offset;
    };
    if (inside(0, sizeof *header) && std::memcmp(header->e_ident, ELFMAG, SELFMAG) == 0 &&
        header->e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) &&
        inside(header->e_phoff, std::size_t(header->e_phnum) * sizeof(ElfW(Phdr)))) {
        const auto* segments = reinterpret_cast<const ElfW(Phdr)*>(base + header->e_phoff);
        // Dynamic entries hold virtual addresses, but the map follows file offsets. With p_vaddr
        // 0x2000 and p_offset 0x1000, address 0x2340 becomes 0x1340. An address in no loaded
        // segment gives size, which the name loop rejects.
        const auto fileOffset = [&](ElfW(Addr) address) -> std::size_t {
            for (int i = 0; i < header->e_phnum; ++i) {
                const ElfW(Phdr)& s = segments[i];
                if (s.p_type == PT_LOAD && address >= s.p_vaddr && address < s.p_vaddr + s.p_filesz)
                    return std::size_t(address - s.p_vaddr + s.p_offset);
            }
            return size;
        };
        for (int i = 0; i < header->e_phnum; ++i) {
            const ElfW(Phdr)& s = segments[i];
            if (s.p_type != PT_DYNAMIC || !inside(s.p_offset, s.p_filesz))
                continue;
            const auto* dynamic = reinterpret_cast<const ElfW(Dyn)*>(base + s.p_offset);
            const std::size_t count = s.p_filesz / sizeof(ElfW(Dyn));
            std::size_t strings = size;
            // A pass of its own, because the string table's entry may come after the names that
            // need it.
            for (std::size_t k = 0; k < count && dynamic[k].d_tag != DT_NULL; ++k)
                if (dynamic[k].d_tag == DT_STRTAB)
                    strings = fileOffset(dynamic[k].d_un.d_ptr);
            for (std::size_t k = 0; k < count && dynamic[k].d_tag != DT_NULL; ++k) {
                if (dynamic[k].d_tag != DT_NEEDED || strings >= size ||
                    dynamic[k].d_un.d_val >= size - strings)
                    continue;
                const char* name = reinterpret_cast<const char*>(base + strings + dynamic[k].d_un.d_val);
                names.emplace_back(name, ::strnlen(name, size - strings - dynamic[k].d_un.d_val));
            }
        }
    }
    ::munmap(map, size);
    return names;
}

// Where the loader found what it loaded so far: where it will find the rest.
std::vector<std::string> LoadedDirectories() {
    std::vector<std::string> dirs;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& out = *static_cast<std::vector<std::string>*>(data);
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            const std::size_t slash = name.rfind('/');
            // The main program has an empty name and gives no directory. Returning 0 keeps the
            // iteration going.
            if (name.empty() || name.front() != '/' || slash == std::string_view::npos)
                return 0;
            // The slash is kept, so LoadOrder can append a bare file name.
            std::string dir(name.substr(0, slash + 1));
            for (const auto& d : out)
                if (d == dir)
                    return 0;
            out.push_back(std::move(dir));
            return 0;
        },
        &dirs);
    return dirs;
}

// The null test matters beyond mpv itself: the forwarder in MpvLibrary.cpp would load the library
// just to make this call, and abort if it could not.
void DestroyCore(mpv_handle* core) {
    if (core)
        mpv_terminate_destroy(core);
}

}  // namespace

// Depth first, dependencies before dependents: if A needs B and C, and B needs C, the order is C,
// B, A. A name found in none of the directories is left out, and its own dependencies are not
// followed.
std::vector<std::string> EnginePreparation::LoadOrder(const std::string& library) {
    const std::vector<std::string> dirs = LoadedDirectories();
    std::set<std::string> seen;
    std::vector<std::string> order;
    const std::function<void(const std::string&)> visit = [&](const std::string& name) {
        // Marked before its dependencies are visited, so a cycle ends here.
        if (!seen.insert(name).second)
            return;
        for (const auto& dir : dirs) {
            const std::string path = dir + name;
            if (::access(path.c_str(), R_OK) != 0)
                continue;
            for (const auto& needed : NeededBy(path))
                visit(needed);
            order.push_back(name);
            return;
        }
    };
    visit(library);
    return order;
}

EnginePreparation::EnginePreparation(std::string library, MakeCore makeCore, EnginePriority priority)
    : library_(std::move(library)), priority_(priority) {
    // Started in the body, once the members the worker uses are initialised.
    thread_ = std::thread([this, make = std::move(makeCore)]() mutable { Run(std::move(make)); });
}

// The join is still needed after Discard, since the worker touches changed_ after setting ready_.
EnginePreparation::~EnginePreparation() {
    Discard();
    if (thread_.joinable())
        thread_.join();
}

bool EnginePreparation::Cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

// One object at a time, each bound at once: a library that leaves symbols
// to others it does not name fails here and comes in with the engine's own
// load below, in the engine's scope, as it would have without this.
void EnginePreparation::LoadLibrary() {
    for (const auto& name : LoadOrder(library_)) {
        // Cancelling takes effect between libraries; a dlopen under way runs to its end.
        if (Cancelled())
            return;
        ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);  // kept for the life of the process
    }
    if (!Cancelled())
        ::dlopen(library_.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void EnginePreparation::Run(MakeCore makeCore) {
    pthread_setname_np(pthread_self(), "orvo/prepare");
    if (priority_ == EnginePriority::Idle) {
        // A thread of its own: the core must not inherit the idle priority.
        std::thread loader([this] {
            pthread_setname_np(pthread_self(), "orvo/preload");
            sched_param none{};
            bool idle = pthread_setschedparam(pthread_self(), SCHED_IDLE, &none) == 0;
            if (!idle)
                idle = ::setpriority(PRIO_PROCESS, ::gettid(), 19) == 0;
            {
                std::lock_guard lock(mutex_);
                loadedAtIdle_ = idle;
            }
            LoadLibrary();
        });
        loader.join();
    } else {
        LoadLibrary();
    }
    bool make = false;
    {
        std::lock_guard lock(mutex_);
        // Decided under one lock, so Take sees either a core being made or a load it can still
        // cancel.
        make = making_ = !cancelled_;
    }
    // Called without the lock, so Ready and Cancelled do not wait for the maker.
    mpv_handle* core = make ? makeCore() : nullptr;
    {
        std::lock_guard lock(mutex_);
        core_ = core;
        // Set even when no core was made, or the waiters would never wake.
        ready_ = true;
    }
    changed_.notify_all();
}

// Null on a second call, after Discard, or when no core was made; otherwise the caller owns the
// core.
mpv_handle* EnginePreparation::Take() {
    std::unique_lock lock(mutex_);
    if (taken_)
        return nullptr;
    taken_ = true;
    if (!making_ && priority_ == EnginePriority::Idle)
        cancelled_ = true;  // a core being made is waited for below: it is quick
    changed_.wait(lock, [this] { return ready_; });
    return std::exchange(core_, nullptr);
}

void EnginePreparation::Discard() {
    std::unique_lock lock(mutex_);
    taken_ = true;
    cancelled_ = true;
    changed_.wait(lock, [this] { return ready_; });
    mpv_handle* core = std::exchange(core_, nullptr);
    // Released first, so that tearing down the core does not hold up other callers.
    lock.unlock();
    DestroyCore(core);
}

bool EnginePreparation::Ready() const {
    std::lock_guard lock(mutex_);
    return ready_;
}

bool EnginePreparation::LoadedAtIdle() const {
    std::lock_guard lock(mutex_);
    return loadedAtIdle_;
}

}  // namespace orvo
