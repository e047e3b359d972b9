#pragma once
// A session bus of the test's own: a dbus-daemon in a fresh runtime folder
// (mode 0700, removed afterwards), with no service folders, so that nothing
// is started on demand, unless the test names services it may start. The
// user's bus is never touched. The daemon ends
// with the object, or with the test process if that dies first.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/TiedChild.h"

namespace orvo::test {

class PrivateBus {
public:
    // A service the bus would start for a call that lets it: its name and
    // the command line that starts it.
    struct Activatable {
        std::string Name, Exec;
    };

    explicit PrivateBus(const std::vector<Activatable>& activatable = {}) {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvo-bus-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        runtime_ = pattern;
        const std::string config = runtime_ + "/bus.conf";
        std::string serviceDir;
        if (!activatable.empty()) {
            serviceDir = runtime_ + "/services";
            std::filesystem::create_directory(serviceDir);
            for (const Activatable& service : activatable)
                std::ofstream(serviceDir + "/" + service.Name + ".service")
                    << "[D-BUS Service]\nName=" << service.Name << "\nExec=" << service.Exec << "\n";
        }
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig>\n"
                                 "  <type>session</type>\n"
                                 "  <listen>unix:path=" << runtime_ << "/bus</listen>\n"
                                 "  <auth>EXTERNAL</auth>\n"
                              << (serviceDir.empty() ? "" : "  <servicedir>" + serviceDir + "</servicedir>\n")
                              << "  <policy context=\"default\">\n"
                                 "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                 "    <allow eavesdrop=\"true\"/>\n"
                                 "    <allow own=\"*\"/>\n"
                                 "  </policy>\n"
                                 "</busconfig>\n";
        const std::string configArg = "--config-file=" + config;
        const char* argv[] = {"dbus-daemon", configArg.c_str(), "--nofork", "--print-address", nullptr};
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        const auto tie = TiedToThisProcess(false);
        pid_ = ::fork();
        if (pid_ == 0) {
            tie();
            ::dup2(out[1], STDOUT_FILENO);
            ::execvp(argv[0], const_cast<char**>(argv));
            ::_exit(127);
        }
        ::close(out[1]);
        address_ = ReadLine(out[0]);
        ::close(out[0]);
        if (pid_ < 0 || address_.empty()) {
            Stop();
            throw std::runtime_error("dbus-daemon did not start (is the dbus-daemon package installed?)");
        }
    }
    ~PrivateBus() { Stop(); }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& Address() const { return address_; }
    const std::string& RuntimeDir() const { return runtime_; }

    // This process and the ones it starts take the bus as their session bus.
    void UseAsSessionBus() const {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }

private:
    // The address the daemon prints once it listens; empty after 20 s.
    static std::string ReadLine(int fd) {
        std::string line;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0) return {};
            char c = 0;
            if (::read(fd, &c, 1) != 1) return {};
            if (c == '\n') return line;
            line += c;
        }
    }

    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        std::error_code ignored;
        if (!runtime_.empty()) std::filesystem::remove_all(runtime_, ignored);
    }

    std::string runtime_;
    std::string address_;
    pid_t pid_ = -1;
};

}  // namespace orvo::test
