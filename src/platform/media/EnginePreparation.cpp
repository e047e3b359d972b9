/*
 * Loads a library leaf first on a background thread, then has a callback make one core and holds
 * it until it is taken or destroyed. The constructor starts Run, which goes through LoadLibrary
 * (at Idle on a second thread) to the callback and finally sets ready_, the flag Take and Discard
 * wait for. The flags and core_ are shared under mutex_, which is released during loading and
 * making. The order of loading comes from the ELF dynamic sections of files in directories the
 * loader has already used.
 */
#include "platform/media/EnginePreparation.h"

#include <mpv/client.h>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

namespace orvo {

namespace {

template <class T>
bool ReadAt(int fd, std::uint64_t offset, T* data, std::size_t count = 1) {
    // A short read counts as a failure, so callers never go on with a structure the file only
    // partly filled.
    const std::size_t bytes = sizeof(T) * count;
    return ::pread(fd, data, bytes, off_t(offset)) == ssize_t(bytes);
}

// The DT_NEEDED names of a shared object on disk, read with a few small
// reads (a mapping would contend with the toolkit's own for the address
// space); false when there is no such file.
bool ReadNeeded(const std::string& path, std::vector<std::string>& names) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ElfW(Ehdr) header{};
    std::vector<ElfW(Phdr)> segments;
    if (ReadAt(fd, 0, &header) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
        header.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) &&
        header.e_phentsize == sizeof(ElfW(Phdr)) && header.e_phnum > 0 && header.e_phnum < 256) {
        segments.resize(header.e_phnum);
        if (!ReadAt(fd, header.e_phoff, segments.data(), segments.size()))
            segments.clear();
    }
    // The string table is given by its address in memory, but the file is not mapped. A segment at
    // address 0x2000 and file offset 0x1000 turns address 0x2400 into offset 0x1400. Only p_filesz
    // counts, as bytes beyond it do not exist in the file.
    const auto fileOffset = [&](ElfW(Addr) address) -> std::optional<std::uint64_t> {
        for (const auto& s : segments)
            if (s.p_type == PT_LOAD && address >= s.p_vaddr && address < s.p_vaddr + s.p_filesz)
                return address - s.p_vaddr + s.p_offset;
        return std::nullopt;
    };
    for (const auto& s : segments) {
        if (s.p_type != PT_DYNAMIC || s.p_filesz > (1u << 20))
            continue;
        std::vector<ElfW(Dyn)> dynamic(s.p_filesz / sizeof(ElfW(Dyn)));
        if (!ReadAt(fd, s.p_offset, dynamic.data(), dynamic.size()))
            continue;
        std::optional<std::uint64_t> strtab;
        std::uint64_t strsz = 0;
        // The tags may come in any order, so the table is located in full before a second pass
        // looks names up in it.
        for (const auto& d : dynamic) {
            if (d.d_tag == DT_STRTAB)
                strtab = fileOffset(d.d_un.d_ptr);
            else if (d.d_tag == DT_STRSZ)
                strsz = d.d_un.d_val;
        }
        // A size of 16 MiB or more gives an empty table, which skips the segment: a damaged header
        // cannot ask for a huge allocation.
        std::string strings(strsz < (16u << 20) ? strsz : 0, '\0');
        if (!strtab || strings.empty() || !ReadAt(fd, *strtab, strings.data(), strings.size()))
            continue;
        for (const auto& d : dynamic)
            if (d.d_tag == DT_NEEDED && d.d_un.d_val < strings.size())
                names.emplace_back(strings.c_str() + d.d_un.d_val);
    }
    ::close(fd);
    // True once the file could be opened, even if nothing in it could be parsed: LoadOrder then
    // lists it as having no dependencies.
    return true;
}

// Where the loader found what it loaded so far: where it will find the rest.
std::vector<std::string> LoadedDirectories() {
    std::vector<std::string> dirs;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& out = *static_cast<std::vector<std::string>*>(data);
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            const std::size_t slash = name.rfind('/');
            // The main program has an empty name and the kernel's own object no path; neither
            // tells of a directory. Returning 0 keeps the iteration going.
            if (name.empty() || name.front() != '/' || slash == std::string_view::npos)
                return 0;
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

void DestroyCore(mpv_handle* core) {
    if (core)
        mpv_terminate_destroy(core);
}

}  // namespace

std::vector<std::string> EnginePreparation::LoadOrder(const std::string& library) {
    const std::vector<std::string> dirs = LoadedDirectories();
    std::set<std::string> seen;
    std::vector<std::string> order;
    // Depth first, a name being added after everything it needs: if the library needs b and c, and
    // b needs c, the order is c, b, library. A name found in none of the directories is left out,
    // and its own dependencies are not followed.
    const std::function<void(const std::string&)> visit = [&](const std::string& name) {
        // Marked before its dependencies are visited, so a cycle between libraries ends here.
        if (!seen.insert(name).second)
            return;
        for (const auto& dir : dirs) {
            std::vector<std::string> needed;
            if (!ReadNeeded(dir + name, needed))
                continue;
            for (const auto& n : needed)
                visit(n);
            order.push_back(name);
            return;
        }
    };
    visit(library);
    return order;
}

EnginePreparation::EnginePreparation(std::string library, MakeCore makeCore, EnginePriority priority)
    : library_(std::move(library)), priority_(priority) {
    // Started in the body, when all members are initialised, because Run uses them at once.
    thread_ = std::thread([this, make = std::move(makeCore)]() mutable { Run(std::move(make)); });
}

EnginePreparation::~EnginePreparation() {
    // Discard returns as soon as ready_ is set, when Run may still have to notify changed_; the
    // join keeps the members alive until it has.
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
        if (Cancelled())
            return;
        ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);  // kept for the life of the process
    }
    // Usually the last entry above already, and then this only adds a reference. It matters when
    // the library was in none of the known directories: here the loader searches its own paths.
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
            // On Linux a nice value belongs to a single thread, so the rest of the process keeps
            // its priority.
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
        // Both flags are settled under one lock: a Take at Idle either cancels before this and no
        // core is made, or sees making_ and waits for the core.
        make = making_ = !cancelled_;
    }
    mpv_handle* core = make ? makeCore() : nullptr;
    {
        std::lock_guard lock(mutex_);
        // Set also when cancelled or when no core came of it; otherwise Take and Discard would
        // wait for ever.
        core_ = core;
        ready_ = true;
    }
    changed_.notify_all();
}

mpv_handle* EnginePreparation::Take() {
    std::unique_lock lock(mutex_);
    if (taken_)
        return nullptr;
    taken_ = true;
    if (!making_ && priority_ == EnginePriority::Idle)
        cancelled_ = true;  // a core being made is waited for below: it is quick
    // Even after a cancel this waits for the dlopen in progress, as LoadLibrary looks at the flag
    // only between objects.
    changed_.wait(lock, [this] { return ready_; });
    // Leaves null behind, so that a later Discard or the destructor does not destroy the caller's
    // core.
    return std::exchange(core_, nullptr);
}

// Unlike Take it cancels at either priority. It can be called again: by then ready_ holds and
// core_ is null.
void EnginePreparation::Discard() {
    std::unique_lock lock(mutex_);
    taken_ = true;
    cancelled_ = true;
    changed_.wait(lock, [this] { return ready_; });
    mpv_handle* core = std::exchange(core_, nullptr);
    // Ending a core can take time; unlocked, it does not hold up Ready or a late Take.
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
