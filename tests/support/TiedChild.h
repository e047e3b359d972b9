#pragma once
// What a fixture's child runs before its program starts: it gets a TERM
// when the test process dies, however it dies (a crash, a kill), so that a
// server a fixture started does not run on with no one to end it. With
// ownGroup it leads a process group of its own, which the fixture ends
// whole: the child and everything it started.
#include <csignal>
#include <functional>
#include <sys/prctl.h>
#include <unistd.h>

namespace orvo::test {

inline std::function<void()> TiedToThisProcess(bool ownGroup) {
    const pid_t parent = ::getpid();
    return [parent, ownGroup] {
        if (ownGroup) ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The test may have died before the line above.
        if (::getppid() != parent) ::_exit(1);
    };
}

}  // namespace orvo::test
