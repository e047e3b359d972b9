#pragma once
// Watches for what a player must never do with a file it is given: start a
// process, connect to the network, or open files the file names.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orvo::test {

// Relative names are resolved against this folder while it lives.
class CurrentDir {
public:
    explicit CurrentDir(const std::filesystem::path& dir) : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~CurrentDir() { std::filesystem::current_path(saved_); }
    CurrentDir(const CurrentDir&) = delete;
    CurrentDir& operator=(const CurrentDir&) = delete;

private:
    std::filesystem::path saved_;
};

// A TCP listener on 127.0.0.1 that must see no connection.
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd_); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    int Port() const { return port_; }
    // Connections that reached the listener since the last call.
    int Accepted() const {
        int count = 0;
        for (int client; (client = ::accept(fd_, nullptr, nullptr)) >= 0; ++count) ::close(client);
        return count;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Connects to the listener as a client would, to show that it would notice.
inline bool ConnectTo(int port) {
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(client);
    return ok;
}

// The network sockets a process holds, other than listening ones: one
// "protocol local -> remote" line each. Any at all means it reached out.
inline std::vector<std::string> NetworkSockets(pid_t pid = ::getpid()) {
    namespace fs = std::filesystem;
    std::set<std::string> inodes;
    std::error_code error;
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& fd : fs::directory_iterator(fds, error)) {
        const std::string target = fs::read_symlink(fd.path(), error).string();
        if (target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
    }
    std::vector<std::string> found;
    for (const char* table : {"tcp", "tcp6", "udp", "udp6", "raw", "raw6"}) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/net/" + table);
        std::string line;
        std::getline(in, line);  // the column names
        while (std::getline(in, line)) {
            std::istringstream row(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            row >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            const bool listening = std::string(table).rfind("tcp", 0) == 0 && state == "0A";
            if (inodes.count(inode) && !listening) found.push_back(std::string(table) + " " + local + " -> " + remote);
        }
    }
    return found;
}

// Opens of a file, or of a folder and the files in it, since the last call.
class OpenWatch {
public:
    explicit OpenWatch(const std::string& path) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0 || ::inotify_add_watch(fd_, path.c_str(), IN_OPEN) < 0)
            throw std::runtime_error("inotify failed on " + path);
    }
    ~OpenWatch() { ::close(fd_); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    // One name an open: the file's inside a watched folder, "" for the path itself.
    std::vector<std::string> Opened() const {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_OPEN) names.emplace_back(event->len ? event->name : "");
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        return names;
    }
    int Opens() const { return static_cast<int>(Opened().size()); }

private:
    int fd_ = -1;
};

// Every process that descends from root while the watch lives, seen by a
// thread that scans /proc all the time, so that a child that lives only for
// a moment is caught too.
class ChildWatch {
public:
    struct Process {
        pid_t Pid, Parent;
        std::string Name;
    };

    explicit ChildWatch(pid_t root = ::getpid()) : root_(root) {
        Scan();
        thread_ = std::thread([this] {
            while (!stop_) {
                Scan();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~ChildWatch() {
        stop_ = true;
        thread_.join();
    }
    ChildWatch(const ChildWatch&) = delete;
    ChildWatch& operator=(const ChildWatch&) = delete;

    // Processes seen whose parent is parent; "pid name" each.
    std::vector<std::string> ChildrenOf(pid_t parent) const {
        Scan();
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> out;
        for (const Process& p : seen_)
            if (p.Parent == parent) out.push_back(std::to_string(p.Pid) + " " + p.Name);
        return out;
    }
    std::vector<std::string> Children() const { return ChildrenOf(root_); }

private:
    void Scan() const {
        DIR* proc = ::opendir("/proc");
        if (!proc) return;
        std::vector<Process> found;
        while (const dirent* entry = ::readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (pid <= 0 || *end) continue;
            std::ifstream in("/proc/" + std::string(entry->d_name) + "/stat");
            std::string stat;
            if (!std::getline(in, stat)) continue;
            // "pid (name) state ppid ...": the name may hold spaces and brackets.
            const auto open = stat.find('('), close = stat.rfind(')');
            if (open == std::string::npos || close == std::string::npos || close < open) continue;
            std::istringstream rest(stat.substr(close + 1));
            char state = 0;
            long parent = 0;
            if (!(rest >> state >> parent)) continue;
            found.push_back({pid_t(pid), pid_t(parent), stat.substr(open + 1, close - open - 1)});
        }
        ::closedir(proc);
        std::lock_guard<std::mutex> lock(mutex_);
        // Parents first is not the order of /proc: repeat until no new descendant comes.
        for (bool more = true; more;) {
            more = false;
            for (const Process& p : found) {
                if (known_.count(p.Pid)) {
                    // A child caught between fork and exec still bears its
                    // parent's name: keep the latest, the program it became.
                    for (Process& s : seen_)
                        if (s.Pid == p.Pid && s.Parent == p.Parent) s.Name = p.Name;
                    continue;
                }
                if (p.Parent == root_ || known_.count(p.Parent)) {
                    known_.insert(p.Pid);
                    seen_.push_back(p);
                    more = true;
                }
            }
        }
    }

    const pid_t root_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    mutable std::set<pid_t> known_;
    mutable std::vector<Process> seen_;
    std::thread thread_;
};

}  // namespace orvo::test
