#pragma once
// Effective user and group nobody for the life of one object, so that a
// test run as root (as CI runs) still meets a file it may not read: root
// reads a file of mode 000. A process that is not root is another user
// already and stays as it is.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

namespace orvo::test {

class OtherUser {
public:
    static constexpr uid_t kNobody = 65534;

    OtherUser() {
        if (::geteuid() != 0) return;
        // The group first: once the user is dropped it may not be changed.
        if (::setegid(kNobody) != 0) return;
        if (::seteuid(kNobody) != 0) {
            EXPECT_EQ(::setegid(0), 0);
            return;
        }
        dropped_ = true;
    }
    ~OtherUser() {
        if (dropped_) {
            EXPECT_EQ(::seteuid(0), 0);
            EXPECT_EQ(::setegid(0), 0);
        }
    }
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    // True when files are now read as a user other than root.
    bool Active() const { return dropped_ || ::geteuid() != 0; }
    bool Dropped() const { return dropped_; }

private:
    bool dropped_ = false;
};

}  // namespace orvo::test
